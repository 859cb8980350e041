/*
 * Tests the administration tool's command line from end to end. Each case runs runAdminCommand
 * through runAdmin, which captures both output streams and gives a fixed answer to every password
 * prompt. The case then opens the resulting store with Database and RecordSet to check what init,
 * demo, check, backup, restore, initialise or export left behind. Data-driven cases pair a _data
 * slot that adds rows with a slot that fetches them. linesDigest and databaseBytes compare stores
 * across runs, SmallFilesystem supplies a full file system for write failures, and environment
 * variables are set around openStore to test the operator name it records.
 */
#include "admin/admin_commands.h"
#include "admin/ledger_export.h"
#include "data/database.h"
#include "data/database_backup.h"
#include "data/database_lifecycle.h"
#include "data/password.h"
#include "data/record_set.h"
#include "data/schema_versions.h"
#include "data/settings_catalogue.h"
#include "data/settings_file.h"
#include "small_filesystem.h"
#include "test_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>

using namespace cxycg;
using cxycg::testing::SmallFilesystem;

namespace {

// Where a command line's answer goes: the usage on standard output (asked for), the usage on
// standard error (a wrong command line), or a message of its own on standard error.
enum class Said { UsageOnOut, UsageOnErr, Message };

// The exit code and all text one command run wrote to standard output and standard error.
struct Outcome {
    int code;
    QString out;
    QString err;
};

// Every password prompt gets the same answer, whatever its wording. The empty default lets the
// empty-password case see how init refuses it.
Outcome runAdmin(const QStringList &arguments, const QString &secret = QString())
{
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    AdminIo io{outStream, errStream, [&](const QString &) {
                   return secret;
               }};
    const int code = runAdminCommand(arguments, io);
    // Both streams are flushed before the strings are returned, so no buffered text is lost from
    // the outcome.
    outStream.flush();
    errStream.flush();
    return {code, out, err};
}

// A digest of every line of both line tables, to compare two generated stores.
QByteArray linesDigest(const QString &runDirectory)
{
    // Returns an empty array when the store cannot be opened. Two stores that both fail to open
    // therefore compare equal.
    Database database;
    if (!database.open(DatabaseConfig::sqlite(databaseFilePath(runDirectory))))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Rows are read in ID order and every field is followed by the separator 0x1f, so field
    // boundaries count as well as content: fields "ab","c" and "a","bc" give different digests.
    for (const char *table : {"采购出入库", "采购出入库的副本", "出库_记录", "汇款明细库"}) {
        QSqlQuery query(database.connection());
        query.exec(
            QStringLiteral("SELECT * FROM \"%1\" ORDER BY \"ID\"").arg(QString::fromUtf8(table)));
        while (query.next()) {
            for (int i = 0; i < query.record().count(); ++i)
                hash.addData(query.value(i).toString().toUtf8() + '\x1f');
        }
    }
    return hash.result();
}

// The raw bytes of the embedded store's file. A refused command is shown to have left it unchanged
// byte for byte.
QByteArray databaseBytes(const QString &runDirectory)
{
    QFile file(databaseFilePath(runDirectory));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Registers Said with Qt's meta-type system so QTest can hold it in a data column.
Q_DECLARE_METATYPE(Said)

class AdminCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void initCreatesTheTemplateWithTheChosenPassword();
    void initRefusesAnExistingDatabaseAndAnEmptyPassword();
    void demoIsDeterministicAndPassesTheCheck();
    void checkFindsAWrongSchema();
    void checkSaysTheVersionAndLedgerCommandsUpgrade_data();
    void checkSaysTheVersionAndLedgerCommandsUpgrade();
    void replacingCommandsRunOnlyWhenConfirmed_data();
    void replacingCommandsRunOnlyWhenConfirmed();
    void badCommandLinesAreUsageErrors_data();
    void badCommandLinesAreUsageErrors();
    void runDirectoryNamedLikeAnOptionAfterTheMark();
    void exportWritesTheLinesOfATable_data();
    void exportWritesTheLinesOfATable();
    void exportFailuresAreSaidInChinese_data();
    void exportFailuresAreSaidInChinese();
    void writeFailuresInOurWords_data();
    void writeFailuresInOurWords();
    void unreadableSettingsChooseNoOtherStore_data();
    void unreadableSettingsChooseNoOtherStore();
    void theTrailNamesTheUserRunningTheTool_data();
    void theTrailNamesTheUserRunningTheTool();
};

void AdminCommandsTest::initCreatesTheTemplateWithTheChosenPassword()
{
    QTemporaryDir directory;
    const QString run = directory.filePath(QStringLiteral("运行"));
    // The password has a space and CJK characters; verifyPassword later proves it reached the
    // stored hash unchanged.
    const Outcome init = runAdmin({QStringLiteral("init"), run}, QStringLiteral("开始 1234"));
    QCOMPARE(init.code, int(ExitOk));
    QVERIFY(QFileInfo(run + QStringLiteral("/数据库备份")).isDir());
    QVERIFY(QFileInfo(run + QStringLiteral("/Data")).isDir());
    // The print forms the program fills.
    QVERIFY(QFileInfo(run + QStringLiteral("/daymb/公司盈利明细.grd")).isFile());
    QVERIFY(QFileInfo(run + QStringLiteral("/daymb/发票明细.grd")).isFile());

    // The settings hold only the hashed form, which the restore of the template reuses.
    const QString stored =
        settings::read(SettingsFile::inRunDirectory(run), settings::initialAdminPassword());
    // The settings keep only the hashed form, never the typed password.
    QVERIFY(isHashedPassword(stored));
    Database database;
    QVERIFY(database.open(DatabaseConfig::sqlite(databaseFilePath(run))));
    RecordSet records(&database);
    QVERIFY(records.openTable(LedgerTable::Operators));
    // A new store holds exactly one operator, the admin account, whose hash matches the chosen
    // password.
    QCOMPARE(records.recordCount(), 1);
    QCOMPARE(records.readField(QStringLiteral("登录账号")), QStringLiteral("admin"));
    QVERIFY(verifyPassword(records.readField(QStringLiteral("密码")), QStringLiteral("开始 1234")));

    // The store that init made must pass the tool's own check.
    const Outcome check = runAdmin({QStringLiteral("check"), run});
    QCOMPARE(check.code, int(ExitOk));
    QVERIFY(check.out.contains(QStringLiteral("正常")));
}

void AdminCommandsTest::initRefusesAnExistingDatabaseAndAnEmptyPassword()
{
    QTemporaryDir directory;
    const QString run = directory.path();
    // An empty password is a usage error and creates no store file.
    QCOMPARE(runAdmin({QStringLiteral("init"), run}, QString()).code, int(ExitUsage));
    QVERIFY(!QFileInfo::exists(databaseFilePath(run)));

    QCOMPARE(runAdmin({QStringLiteral("init"), run}, QStringLiteral("a")).code, int(ExitOk));
    const QByteArray before = linesDigest(run);
    // The modification time and the line digest together show that the second init neither rewrote
    // nor changed the existing store.
    const QDateTime modified = QFileInfo(databaseFilePath(run)).lastModified();
    const Outcome again = runAdmin({QStringLiteral("init"), run}, QStringLiteral("b"));
    QCOMPARE(again.code, int(ExitFailed));
    QVERIFY(again.err.contains(QStringLiteral("已存在")));
    QCOMPARE(QFileInfo(databaseFilePath(run)).lastModified(), modified);
    QCOMPARE(linesDigest(run), before);
}

void AdminCommandsTest::demoIsDeterministicAndPassesTheCheck()
{
    QTemporaryDir directory;
    const QString first = directory.filePath(QStringLiteral("一"));
    const QString second = directory.filePath(QStringLiteral("二"));
    const QString third = directory.filePath(QStringLiteral("三"));
    const QStringList options = {QStringLiteral("--sites"), QStringLiteral("5"),
                                 QStringLiteral("--lines"), QStringLiteral("900")};
    // The same seed and sizes in two directories must give identical lines. Seed 4 with the same
    // sizes must give different lines.
    QCOMPARE(runAdmin(QStringList{QStringLiteral("demo"), first} + options +
                      QStringList{QStringLiteral("--seed"), QStringLiteral("3")})
                 .code,
             int(ExitOk));
    QCOMPARE(runAdmin(QStringList{QStringLiteral("demo"), second} + options +
                      QStringList{QStringLiteral("--seed"), QStringLiteral("3")})
                 .code,
             int(ExitOk));
    QCOMPARE(runAdmin(QStringList{QStringLiteral("demo"), third} + options +
                      QStringList{QStringLiteral("--seed"), QStringLiteral("4")})
                 .code,
             int(ExitOk));
    QCOMPARE(linesDigest(first), linesDigest(second));
    QVERIFY(linesDigest(first) != linesDigest(third));

    const Outcome check = runAdmin({QStringLiteral("check"), first});
    QCOMPARE(check.code, int(ExitOk));
    Database database;
    QVERIFY(database.open(DatabaseConfig::sqlite(databaseFilePath(first))));
    // --lines counts pending and approved lines together, so the two tables add up to 900.
    QCOMPARE(
        database.scalar(QStringLiteral("SELECT COUNT(*) FROM \"采购出入库\"")).toInt() +
            database.scalar(QStringLiteral("SELECT COUNT(*) FROM \"采购出入库的副本\"")).toInt(),
        900);
    // --sites 5 gives exactly five rows in the site table.
    QCOMPARE(database.scalar(QStringLiteral("SELECT COUNT(*) FROM \"仓库添加名称\"")).toInt(), 5);
    // Every approved line carries an issue number that was handed out; no pending line has one.
    QCOMPARE(
        database
            .scalar(QStringLiteral("SELECT COUNT(*) FROM \"采购出入库的副本\" WHERE \"CD编号\" "
                                   "NOT IN (SELECT \"CD编号\" FROM \"出库_记录\")"))
            .toInt(),
        0);
    // A pending line also keeps the approval signature '未审批'.
    QCOMPARE(database
                 .scalar(QStringLiteral("SELECT COUNT(*) FROM \"采购出入库\" WHERE \"CD编号\" IS "
                                        "NOT NULL OR \"审批签名\" <> '未审批'"))
                 .toInt(),
             0);
    // Amounts are the two-decimal product of quantity and price.
    QCOMPARE(database
                 .scalar(QStringLiteral("SELECT COUNT(*) FROM \"采购出入库的副本\" WHERE "
                                        "abs(num(\"商品数量\") * num(\"采购单价\") - "
                                        "num(\"采购金额\")) > 0.005"))
                 .toInt(),
             0);
}

void AdminCommandsTest::checkFindsAWrongSchema()
{
    QTemporaryDir directory;
    const QString run = directory.path();
    QCOMPARE(runAdmin({QStringLiteral("init"), run}, QStringLiteral("a")).code, int(ExitOk));
    {
        Database database;
        QVERIFY(database.open(DatabaseConfig::sqlite(databaseFilePath(run))));
        // Dropping one table and adding a stray column to another gives two separate schema
        // faults. The check must fail and name both tables on standard output.
        QVERIFY(database.execute(QStringLiteral("DROP TABLE \"生活开支明细\"")));
        QVERIFY(
            database.execute(QStringLiteral("ALTER TABLE \"汇款姓名录入\" ADD COLUMN 多余 TEXT")));
    }
    const Outcome check = runAdmin({QStringLiteral("check"), run});
    QCOMPARE(check.code, int(ExitFailed));
    QVERIFY(check.out.contains(QStringLiteral("生活开支明细")));
    QVERIFY(check.out.contains(QStringLiteral("汇款姓名录入")));
}

void AdminCommandsTest::checkSaysTheVersionAndLedgerCommandsUpgrade_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("recorded");
    QTest::addColumn<QString>("checkSays");
    QTest::addColumn<int>("demoExit");
    QTest::addColumn<QString>("demoSays");
    QTest::addColumn<int>("versionAfter");
    // With latest at 5, for example, the rows record 5, 4 and 6. Only 4 expects an upgrade message
    // and a backup. Version 6 expects refusal with ExitFailed and stays at 6.
    const int latest = latestSchemaVersion();
    for (const QString &command : {QStringLiteral("demo"), QStringLiteral("export")}) {
        QTest::addRow("%s, current", qPrintable(command))
            << command << latest << QStringLiteral("架构版本：第 %1 版\n").arg(latest)
            << int(ExitOk) << QString() << latest;
        QTest::addRow("%s, older", qPrintable(command))
            << command << latest - 1
            << QStringLiteral("架构版本：第 %1 版（本程序为第 %2 版，打开时升级）\n")
                   .arg(latest - 1)
                   .arg(latest)
            << int(ExitOk)
            << QStringLiteral("数据库已从第 %1 版升级到第 %2 版，升级前的数据库已备份为 ")
                   .arg(latest - 1)
                   .arg(latest)
            << latest;
        QTest::addRow("%s, newer", qPrintable(command))
            << command << latest + 1
            << QStringLiteral("架构版本：第 %1 版（比本程序的第 %2 版新）\n")
                   .arg(latest + 1)
                   .arg(latest)
            << int(ExitFailed)
            << QStringLiteral(
                   "数据库的版本（第 %1 版）比本程序（第 %2 版）新，请使用更新的程序打开。")
                   .arg(latest + 1)
                   .arg(latest)
            << latest + 1;
    }
}

// The check reads the version and changes nothing; demo data and exports work on an upgraded
// store, and never on one a newer program made.
void AdminCommandsTest::checkSaysTheVersionAndLedgerCommandsUpgrade()
{
    QFETCH(QString, command);
    QFETCH(int, recorded);
    QFETCH(QString, checkSays);
    QFETCH(int, demoExit);
    QFETCH(QString, demoSays);
    QFETCH(int, versionAfter);
    QTemporaryDir directory;
    const QString run = directory.path();
    QCOMPARE(runAdmin({QStringLiteral("init"), run}, QStringLiteral("a")).code, int(ExitOk));
    const QString file = databaseFilePath(run);
    // Reads the recorded version through a fresh connection on each call. It returns -1 when the
    // store cannot be opened or the version cannot be read.
    const auto version = [&file] {
        Database database;
        int stored = 0;
        return database.open(DatabaseConfig::sqlite(file)) && readSchemaVersion(database, &stored)
                   ? stored
                   : -1;
    };
    {
        // Its own scope closes this connection before the tool opens the same file.
        Database database;
        QVERIFY(database.open(DatabaseConfig::sqlite(file)));
        QVERIFY(recordSchemaVersion(database, recorded));
    }

    const Outcome check = runAdmin({QStringLiteral("check"), run});
    QCOMPARE(check.code, int(ExitOk));
    QVERIFY2(check.out.contains(checkSays), qPrintable(check.out));
    // check only reports the version, so the recorded version is unchanged afterwards.
    QCOMPARE(version(), recorded);

    // demo adds five lines. export writes the pending table to an xlsx file outside the run
    // directory.
    const QStringList options =
        command == QStringLiteral("demo")
            ? QStringList{QStringLiteral("--lines"), QStringLiteral("5")}
            : QStringList{QStringLiteral("--table"), QStringLiteral("pending"),
                          directory.filePath(QStringLiteral("明细.xlsx"))};
    const Outcome demo = runAdmin(QStringList{command, run} + options);
    QCOMPARE(demo.code, demoExit);
    // Success is looked for on standard output and refusal on standard error.
    QVERIFY2((demoExit == ExitOk ? demo.out : demo.err).contains(demoSays),
             qPrintable(demo.out + demo.err));
    QCOMPARE(version(), versionAfter);
    // An upgrade leaves a copy named after the old version: version 4 gives the database file's
    // name plus ".v4-备份". The copy exists only when the recorded version was older than the
    // program's.
    const QString backup = file + QStringLiteral(".v%1-备份").arg(recorded);
    QCOMPARE(QFileInfo::exists(backup), recorded < latestSchemaVersion());
}

void AdminCommandsTest::replacingCommandsRunOnlyWhenConfirmed_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<Backend>("backend");
    QTest::newRow("restore") << QStringLiteral("restore") << Backend::Sqlite;
    QTest::newRow("initialise") << QStringLiteral("initialise") << Backend::Sqlite;
    // The SQLite rows always run. The PostgreSQL restore row is added only when
    // testing::backends() offers that backend.
    for (const auto &[label, backend] : testing::backends()) {
        if (backend == Backend::PostgreSql)
            QTest::newRow("restore, postgresql") << QStringLiteral("restore") << backend;
    }
}

// Both commands, from a backup made right after init or from the template, give the ledger as
// init made it: no site, and "admin" with the initial password.
void AdminCommandsTest::replacingCommandsRunOnlyWhenConfirmed()
{
    QFETCH(QString, command);
    QFETCH(Backend, backend);
    QTemporaryDir directory;
    const QString run = directory.path();
    std::unique_ptr<testing::TestStore> server;
    // For PostgreSQL, the settings are written so that DatabaseConfig::forRunDirectory picks the
    // TestStore's server. For SQLite nothing is written here and the embedded file is used.
    if (backend == Backend::PostgreSql) {
        server = std::make_unique<testing::TestStore>(backend);
        QVERIFY(QDir().mkpath(run + QStringLiteral("/sjkrd")));
        SettingsFile settingsFile = SettingsFile::inRunDirectory(run);
        const DatabaseConfig &config = server->config();
        QVERIFY(settings::write(settingsFile, settings::databaseBackend(),
                                QStringLiteral("PostgreSQL")));
        QVERIFY(settings::write(settingsFile, settings::databaseHost(), config.host));
        QVERIFY(
            settings::write(settingsFile, settings::databasePort(), QString::number(config.port)));
        QVERIFY(settings::write(settingsFile, settings::databaseName(), config.databaseName));
        QVERIFY(settings::write(settingsFile, settings::databaseUser(), config.user));
    }
    // Resolved from the run directory on each call, so the same lambda serves either backend.
    const auto store = [&run] {
        return DatabaseConfig::forRunDirectory(run);
    };
    // Returns -1 when the store cannot be opened, which never equals the expected 1 or 0.
    const auto siteCount = [&store] {
        Database database;
        return database.open(store())
                   ? database.scalar(QStringLiteral("SELECT COUNT(*) FROM \"仓库添加名称\""))
                         .toInt()
                   : -1;
    };
    QCOMPARE(runAdmin({QStringLiteral("init"), run}, QStringLiteral("初始")).code, int(ExitOk));
    // The backup is taken right after init, before the site is added, and its listing names the
    // backend's suffix.
    const Outcome backup = runAdmin({QStringLiteral("backup"), run});
    QCOMPARE(backup.code, int(ExitOk));
    QVERIFY2(backup.out.contains(backupSuffix(backend)), qPrintable(backup.out));
    {
        Database database;
        QVERIFY(database.open(store()));
        // One site is added after the backup; restore or initialise must remove it again.
        QVERIFY(database.execute(
            QStringLiteral("INSERT INTO \"仓库添加名称\" (\"仓库名称B\") VALUES ('新工地')")));
    }
    QStringList arguments{command, run};
    // restore takes the first listed backup; initialise takes no backup name.
    if (command == QLatin1String("restore"))
        arguments << listBackups(run).value(0);
    // Taken before the unconfirmed run, to show that it changed no byte of the embedded file.
    const QByteArray before = databaseBytes(run);

    // Without --yes the command is a usage error that names the missing flag, and the site stays.
    const Outcome unconfirmed = runAdmin(arguments);
    QCOMPARE(unconfirmed.code, int(ExitUsage));
    QVERIFY(unconfirmed.err.contains(QStringLiteral("--yes")));
    QCOMPARE(databaseBytes(run), before);
    QCOMPARE(siteCount(), 1);

    // The << appends --yes to arguments itself before the call.
    const Outcome confirmed = runAdmin(arguments << QStringLiteral("--yes"));
    QCOMPARE(confirmed.code, int(ExitOk));
    // Once confirmed, the store is back to its state after init: no site, and one operator whose
    // password is still the one given to init.
    QCOMPARE(siteCount(), 0);
    Database database;
    QVERIFY(database.open(store()));
    RecordSet records(&database);
    QVERIFY(records.openTable(LedgerTable::Operators));
    QCOMPARE(records.recordCount(), 1);
    QVERIFY(verifyPassword(records.readField(QStringLiteral("密码")), QStringLiteral("初始")));
}

void AdminCommandsTest::badCommandLinesAreUsageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<Said>("said");
    // Splits on spaces and drops empty parts, so "check -" gives the two arguments "check" and
    // "-".
    const auto line = [](const char *text) {
        return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts);
    };
    QTest::newRow("nothing") << QStringList{} << int(ExitUsage) << Said::UsageOnErr;
    QTest::newRow("unknown command") << line("format x") << int(ExitUsage) << Said::UsageOnErr;
    QTest::newRow("missing run directory") << line("check") << int(ExitUsage) << Said::UsageOnErr;
    QTest::newRow("extra argument") << line("backup x y") << int(ExitUsage) << Said::UsageOnErr;
    // A value that fails its own test, such as a word for --lines or zero sites, gets a message of
    // its own instead of the usage.
    QTest::newRow("lines not a number")
        << line("demo x --lines many") << int(ExitUsage) << Said::Message;
    QTest::newRow("no sites") << line("demo x --sites 0") << int(ExitUsage) << Said::Message;
    QTest::newRow("option without value")
        << line("demo x --lines") << int(ExitUsage) << Said::UsageOnErr;
    QTest::newRow("restore without a backup name")
        << line("restore x --yes") << int(ExitUsage) << Said::UsageOnErr;
    QTest::newRow("initialise with an extra argument")
        << line("initialise x y --yes") << int(ExitUsage) << Said::UsageOnErr;
    QTest::newRow("unknown option")
        << line("demo x --colour 1") << int(ExitUsage) << Said::UsageOnErr;
    // An option is never taken for the run directory.
    QTest::newRow("demo with an option for its directory")
        << line("demo --colour") << int(ExitUsage) << Said::UsageOnErr;
    QTest::newRow("init with an option for its directory")
        << line("init -v") << int(ExitUsage) << Said::UsageOnErr;
    QTest::newRow("check with a single dash")
        << line("check -") << int(ExitUsage) << Said::UsageOnErr;
    QTest::newRow("an option for the command")
        << line("--version") << int(ExitUsage) << Said::UsageOnErr;
    QTest::newRow("an option of another command")
        << line("check x --yes") << int(ExitUsage) << Said::UsageOnErr;
    QTest::newRow("export with an option for its file")
        << line("export x --table pending --out") << int(ExitUsage) << Said::UsageOnErr;
    // Asking for help is answered on standard output and runs nothing.
    QTest::newRow("--help") << line("--help") << int(ExitOk) << Said::UsageOnOut;
    QTest::newRow("-h") << line("-h") << int(ExitOk) << Said::UsageOnOut;
    QTest::newRow("demo --help") << line("demo --help") << int(ExitOk) << Said::UsageOnOut;
    QTest::newRow("init --help") << line("init --help") << int(ExitOk) << Said::UsageOnOut;
    QTest::newRow("init -h") << line("init -h") << int(ExitOk) << Said::UsageOnOut;
    // --help wins even after otherwise valid arguments and --yes, and it exits with ExitOk.
    QTest::newRow("demo x --help")
        << line("demo x --sites 2 --help") << int(ExitOk) << Said::UsageOnOut;
    QTest::newRow("restore x --yes --help")
        << line("restore x y --yes --help") << int(ExitOk) << Said::UsageOnOut;
    QTest::newRow("export --help") << line("export --help") << int(ExitOk) << Said::UsageOnOut;
}

// Whatever the command line, nothing is created in the current directory, and no password is
// asked for.
void AdminCommandsTest::badCommandLinesAreUsageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(Said, said);
    QTemporaryDir directory;
    // The current directory is an empty temporary one, so any file a command line created there
    // would show up in the listing below.
    QDir::setCurrent(directory.path());
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    int asked = 0;
    // Counts prompts: no row may ask for a password, including the help rows for init.
    AdminIo io{outStream, errStream, [&asked](const QString &) {
                   ++asked;
                   return QStringLiteral("密码");
               }};

    QCOMPARE(runAdminCommand(arguments, io), code);

    outStream.flush();
    errStream.flush();
    QCOMPARE(asked, 0);
    // Hidden entries count too, so no file may appear in the directory at all.
    QCOMPARE(
        QDir(directory.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList());
    const QString usage = adminUsage();
    switch (said) {
    case Said::UsageOnOut:
        QCOMPARE(out, usage);
        QCOMPARE(err, QString());
        break;
    case Said::UsageOnErr:
        // A usage error may put its own message before the usage, but standard error must end with
        // the whole usage.
        QVERIFY2(err.endsWith(usage) && err.size() >= usage.size(), qPrintable(err));
        QVERIFY(out.isEmpty());
        break;
    case Said::Message:
        QVERIFY(!err.isEmpty());
        QVERIFY(out.isEmpty());
        break;
    }
}

void AdminCommandsTest::runDirectoryNamedLikeAnOptionAfterTheMark()
{
    QTemporaryDir directory;
    QDir::setCurrent(directory.path());
    const Outcome outcome = runAdmin({QStringLiteral("demo"), QStringLiteral("--"),
                                      QStringLiteral("-运行"), QStringLiteral("--lines")},
                                     QString());
    // After "--" everything is an operand: here two run directories, one too many.
    QCOMPARE(outcome.code, int(ExitUsage));
    // With the option before "--", "-运行" is the only operand. demo then creates it as a relative
    // run directory inside the current directory.
    QCOMPARE(runAdmin({QStringLiteral("demo"), QStringLiteral("--lines"), QStringLiteral("20"),
                       QStringLiteral("--"), QStringLiteral("-运行")})
                 .code,
             int(ExitOk));
    QVERIFY(QFileInfo::exists(databaseFilePath(directory.filePath(QStringLiteral("-运行")))));
}

void AdminCommandsTest::exportWritesTheLinesOfATable_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("signature");
    // Each row pairs a file name with the first four bytes its workbook must start with, so the
    // extension alone picks the format.
    QTest::newRow("xls") << QStringLiteral("明细.xls") << QByteArray("\xD0\xCF\x11\xE0", 4);
    QTest::newRow("xlsx") << QStringLiteral("明细.xlsx") << QByteArray("PK\x03\x04", 4);
}

void AdminCommandsTest::exportWritesTheLinesOfATable()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, signature);
    QTemporaryDir directory;
    const QString run = directory.path();
    QCOMPARE(runAdmin({QStringLiteral("demo"), run, QStringLiteral("--sites"), QStringLiteral("2"),
                       QStringLiteral("--lines"), QStringLiteral("300")})
                 .code,
             int(ExitOk));
    const QString path = directory.filePath(file);

    const Outcome outcome = runAdmin({QStringLiteral("export"), run, QStringLiteral("--table"),
                                      QStringLiteral("approved"), path});

    QCOMPARE(outcome.code, int(ExitOk));
    Database database;
    QVERIFY(database.open(DatabaseConfig::sqlite(databaseFilePath(run))));
    // The reported count must equal the number of rows in the approved lines' table.
    const int lines =
        database.scalar(QStringLiteral("SELECT COUNT(*) FROM \"采购出入库的副本\"")).toInt();
    QVERIFY(outcome.out.contains(QStringLiteral("已导出 %1 行").arg(lines)));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.read(4), signature);
    // An unknown table name such as "other" is a usage error.
    QCOMPARE(runAdmin({QStringLiteral("export"), run, QStringLiteral("--table"),
                       QStringLiteral("other"), path})
                 .code,
             int(ExitUsage));
}

void AdminCommandsTest::exportFailuresAreSaidInChinese_data()
{
    QTest::addColumn<QString>("file"); // in the test's directory; "满/" on a full file system
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("said");
    // Each expected text is a prefix with %1 for the path the test builds, because some messages
    // continue after it.
    QTest::newRow("csv") << QStringLiteral("明细.csv") << int(ExitUsage)
                         << QStringLiteral(
                                "导出失败：不能导出为“%1”：文件名须以 .xls 或 .xlsx 结尾");
    QTest::newRow("no extension") << QStringLiteral("明细") << int(ExitUsage)
                                  << QStringLiteral("导出失败：不能导出为“%1”");
    QTest::newRow("no such directory") << QStringLiteral("没有/明细.xls") << int(ExitFailed)
                                       << QStringLiteral("导出失败：无法写入文件“%1”：目录不存在");
    QTest::newRow("full disk, xls") << QStringLiteral("满/明细.xls") << int(ExitFailed)
                                    << QStringLiteral("导出失败：无法写入文件“%1”：磁盘已满");
    // The xlsx library gives no system error number: its own words follow ours.
    QTest::newRow("full disk, xlsx") << QStringLiteral("满/明细.xlsx") << int(ExitFailed)
                                     << QStringLiteral("导出失败：无法写入文件“%1”：");
}

// Nothing is written under a name that does not say the workbook's type, and a file that cannot
// be written is said in one language.
void AdminCommandsTest::exportFailuresAreSaidInChinese()
{
    QFETCH(QString, file);
    QFETCH(int, code);
    QFETCH(QString, said);
    QTemporaryDir directory;
    const QString run = directory.filePath(QStringLiteral("运行"));
    QCOMPARE(
        runAdmin({QStringLiteral("demo"), run, QStringLiteral("--lines"), QStringLiteral("2000")})
            .code,
        int(ExitOk));
    SmallFilesystem full(64);
    QString path = directory.filePath(file);
    // Only the "满/" rows use the small file system, guarded by CXYCG_REQUIRE_SMALL_FILESYSTEM and
    // filled first. mid(2) drops "满/", so "满/明细.xls" becomes 明细.xls inside it.
    if (file.startsWith(QStringLiteral("满/"))) {
        CXYCG_REQUIRE_SMALL_FILESYSTEM(full);
        QVERIFY(full.fill());
        path = full.filePath(file.mid(2));
    }

    const Outcome outcome = runAdmin({QStringLiteral("export"), run, QStringLiteral("--table"),
                                      QStringLiteral("approved"), path});

    QCOMPARE(outcome.code, code);
    // The error must begin with the expected words, with the full path in place of %1. Standard
    // output must stay empty.
    QVERIFY2(outcome.err.startsWith(said.arg(path)), qPrintable(outcome.err));
    QVERIFY(outcome.out.isEmpty());
    QVERIFY(!QFileInfo::exists(path));
    // Nor anything beside it: no half-written workbook under another name.
    QCOMPARE(QDir(QFileInfo(path).absolutePath())
                 .entryList(QDir::Files | QDir::Hidden)
                 .filter(QFileInfo(path).fileName()),
             QStringList());
}

void AdminCommandsTest::writeFailuresInOurWords_data()
{
    QTest::addColumn<QString>("systemText");
    QTest::addColumn<QString>("said");
    // Takes the system's own text for an error number from strerror in the local encoding, so the
    // rows match whatever language the machine uses.
    const auto system = [](int error) {
        return QString::fromLocal8Bit(std::strerror(error));
    };
    // No permission cannot be met as root, who writes everywhere: the system's words for it.
    QTest::newRow("permission") << system(EACCES) << QStringLiteral("没有写入权限");
    QTest::newRow("read-only") << system(EROFS) << QStringLiteral("文件系统只读");
    // Text for an error that has no words of the program's own, such as EIO, passes through
    // unchanged.
    QTest::newRow("other system text kept") << system(EIO) << system(EIO);
}

void AdminCommandsTest::writeFailuresInOurWords()
{
    QFETCH(QString, systemText);
    QFETCH(QString, said);
    // The path is quoted after "无法写入文件" and followed by the program's words or the system's text.
    QCOMPARE(writeFailureText(QStringLiteral("/数据/明细.xls"), systemText),
             QStringLiteral("无法写入文件“/数据/明细.xls”：") + said);
}

void AdminCommandsTest::unreadableSettingsChooseNoOtherStore_data()
{
    QTest::addColumn<QStringList>("command"); // without the run directory
    QTest::newRow("init") << QStringList{QStringLiteral("init")};
    QTest::newRow("check") << QStringList{QStringLiteral("check")};
    QTest::newRow("demo") << QStringList{QStringLiteral("demo")};
    // initialise without --yes stops as a usage error, so --yes lets it go on to read the
    // settings.
    QTest::newRow("initialise") << QStringList{QStringLiteral("initialise"),
                                               QStringLiteral("--yes")};
}

// Settings that choose a shared server but cannot be read must not send this workstation to a
// private embedded store of its own.
void AdminCommandsTest::unreadableSettingsChooseNoOtherStore()
{
    QFETCH(QStringList, command);
    QTemporaryDir directory;
    const QString run = directory.path();
    const QString settingsPath = SettingsFile::inRunDirectory(run).path();
    QVERIFY(QDir().mkpath(settingsPath)); // a directory where the file should be
    // The run directory goes right after the command name, before any --yes.
    command.insert(1, run);

    const Outcome outcome = runAdmin(command, QStringLiteral("密码"));

    // Each command fails, names the settings path on standard error and creates no embedded
    // database file.
    QCOMPARE(outcome.code, int(ExitFailed));
    QVERIFY2(outcome.err.contains(settingsPath), qPrintable(outcome.err));
    QVERIFY(!QFileInfo::exists(databaseFilePath(run)));
}

void AdminCommandsTest::theTrailNamesTheUserRunningTheTool_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("logname");
    QTest::addColumn<QString>("operatorAccount");
    // USER wins over LOGNAME. LOGNAME is used when USER is unset, and with neither the name
    // becomes "?", always after "cxycg-admin:".
    QTest::newRow("USER") << QByteArray("张三") << QByteArray("ignored")
                          << QStringLiteral("cxycg-admin:张三");
    QTest::newRow("LOGNAME where USER is empty")
        << QByteArray() << QByteArray("li") << QStringLiteral("cxycg-admin:li");
    QTest::newRow("neither") << QByteArray() << QByteArray() << QStringLiteral("cxycg-admin:?");
}

// What a command writes, the trail names under the tool and the user who ran it.
void AdminCommandsTest::theTrailNamesTheUserRunningTheTool()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, logname);
    QFETCH(QString, operatorAccount);
    QTemporaryDir directory;
    const QString run = directory.path();
    QCOMPARE(runAdmin({QStringLiteral("init"), run}, QStringLiteral("a")).code, int(ExitOk));
    // The caller's values are saved so that they can be restored right after openStore. This
    // happens before any check can fail and return early, so a failing row leaves the environment
    // as it found it.
    const QByteArray userBefore = qgetenv("USER");
    const QByteArray lognameBefore = qgetenv("LOGNAME");
    // An empty value unsets the variable, so the rows test a missing USER rather than an empty
    // one.
    const auto setOrUnset = [](const char *name, const QByteArray &value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    setOrUnset("USER", user);
    setOrUnset("LOGNAME", logname);

    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    AdminIo io{outStream, errStream, [](const QString &) {
                   return QString();
               }};
    Database database;
    const bool opened = openStore(run, database, StoreUse::Ledger, io);
    setOrUnset("USER", userBefore);
    setOrUnset("LOGNAME", lognameBefore);

    QVERIFY2(opened, qPrintable(err));
    // The account is read after the environment is restored, so openStore must have taken the name
    // while the variables were set.
    QCOMPARE(database.operatorAccount(), operatorAccount);
}

// Creates a QCoreApplication rather than a GUI application to run the slots.
QTEST_GUILESS_MAIN(AdminCommandsTest)
#include "tst_admin_commands.moc"
