/*
 * Sorts a failed PostgreSQL connection into a kind and turns it into what the user reads.
 * ConnectionProblem::of tries the SQLSTATE first and only then matches the error text against
 * known English and Chinese phrases. connectionProblemText joins the server address, a one-line
 * reason from reasonOf and advice from adviceOf, with commands filled in from the configuration
 * and run directory, and appends the server's own words when there are any.
 * connectionProblemReason gives the short form for a dialog that asks again, and openFailureText
 * uses the long form only when a connection kind was recorded.
 */
#include "data/connection_problem.h"

#include "data/credential_file.h"
#include "data/database.h"

#include <QRegularExpression>

namespace cxycg {
namespace {

using Kind = ConnectionProblem::Kind;

// The pattern is compiled anew on each call and matched anywhere in the text, ignoring case, so
// each "|" alternative is tried on its own and "Password authentication failed" matches as well as
// the lower-case form.
bool says(const QString &text, const char *pattern)
{
    const QRegularExpression expression(QString::fromUtf8(pattern),
                                        QRegularExpression::CaseInsensitiveOption);
    return expression.match(text).hasMatch();
}

// Only these two codes are mapped; any other code, an empty one included, gives None, which sends
// the caller on to the text.
Kind kindOfSqlState(const QString &sqlState)
{
    if (sqlState == QLatin1String("28P01"))
        return Kind::PasswordRefused;
    if (sqlState == QLatin1String("3D000"))
        return Kind::DatabaseMissing;
    return Kind::None;
}

// The words of libpq and of the server for each kind; the Chinese ones are those of their zh_CN
// translations. A failed login is reported after "connection to server at … failed:", so the
// reasons are looked for before the words that say the server could not be reached.
Kind kindOfText(const QString &text)
{
    if (says(text, "no password supplied"))
        return Kind::PasswordMissing;
    if (says(text, "password authentication failed|Password 认证失败"))
        return Kind::PasswordRefused;
    if (says(text, "pg_hba\\.conf"))
        return Kind::NotAllowedByHost;
    if (says(text, "database \"[^\"]*\" does not exist|数据库 \"[^\"]*\" 不存在"))
        return Kind::DatabaseMissing;
    if (says(text, "role \"[^\"]*\" does not exist|角色 \"[^\"]*\" 不存在|"
                   "is not permitted to log in|不允许角色"))
        return Kind::UnknownUser;
    if (says(text, "could not connect to server|Is the server running|服务器是否在|"
                   "could not translate host name|无法解释主机名|timeout expired|超时满|"
                   "Connection refused|拒绝连接|No route to host|Network is unreachable|"
                   "Connection timed out"))
        return Kind::ServerUnreachable;
    // Text that matches no phrase is still a failure: it is Other, never None, so the generic
    // reason and advice are shown rather than the store's raw error.
    return Kind::Other;
}

QString reasonOf(Kind kind)
{
    switch (kind) {
    case Kind::PasswordRefused:
        return QStringLiteral("服务器拒绝了这个密码。");
    case Kind::PasswordMissing:
        return QStringLiteral("服务器要求密码，本机却没有保存这个用户的密码。");
    case Kind::ServerUnreachable:
        return QStringLiteral("连不上数据库服务器。");
    case Kind::DatabaseMissing:
        return QStringLiteral("服务器上没有这个数据库。");
    case Kind::UnknownUser:
        return QStringLiteral("服务器上没有这个用户，或不允许它登录。");
    case Kind::NotAllowedByHost:
        return QStringLiteral(
            "服务器的访问规则（pg_hba.conf）不允许本机以这个用户连接这个数据库。");
    // None and Other leave the switch and take the generic reason below.
    case Kind::None:
    case Kind::Other:
        break;
    }
    return QStringLiteral("连接失败。");
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString shownRunDirectory(const QString &runDirectory)
{
    // An unknown run directory is shown as a word, unquoted, instead of an empty quoted path.
    return runDirectory.isEmpty() ? QStringLiteral("运行目录") : quoted(runDirectory);
}

QString adviceOf(Kind kind, const DatabaseConfig &config, const QString &runDirectory)
{
    // With no run directory the path stays relative; "/srv/l" gives "/srv/l/sjkrd/kz.ini".
    const QString settings = runDirectory.isEmpty()
                                 ? QStringLiteral("sjkrd/kz.ini")
                                 : runDirectory + QStringLiteral("/sjkrd/kz.ini");
    switch (kind) {
    case Kind::PasswordRefused:
    case Kind::PasswordMissing:
        // One arg call with several texts fills %1, %2 and %3 in a single pass, so a marker inside
        // a filled-in text is not replaced again.
        return QStringLiteral("请重新输入密码；或在本机运行\n%1\n输入正确的密码并保存。"
                              "（本机按名称 %2 把密码存放在本用户的密钥环，或只有本用户能读的"
                              "文件 %3 中。）")
            .arg(connectCommandLine(config, runDirectory), config.passwordName(),
                 CredentialFile::defaultPath());
    case Kind::ServerUnreachable:
        return QStringLiteral("请确认数据库服务器已经启动、网络通畅，并检查 %1 的 [数据库] "
                              "中的主机和端口。")
            .arg(settings);
    case Kind::DatabaseMissing:
        // %1 appears twice here, and the one arg call fills both places with the database name.
        return QStringLiteral("请服务器的管理员建立数据库 %1（例如 createdb -O %2 %1），再运行\n"
                              "cxycg-admin init %3\n建立数据表；或检查 %4 中的库名。")
            .arg(config.databaseName, config.user, shownRunDirectory(runDirectory), settings);
    case Kind::UnknownUser:
        return QStringLiteral("请服务器的管理员建立这个登录（CREATE ROLE %1 LOGIN PASSWORD "
                              "'…'），或检查 %2 中的用户。")
            .arg(config.user, settings);
    case Kind::NotAllowedByHost:
        return QStringLiteral("请服务器的管理员在 pg_hba.conf 中为本机的地址、数据库 %1 和用户 %2 "
                              "加一行（例如 host %1 %2 本机地址/32 scram-sha-256），再让服务器重新"
                              "读取设置（pg_ctl reload）。")
            .arg(config.databaseName, config.user);
    case Kind::None:
    case Kind::Other:
        break;
    }
    return QStringLiteral("请检查 %1 的 [数据库] 设置和服务器的状态。").arg(settings);
}

} // namespace

ConnectionProblem ConnectionProblem::of(const QString &sqlState, const QString &text)
{
    ConnectionProblem problem;
    // Trimmed so a trailing line break from the client library leaves no blank detail line.
    problem.serverText = text.trimmed();
    problem.kind = kindOfSqlState(sqlState);
    // The SQLSTATE wins, and the words are read only when it names no kind.
    if (problem.kind == Kind::None)
        problem.kind = kindOfText(text);
    return problem;
}

QString connectionProblemText(const DatabaseConfig &config, const ConnectionProblem &problem,
                              const QString &runDirectory)
{
    // The port is a number and takes its own arg call; each call fills the lowest markers still
    // open, so the host fills %1, the port %2, and the last call fills %3 to %6.
    QString text =
        QStringLiteral("无法连接服务器 %1:%2 上的 PostgreSQL 数据库 %3（用户 %4）：%5\n%6")
            .arg(config.host)
            .arg(config.port)
            .arg(config.databaseName, config.user, reasonOf(problem.kind),
                 adviceOf(problem.kind, config, runDirectory));
    // The detail line is added only when the server said something.
    if (!problem.serverText.isEmpty())
        text += QStringLiteral("\n详细信息：%1").arg(problem.serverText);
    return text;
}

QString connectionProblemReason(const ConnectionProblem &problem)
{
    const QString reason = reasonOf(problem.kind);
    // The reason comes first, with the server's words on the next line when there are any.
    return problem.serverText.isEmpty() ? reason : reason + QLatin1Char('\n') + problem.serverText;
}

QString connectCommandLine(const DatabaseConfig &config, const QString &runDirectory)
{
    // Host "db1", port 5432, database "ledger", user "clerk" and run directory "/srv/l" give:
    // cxycg-admin connect "/srv/l" --host db1 --port 5432 --database ledger --user clerk.
    return QStringLiteral("cxycg-admin connect %1 --host %2 --port %3 --database %4 --user %5")
        .arg(shownRunDirectory(runDirectory), config.host)
        .arg(config.port)
        .arg(config.databaseName, config.user);
}

QString openFailureText(const Database &database, const QString &runDirectory)
{
    // Kind None means no classified PostgreSQL connection failure was recorded, as with a missing
    // SQLite file, a missing driver or a settings problem, so the store's own error text stands.
    if (database.connectionProblem().kind == ConnectionProblem::Kind::None)
        return database.lastError();
    return connectionProblemText(database.config(), database.connectionProblem(), runDirectory);
}

} // namespace cxycg
