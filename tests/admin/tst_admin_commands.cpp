#include "admin/admin_commands.h"
#include "data/database.h"
#include "data/database_lifecycle.h"
#include "data/password.h"
#include "data/record_set.h"
#include "data/settings_catalogue.h"
#include "data/settings_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace cxycg;

namespace {

struct Outcome {
    int code;
    QString out;
    QString err;
};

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
    outStream.flush();
    errStream.flush();
    return {code, out, err};
}

// A digest of every line of both line tables, to compare two generated stores.
QByteArray linesDigest(const QString &runDirectory)
{
    Database database;
    if (!database.open(DatabaseConfig::sqlite(databaseFilePath(runDirectory))))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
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

QByteArray databaseBytes(const QString &runDirectory)
{
    QFile file(databaseFilePath(runDirectory));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class AdminCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void initCreatesTheTemplateWithTheChosenPassword();
    void initRefusesAnExistingDatabaseAndAnEmptyPassword();
    void demoIsDeterministicAndPassesTheCheck();
    void checkFindsAWrongSchema();
    void replacingCommandsRunOnlyWhenConfirmed_data();
    void replacingCommandsRunOnlyWhenConfirmed();
    void badCommandLinesAreUsageErrors_data();
    void badCommandLinesAreUsageErrors();
    void exportWritesTheLinesOfATable_data();
    void exportWritesTheLinesOfATable();
    void unreadableSettingsChooseNoOtherStore_data();
    void unreadableSettingsChooseNoOtherStore();
};

void AdminCommandsTest::initCreatesTheTemplateWithTheChosenPassword()
{
    QTemporaryDir directory;
    const QString run = directory.filePath(QStringLiteral("运行"));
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
    QVERIFY(isHashedPassword(stored));
    Database database;
    QVERIFY(database.open(DatabaseConfig::sqlite(databaseFilePath(run))));
    RecordSet records(&database);
    QVERIFY(records.openTable(LedgerTable::Operators));
    QCOMPARE(records.recordCount(), 1);
    QCOMPARE(records.readField(QStringLiteral("登录账号")), QStringLiteral("admin"));
    QVERIFY(verifyPassword(records.readField(QStringLiteral("密码")), QStringLiteral("开始 1234")));

    const Outcome check = runAdmin({QStringLiteral("check"), run});
    QCOMPARE(check.code, int(ExitOk));
    QVERIFY(check.out.contains(QStringLiteral("正常")));
}

void AdminCommandsTest::initRefusesAnExistingDatabaseAndAnEmptyPassword()
{
    QTemporaryDir directory;
    const QString run = directory.path();
    QCOMPARE(runAdmin({QStringLiteral("init"), run}, QString()).code, int(ExitUsage));
    QVERIFY(!QFileInfo::exists(databaseFilePath(run)));

    QCOMPARE(runAdmin({QStringLiteral("init"), run}, QStringLiteral("a")).code, int(ExitOk));
    const QByteArray before = linesDigest(run);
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
    QCOMPARE(
        database.scalar(QStringLiteral("SELECT COUNT(*) FROM \"采购出入库\"")).toInt() +
            database.scalar(QStringLiteral("SELECT COUNT(*) FROM \"采购出入库的副本\"")).toInt(),
        900);
    QCOMPARE(database.scalar(QStringLiteral("SELECT COUNT(*) FROM \"仓库添加名称\"")).toInt(), 5);
    // Every approved line carries an issue number that was handed out; no pending line has one.
    QCOMPARE(
        database
            .scalar(QStringLiteral("SELECT COUNT(*) FROM \"采购出入库的副本\" WHERE \"CD编号\" "
                                   "NOT IN (SELECT \"CD编号\" FROM \"出库_记录\")"))
            .toInt(),
        0);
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
        QVERIFY(database.execute(QStringLiteral("DROP TABLE \"生活开支明细\"")));
        QVERIFY(
            database.execute(QStringLiteral("ALTER TABLE \"汇款姓名录入\" ADD COLUMN 多余 TEXT")));
    }
    const Outcome check = runAdmin({QStringLiteral("check"), run});
    QCOMPARE(check.code, int(ExitFailed));
    QVERIFY(check.out.contains(QStringLiteral("生活开支明细")));
    QVERIFY(check.out.contains(QStringLiteral("汇款姓名录入")));
}

void AdminCommandsTest::replacingCommandsRunOnlyWhenConfirmed_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("restore") << QStringLiteral("restore");
    QTest::newRow("initialise") << QStringLiteral("initialise");
}

// Both commands, from a backup made right after init or from the template, give the ledger as
// init made it: no site, and "admin" with the initial password.
void AdminCommandsTest::replacingCommandsRunOnlyWhenConfirmed()
{
    QFETCH(QString, command);
    QTemporaryDir directory;
    const QString run = directory.path();
    QCOMPARE(runAdmin({QStringLiteral("init"), run}, QStringLiteral("初始")).code, int(ExitOk));
    QCOMPARE(runAdmin({QStringLiteral("backup"), run}).code, int(ExitOk));
    {
        Database database;
        QVERIFY(database.open(DatabaseConfig::sqlite(databaseFilePath(run))));
        QVERIFY(database.execute(
            QStringLiteral("INSERT INTO \"仓库添加名称\" (\"仓库名称B\") VALUES ('新工地')")));
    }
    QStringList arguments{command, run};
    if (command == QLatin1String("restore"))
        arguments << listBackups(run).value(0);
    const QByteArray before = databaseBytes(run);

    const Outcome unconfirmed = runAdmin(arguments);
    QCOMPARE(unconfirmed.code, int(ExitUsage));
    QVERIFY(unconfirmed.err.contains(QStringLiteral("--yes")));
    QCOMPARE(databaseBytes(run), before);

    const Outcome confirmed = runAdmin(arguments << QStringLiteral("--yes"));
    QCOMPARE(confirmed.code, int(ExitOk));
    Database database;
    QVERIFY(database.open(DatabaseConfig::sqlite(databaseFilePath(run))));
    QCOMPARE(database.scalar(QStringLiteral("SELECT COUNT(*) FROM \"仓库添加名称\"")).toInt(), 0);
    RecordSet records(&database);
    QVERIFY(records.openTable(LedgerTable::Operators));
    QCOMPARE(records.recordCount(), 1);
    QVERIFY(verifyPassword(records.readField(QStringLiteral("密码")), QStringLiteral("初始")));
}

void AdminCommandsTest::badCommandLinesAreUsageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("unknown command") << QStringList{QStringLiteral("format"), QStringLiteral("x")};
    QTest::newRow("missing run directory") << QStringList{QStringLiteral("check")};
    QTest::newRow("extra argument")
        << QStringList{QStringLiteral("backup"), QStringLiteral("x"), QStringLiteral("y")};
    QTest::newRow("lines not a number")
        << QStringList{QStringLiteral("demo"), QStringLiteral("x"), QStringLiteral("--lines"),
                       QStringLiteral("many")};
    QTest::newRow("no sites") << QStringList{QStringLiteral("demo"), QStringLiteral("x"),
                                             QStringLiteral("--sites"), QStringLiteral("0")};
    QTest::newRow("option without value")
        << QStringList{QStringLiteral("demo"), QStringLiteral("x"), QStringLiteral("--lines")};
    QTest::newRow("restore without a backup name")
        << QStringList{QStringLiteral("restore"), QStringLiteral("x"), QStringLiteral("--yes")};
    QTest::newRow("initialise with an extra argument")
        << QStringList{QStringLiteral("initialise"), QStringLiteral("x"), QStringLiteral("y"),
                       QStringLiteral("--yes")};
    QTest::newRow("unknown option") << QStringList{QStringLiteral("demo"), QStringLiteral("x"),
                                                   QStringLiteral("--colour"), QStringLiteral("1")};
}

void AdminCommandsTest::badCommandLinesAreUsageErrors()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir directory;
    QDir::setCurrent(directory.path());
    const Outcome outcome = runAdmin(arguments);
    QCOMPARE(outcome.code, int(ExitUsage));
    QVERIFY(!outcome.err.isEmpty());
    QVERIFY(!QFileInfo::exists(directory.filePath(QStringLiteral("x"))));
}

void AdminCommandsTest::exportWritesTheLinesOfATable_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("signature");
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
    const int lines =
        database.scalar(QStringLiteral("SELECT COUNT(*) FROM \"采购出入库的副本\"")).toInt();
    QVERIFY(outcome.out.contains(QStringLiteral("已导出 %1 行").arg(lines)));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.read(4), signature);
    QCOMPARE(runAdmin({QStringLiteral("export"), run, QStringLiteral("--table"),
                       QStringLiteral("other"), path})
                 .code,
             int(ExitUsage));
}

void AdminCommandsTest::unreadableSettingsChooseNoOtherStore_data()
{
    QTest::addColumn<QStringList>("command"); // without the run directory
    QTest::newRow("init") << QStringList{QStringLiteral("init")};
    QTest::newRow("check") << QStringList{QStringLiteral("check")};
    QTest::newRow("demo") << QStringList{QStringLiteral("demo")};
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
    command.insert(1, run);

    const Outcome outcome = runAdmin(command, QStringLiteral("密码"));

    QCOMPARE(outcome.code, int(ExitFailed));
    QVERIFY2(outcome.err.contains(settingsPath), qPrintable(outcome.err));
    QVERIFY(!QFileInfo::exists(databaseFilePath(run)));
}

QTEST_GUILESS_MAIN(AdminCommandsTest)
#include "tst_admin_commands.moc"
