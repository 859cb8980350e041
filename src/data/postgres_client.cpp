#include "data/postgres_client.h"

#include "data/audit_trail.h"
#include "data/database.h"
#include "data/schema.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QThread>
#include <QVersionNumber>
#include <algorithm>

namespace cxycg {
namespace {

const QString installHint =
    QStringLiteral("未安装 PostgreSQL 客户端工具（postgresql-client），请管理员安装"
                   "（sudo apt-get install postgresql-client）");

// From version 10 on, the first number alone is the major version; before it, the first two.
int majorVersion(int version)
{
    return version >= 100000 ? version / 10000 * 10000 : version / 100 * 100;
}

QString majorVersionText(int version)
{
    return version >= 100000
               ? QString::number(version / 10000)
               : QStringLiteral("%1.%2").arg(version / 10000).arg(version / 100 % 100);
}

// The version a program answers, 0 when it does not run or says none.
int askVersion(const QString &program)
{
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, {QStringLiteral("--version")});
    if (!process.waitForStarted() || !process.waitForFinished(10000) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        return 0;
    }
    return postgresVersionFromText(QString::fromLocal8Bit(process.readAllStandardOutput()));
}

// The names of the tables a dump holds, from pg_restore's list of its contents, whose lines
// read "3341; 1259 16390 TABLE public 采购出入库 owner".
QStringList tablesInList(const QString &list)
{
    static const QRegularExpression tableLine(
        QStringLiteral("^\\d+; \\d+ \\d+ TABLE public (\\S+)"),
        QRegularExpression::MultilineOption);
    QStringList tables;
    for (const QRegularExpressionMatch &match : tableLine.globalMatch(list))
        tables << match.captured(1);
    return tables;
}

// pg_restore's list of what a dump holds, read from the dump; false when pg_restore cannot
// read it.
bool readDumpList(const PostgresTool &restore, const DatabaseConfig &config,
                  const QString &dumpFile, QString *list, QString *error)
{
    QString said;
    if (runPostgresTool(restore, config, {QStringLiteral("--list"), dumpFile}, &said, list))
        return true;
    *error = QStringLiteral("pg_restore（%1）读不了备份文件，它已损坏或不是 pg_dump "
                            "的自定义格式备份：%2")
                 .arg(postgresVersionText(restore.version), said);
    return false;
}

bool dumpHoldsTheLedger(const QString &list, QString *error)
{
    const QStringList tables = tablesInList(list);
    QStringList missing;
    for (const TableDefinition &table : ledgerTables()) {
        if (!tables.contains(table.name))
            missing << table.name;
    }
    if (missing.isEmpty())
        return true;
    *error = QStringLiteral("备份文件不是账本数据库的备份，其中没有表：%1")
                 .arg(missing.join(QStringLiteral("、")));
    return false;
}

// The list without the trail of changes: its table with its data, index and key, its trigger and
// the trigger's function. The database's own trail stays as it is through a restore, and goes on
// with the restore's own row, instead of falling back to the backup's older one.
QString listWithoutTheTrail(const QString &list)
{
    const QStringList trailNames = auditTrailObjectNames();
    QStringList kept;
    for (const QString &line : list.split(QLatin1Char('\n'))) {
        const auto namesTrail = [&line](const QString &name) {
            return line.contains(name);
        };
        if (std::none_of(trailNames.begin(), trailNames.end(), namesTrail))
            kept << line;
    }
    return kept.join(QLatin1Char('\n'));
}

// The other connections to the database, one description each ("cxycg@pc-3（192.168.1.23）"):
// their program's name, as each connection gives it, and the address it comes from. Only client
// connections count, not the server's own background workers.
bool otherConnections(Database &database, QStringList *connections)
{
    QSqlQuery query(database.connection());
    query.setForwardOnly(true);
    if (!query.exec(
            QStringLiteral("SELECT COALESCE(NULLIF(application_name, ''), '未署名的程序'), "
                           "COALESCE(host(client_addr), '服务器本机') FROM pg_stat_activity "
                           "WHERE datname = current_database() AND pid <> pg_backend_pid() "
                           "AND backend_type = 'client backend' ORDER BY backend_start"))) {
        database.setLastError(errorText(query.lastError()));
        return false;
    }
    while (query.next()) {
        *connections
            << QStringLiteral("%1（%2）").arg(query.value(0).toString(), query.value(1).toString());
    }
    return true;
}

// A restore while another workstation works would pull its tables away from under it, or wait
// on its locks; the administrator has the others leave the program first.
bool databaseIsUnused(const DatabaseConfig &config, QString *error)
{
    Database database;
    if (!database.open(config)) {
        *error =
            QStringLiteral("无法连接数据库 %1：%2").arg(config.description(), database.lastError());
        return false;
    }
    // A connection closed a moment ago, such as the program's own before its restore, stays in
    // the server's list until its server process has ended: it is given a second to go.
    QStringList connections;
    for (int look = 0; look < 10; ++look) {
        connections.clear();
        if (!otherConnections(database, &connections)) {
            *error = QStringLiteral("无法读取数据库 %1 的连接：%2")
                         .arg(config.description(), database.lastError());
            return false;
        }
        if (connections.isEmpty())
            return true;
        QThread::msleep(100);
    }
    *error = QStringLiteral("另有 %1 个连接正在使用数据库 %2：%3。请先让这些工作站退出程序，"
                            "再恢复")
                 .arg(connections.size())
                 .arg(config.databaseName, connections.join(QStringLiteral("、")));
    return false;
}

} // namespace

int postgresVersionFromText(const QString &text)
{
    static const QRegularExpression versionForm(
        QStringLiteral("\\(PostgreSQL\\)\\s+(\\d+(?:\\.\\d+)*)"));
    const QRegularExpressionMatch match = versionForm.match(text);
    if (!match.hasMatch())
        return 0;
    const QVersionNumber number = QVersionNumber::fromString(match.captured(1));
    const int first = number.segmentAt(0);
    if (first >= 10)
        return first * 10000 + number.segmentAt(1);
    return first * 10000 + number.segmentAt(1) * 100 + number.segmentAt(2);
}

QString postgresVersionText(int version)
{
    if (version >= 100000)
        return QStringLiteral("%1.%2").arg(version / 10000).arg(version % 10000);
    return QStringLiteral("%1.%2.%3")
        .arg(version / 10000)
        .arg(version / 100 % 100)
        .arg(version % 100);
}

QString dumpVersionProblem(int toolVersion, int serverVersion)
{
    if (majorVersion(toolVersion) >= majorVersion(serverVersion))
        return {};
    return QStringLiteral("本机的 pg_dump 是 %1 版，比数据库服务器的 %2 版旧，无法备份；请安装 "
                          "%3 版或更新的 PostgreSQL 客户端工具（postgresql-client-%3）")
        .arg(postgresVersionText(toolVersion), postgresVersionText(serverVersion),
             majorVersionText(serverVersion));
}

QStringList postgresToolDirectories()
{
    QStringList directories;
    QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList numbered = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(numbered.begin(), numbered.end(), [](const QString &a, const QString &b) {
        return QVersionNumber::fromString(b) < QVersionNumber::fromString(a);
    });
    for (const QString &version : std::as_const(numbered))
        directories << versions.filePath(version + QStringLiteral("/bin"));
    const QStringList path =
        qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &directory : path) {
        if (!directories.contains(directory))
            directories << directory;
    }
    return directories;
}

bool findPostgresTool(const QString &name, const QStringList &directories, PostgresTool *tool,
                      QString *error)
{
    PostgresTool newest;
    for (const QString &directory : directories) {
        const QFileInfo candidate(QDir(directory).filePath(name));
        if (!candidate.isFile() || !candidate.isExecutable())
            continue;
        const int version = askVersion(candidate.absoluteFilePath());
        if (version > newest.version)
            newest = {candidate.absoluteFilePath(), version};
    }
    if (newest.version == 0) {
        *error = QStringLiteral("找不到 %1：%2").arg(name, installHint);
        return false;
    }
    *tool = newest;
    return true;
}

bool postgresServerVersion(const DatabaseConfig &config, int *version, QString *error)
{
    Database database;
    const QVariant number = database.open(config)
                                ? database.scalar(QStringLiteral("SHOW server_version_num"))
                                : QVariant();
    if (!number.isValid()) {
        *error =
            QStringLiteral("无法连接数据库 %1：%2").arg(config.description(), database.lastError());
        return false;
    }
    *version = number.toInt();
    return true;
}

QStringList postgresConnectionArguments(const DatabaseConfig &config)
{
    return {
        QStringLiteral("--no-password"),
        QStringLiteral("--host=") + config.host,
        QStringLiteral("--port=") + QString::number(config.port),
        QStringLiteral("--username=") + config.user,
        QStringLiteral("--dbname=") + config.databaseName,
    };
}

bool runPostgresTool(const PostgresTool &tool, const DatabaseConfig &config,
                     const QStringList &arguments, QString *said, QString *output)
{
    QProcess process;
    // The password goes by the environment, never on a command line others can read.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!config.password.isEmpty())
        environment.insert(QStringLiteral("PGPASSWORD"), config.password);
    environment.insert(QStringLiteral("PGAPPNAME"),
                       QStringLiteral("cxycg ") + QFileInfo(tool.program).fileName());
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    if (!output)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.start(tool.program, arguments);
    if (!process.waitForStarted()) {
        *said = process.errorString();
        return false;
    }
    // QProcess reads both pipes into its own buffers while it waits, so a long answer cannot
    // fill a pipe and stall the program.
    process.waitForFinished(-1);
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    *said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    const bool ended = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ended && said->isEmpty())
        *said = process.errorString();
    return ended;
}

bool restorePostgresDatabase(const DatabaseConfig &config, const QString &dumpFile, QString *error)
{
    PostgresTool restore;
    QString list;
    if (!findPostgresTool(QStringLiteral("pg_restore"), postgresToolDirectories(), &restore,
                          error) ||
        !readDumpList(restore, config, dumpFile, &list, error) ||
        !dumpHoldsTheLedger(list, error) || !databaseIsUnused(config, error))
        return false;
    QTemporaryFile restoredList;
    if (!restoredList.open() || restoredList.write(listWithoutTheTrail(list).toLocal8Bit()) < 0 ||
        !restoredList.flush()) {
        *error = QStringLiteral("无法写出要恢复的内容清单：%1").arg(restoredList.errorString());
        return false;
    }
    // pg_restore drops each table of the dump and builds it again from the dump, all in one
    // transaction of the server that stops at the first error: a dump that breaks off halfway, a
    // statement the server refuses, a lost connection, and the server rolls everything back,
    // the old ledger as it was. Restoring into a fresh schema and swapping it in would need the
    // dump to name another schema than the one it was written from, which pg_restore cannot.
    // Owners and privileges are left to the restoring login, which is the one the program uses.
    QStringList arguments = {QStringLiteral("--single-transaction"),
                             QStringLiteral("--clean"),
                             QStringLiteral("--if-exists"),
                             QStringLiteral("--no-owner"),
                             QStringLiteral("--no-privileges"),
                             QStringLiteral("--use-list=") + restoredList.fileName()};
    arguments << postgresConnectionArguments(config) << dumpFile;
    QString said;
    if (runPostgresTool(restore, config, arguments, &said))
        return true;
    *error = QStringLiteral("pg_restore 没有完成，服务器已撤销它所做的一切：%1").arg(said);
    return false;
}

} // namespace cxycg
