#pragma once

#include "data/record_set.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace cxycg {

struct DataComponents;

// The administrator's account: it gates the accounts window and the database restore, and can be
// neither deleted nor renamed.
QString administratorAccount();

// True when the typed password matches a value of `密码`. An unset password matches nothing, so
// an account without one can never be entered, not even with an empty password box.
bool storedPasswordMatches(const QString &stored, const QString &typed);

// One row of `操作员` as the lists show it; the password never leaves the table.
struct OperatorAccount {
    qint64 id = -1;
    QString account;
};

// The shared record set opened on `操作员` for the life of this object, closed again on every
// way out of the routine that made it, as the shared record set must be.
class OperatorTable {
public:
    explicit OperatorTable(DataComponents &data);
    ~OperatorTable();
    OperatorTable(const OperatorTable &) = delete;
    OperatorTable &operator=(const OperatorTable &) = delete;

    // False also when the table's first rows could not be read (a damaged page, a table gone):
    // such a table is not there to look in.
    bool isOpen() const { return m_readable && m_records.isOpen(); }

    // Every account in table order: its ID and name.
    QList<OperatorAccount> accounts();

    // Moves to the first row in table order with the account name (or the ID); false when there
    // is none, or when the store failed to read (then readFailed() is true and lastError() says
    // why). The value is bound, so any account text is safe to look for.
    bool findAccount(const QString &account);
    bool findId(qint64 id);
    // Whether the last find came to nothing because the store could not be read, not because the
    // table holds no such row.
    bool readFailed() const { return m_readFailed; }

    // The current row's fields.
    QString account() const;
    QString storedPassword() const;
    qint64 loginCount() const;
    bool isAdministratorRow() const { return account() == administratorAccount(); }

    // Changes to the current row, stored by save().
    bool setAccount(const QString &account);
    // `密码` becomes the stored (hashed) form of the password; false when no hash could be made.
    bool setPassword(const QString &password);
    bool setStoredPassword(const QString &stored);
    bool setLastLogin(const QDateTime &when);
    bool setLoginCount(qint64 count);
    bool addNew() { return m_records.addNew(); }
    bool save() { return m_records.save(); }
    bool deleteCurrent() { return m_records.deleteCurrent(); }

    QString lastError() const { return m_records.lastError(); }

private:
    bool findFromFirst(const QString &column, const QVariant &value);

    RecordSet m_records;
    bool m_readable = false;
    bool m_readFailed = false;
};

} // namespace cxycg
