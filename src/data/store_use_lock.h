#pragma once

#include <QString>

namespace cxycg {

// Who uses the embedded database file. Every connection to it holds a shared lock on a lock file
// beside it for as long as it is open; replacing the database (a restore, an initialise) takes
// the lock exclusively and is refused while any program, on this workstation or another one
// sharing the directory, has the file open: that program would go on writing into the replaced
// file and reading what is no longer the ledger.
class StoreUseLock {
public:
    enum class Kind { Shared, Exclusive };

    StoreUseLock() = default;
    ~StoreUseLock();
    StoreUseLock(const StoreUseLock &) = delete;
    StoreUseLock &operator=(const StoreUseLock &) = delete;

    // A shared lock waits a while for a replacement in progress; an exclusive one does not
    // wait. False with the reason, in Chinese, when the lock is not had.
    bool take(const QString &databaseFile, Kind kind, QString *error);
    void release();
    bool isHeld() const { return m_descriptor >= 0; }

private:
    int m_descriptor = -1;
};

// The lock file of a database file.
QString storeUseLockFile(const QString &databaseFile);

} // namespace cxycg
