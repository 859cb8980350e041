#pragma once

#include <QElapsedTimer>
#include <QString>

class QSqlError;
struct sqlite3;

namespace cxycg {

class Database;

// While it lives, a lock that another program or workstation holds on what this connection
// writes is waited for a short while only, instead of the connection's usual wait of seconds,
// so a write asked for from a window gives up quickly and says the database is busy. On SQLite
// all waits together last at most limitMs; on PostgreSQL each statement waits at most limitMs
// for a lock. The usual wait comes back when it goes. Begin the transaction after it, so the
// rollback, too, waits no longer.
class ShortLockWait {
public:
    ShortLockWait(Database &database, int limitMs);
    ~ShortLockWait();
    ShortLockWait(const ShortLockWait &) = delete;
    ShortLockWait &operator=(const ShortLockWait &) = delete;

    // Whether a failure was the lock not had in time: on SQLite whether the wait ran out, on
    // PostgreSQL whether the failed statement's error says so.
    bool gaveUp(const QSqlError &failure) const;

private:
    static int retry(void *self, int);

    Database &m_database;
    int m_limitMs;
    sqlite3 *m_sqlite = nullptr;
    int m_usualSqliteWait = 0;
    QString m_usualPostgresWait;
    QElapsedTimer m_clock;
    bool m_ranOut = false;
};

} // namespace cxycg
