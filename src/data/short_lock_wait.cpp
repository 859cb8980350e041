#include "data/short_lock_wait.h"

#include "data/database.h"

#include <QSqlError>
#include <sqlite3.h>

namespace cxycg {

namespace {

// PostgreSQL's code for a lock not had within lock_timeout.
const QString lockNotAvailable = QStringLiteral("55P03");

} // namespace

ShortLockWait::ShortLockWait(Database &database, int limitMs)
    : m_database(database), m_limitMs(limitMs), m_sqlite(sqliteHandle(database.connection()))
{
    if (m_sqlite) {
        m_usualSqliteWait = database.scalar(QStringLiteral("PRAGMA busy_timeout")).toInt();
        m_clock.start();
        sqlite3_busy_handler(m_sqlite, &ShortLockWait::retry, this);
        return;
    }
    if (database.config().backend == Backend::PostgreSql) {
        m_usualPostgresWait =
            database.scalar(QStringLiteral("SELECT current_setting('lock_timeout')")).toString();
        database.execute(QStringLiteral("SELECT set_config('lock_timeout', ?, false)"),
                         {QStringLiteral("%1ms").arg(limitMs)});
    }
}

ShortLockWait::~ShortLockWait()
{
    if (m_sqlite) {
        sqlite3_busy_timeout(m_sqlite, m_usualSqliteWait);
        return;
    }
    if (!m_usualPostgresWait.isEmpty())
        m_database.execute(QStringLiteral("SELECT set_config('lock_timeout', ?, false)"),
                           {m_usualPostgresWait});
}

bool ShortLockWait::gaveUp(const QSqlError &failure) const
{
    return m_ranOut || failure.nativeErrorCode() == lockNotAvailable;
}

// SQLite asks again and again while the lock is held: yes, after a short sleep, as long as time
// is left.
int ShortLockWait::retry(void *self, int)
{
    auto *wait = static_cast<ShortLockWait *>(self);
    if (wait->m_clock.elapsed() >= wait->m_limitMs) {
        wait->m_ranOut = true;
        return 0;
    }
    sqlite3_sleep(5);
    return 1;
}

} // namespace cxycg
