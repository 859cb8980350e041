#include "app/login_throttle.h"

#include "data/audited_change.h"
#include "data/database.h"
#include "data/ledger_records.h"
#include "data/sql_dialect.h"

#include <algorithm>

namespace cxycg {
namespace {

// Failures that cost no wait: the login dialog's own three attempts.
constexpr qint64 freeFailures = 2;
constexpr int firstWaitSeconds = 5;
constexpr int longestWaitSeconds = 15 * 60;
// An account text is stored at most this long, so a guesser cannot fill the store.
constexpr int longestAccount = 255;

QString keyOf(const QString &account)
{
    return account.left(longestAccount);
}

} // namespace

int LoginThrottle::waitAfter(qint64 failures)
{
    if (failures <= freeFailures)
        return 0;
    const qint64 doublings = std::min<qint64>(failures - freeFailures - 1, 16);
    return static_cast<int>(
        std::min<qint64>(qint64(firstWaitSeconds) << doublings, longestWaitSeconds));
}

int LoginThrottle::secondsToWait(const QString &account, qint64 nowMs)
{
    LoginFailure failure;
    QString error;
    if (loginFailureTable().readByKey(m_database, keyOf(account), &failure, &error) !=
        RecordLookup::Found) {
        return 0;
    }
    const qint64 waitEndsMs = failure.lastFailureMs + waitAfter(failure.failures) * 1000;
    // A clock set back makes no wait longer than the longest.
    const qint64 leftMs = std::min<qint64>(waitEndsMs - nowMs, longestWaitSeconds * 1000);
    return leftMs > 0 ? static_cast<int>((leftMs + 999) / 1000) : 0;
}

bool LoginThrottle::recordFailure(const QString &account, qint64 nowMs)
{
    // One statement that adds the row or counts one more failure in it, so two workstations
    // failing at once both count.
    const RecordTable<LoginFailure> &table = loginFailureTable();
    const QString name = SqlDialect::quoted(table.stored().name());
    const QString key = SqlDialect::quoted(table.columnName(LoginFailureColumn::Account));
    const QString failures = SqlDialect::quoted(table.columnName(LoginFailureColumn::Failures));
    const QString last = SqlDialect::quoted(table.columnName(LoginFailureColumn::LastFailure));
    Transaction transaction(m_database);
    if (!transaction.isActive() ||
        !m_database.execute(
            QStringLiteral("%1 ON CONFLICT (%2) DO UPDATE SET %3 = %4.%3 + 1, %5 = excluded.%5")
                .arg(table.stored().insertStatement(table.stored().valueColumns()), key, failures,
                     name, last),
            {keyOf(account), qint64(1), nowMs})) {
        return false;
    }
    // The count as this failure left it, the row being held by the statement above: the failure
    // after which the account must wait is the one that locks it.
    LoginFailure counted;
    QString error;
    if (table.readByKey(m_database, keyOf(account), &counted, &error) != RecordLookup::Found) {
        m_database.setLastError(error);
        return false;
    }
    // The account as it is kept here, so a text longer than the trail holds is still recorded.
    AuditEvent event = actionEvent(waitAfter(counted.failures) > 0 ? AuditAction::LoginLocked
                                                                   : AuditAction::LoginFailed);
    event.operatorAccount = keyOf(account);
    if (!recordAuditEvent(m_database, event, &error)) {
        m_database.setLastError(error);
        return false;
    }
    return transaction.commit();
}

bool LoginThrottle::clear(const QString &account)
{
    QString error;
    if (loginFailureTable().remove(m_database, keyOf(account), &error) != RecordLookup::Failed)
        return true;
    m_database.setLastError(error);
    return false;
}

QString mustWaitMessage(int seconds)
{
    return QStringLiteral("登录失败次数过多，请 %1 秒后再试").arg(seconds);
}

} // namespace cxycg
