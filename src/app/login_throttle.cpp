#include "app/login_throttle.h"

#include "data/database.h"

#include <QSqlQuery>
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
    QSqlQuery query(m_database.connection());
    if (!run(query,
             QStringLiteral("SELECT \"失败次数\", \"最后失败\" FROM \"登录失败\" "
                            "WHERE \"登录账号\" = ?"),
             {keyOf(account)}) ||
        !query.next()) {
        return 0;
    }
    const qint64 waitEndsMs =
        query.value(1).toLongLong() + waitAfter(query.value(0).toLongLong()) * 1000;
    // A clock set back makes no wait longer than the longest.
    const qint64 leftMs = std::min<qint64>(waitEndsMs - nowMs, longestWaitSeconds * 1000);
    return leftMs > 0 ? static_cast<int>((leftMs + 999) / 1000) : 0;
}

bool LoginThrottle::recordFailure(const QString &account, qint64 nowMs)
{
    return m_database.execute(
        QStringLiteral("INSERT INTO \"登录失败\" (\"登录账号\", \"失败次数\", \"最后失败\") "
                       "VALUES (?, 1, ?) ON CONFLICT (\"登录账号\") DO UPDATE SET "
                       "\"失败次数\" = \"登录失败\".\"失败次数\" + 1, "
                       "\"最后失败\" = excluded.\"最后失败\""),
        {keyOf(account), nowMs});
}

bool LoginThrottle::clear(const QString &account)
{
    return m_database.execute(QStringLiteral("DELETE FROM \"登录失败\" WHERE \"登录账号\" = ?"),
                              {keyOf(account)});
}

QString mustWaitMessage(int seconds)
{
    return QStringLiteral("登录失败次数过多，请 %1 秒后再试").arg(seconds);
}

} // namespace cxycg
