/*
 * Tests the backup code: the file names backups get from a time, the clock style and the backend;
 * which locales use a 24-hour clock; backupDatabase on SQLite and PostgreSQL stores;
 * copyDatabaseFile when the copy fails; and removal of partial copies left by processes that have
 * ended. backupDatabase writes into a backup directory that must already exist. It reports an
 * outcome, the written path and an error text, and the tests check both the outcome and that the
 * directory holds nothing but the finished backup. The helpers make an SQLite file with one
 * damaged page, the number of a process that has already ended, and empty files.
 */
#include "data/database.h"
#include "data/database_backup.h"
#include "data/postgres_client.h"
#include "data/store_check.h"
#include "test_store.h"

#include <QDir>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/wait.h>
#include <unistd.h>

using namespace cxycg;

class DatabaseBackupTest : public QObject {
    Q_OBJECT

private slots:
    void backupFileName_data();
    void backupFileName();
    void clockRuleFollowsTheLocale_data();
    void clockRuleFollowsTheLocale();
    void backsUpAConsistentCopyWhileInUse_data();
    void backsUpAConsistentCopyWhileInUse();
    void failedDumpLeavesNoBackup();
    void missingBackupDirectoryIsNotCreated();
    void failedCopyLeavesTheTargetAlone();
    void damagedDatabaseGivesNoBackup();
    void onlyCopiesOfKilledProcessesOfThisWorkstationGo();
};

namespace {

// A database whose second page, the root of one of its tables, is overwritten.
QString damagedDatabase(const QTemporaryDir &directory)
{
    const QString file = directory.filePath(QStringLiteral("cxycg.mdb"));
    {
        Database database;
        if (!database.open(DatabaseConfig::sqlite(file), true) ||
            !database.createTemplate(QString()))
            return {};
    }
    QFile damaged(file);
    // Overwrites 512 bytes with 0x5a starting at byte 4096, the start of the second page; any
    // failure returns an empty path, which the caller checks.
    if (!damaged.open(QIODevice::ReadWrite) || !damaged.seek(4096) ||
        damaged.write(QByteArray(512, '\x5a')) != 512)
        return {};
    return file;
}

// The number of a process that has ended.
qint64 endedProcess()
{
    const pid_t child = fork();
    // The child leaves at once with _exit, so none of the parent's exit handlers run in it.
    if (child == 0)
        _exit(0);
    int status = 0;
    // Waiting reaps the child, so the number returned belongs to no living process while the test
    // runs.
    waitpid(child, &status, 0);
    return child;
}

void touch(const QString &file)
{
    QFile created(file);
    created.open(QIODevice::WriteOnly);
}

} // namespace

void DatabaseBackupTest::backupFileName_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("twentyFourHour");
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("name");
    // 14:03:09. On a 12-hour clock the hour becomes 02 and the name carries no AM or PM marker, so
    // the afternoon name differs from the morning one only in the date and weekday parts.
    const QDateTime afternoon(QDate(2024, 5, 6), QTime(14, 3, 9));
    QTest::newRow("24-hour") << afternoon << true << Backend::Sqlite
                             << QStringLiteral("2024年05月06日 14时03分09秒 - 星期一.mdb");
    QTest::newRow("12-hour has no marker")
        << afternoon << false << Backend::Sqlite
        << QStringLiteral("2024年05月06日 02时03分09秒 - 星期一.mdb");
    // On a 12-hour clock hour 0 is written 12, and noon, in the next row, stays 12; a 24-hour
    // clock writes 00.
    QTest::newRow("midnight on a 12-hour clock")
        << QDateTime(QDate(2024, 5, 5), QTime(0, 0, 0)) << false << Backend::Sqlite
        << QStringLiteral("2024年05月05日 12时00分00秒 - 星期日.mdb");
    QTest::newRow("noon on a 12-hour clock")
        << QDateTime(QDate(2024, 5, 11), QTime(12, 30, 0)) << false << Backend::Sqlite
        << QStringLiteral("2024年05月11日 12时30分00秒 - 星期六.mdb");
    QTest::newRow("midnight on a 24-hour clock")
        << QDateTime(QDate(2024, 12, 31), QTime(0, 0, 5)) << true << Backend::Sqlite
        << QStringLiteral("2024年12月31日 00时00分05秒 - 星期二.mdb");
    // PostgreSQL backups end in .dump instead of .mdb; 23:05 on a 12-hour clock gives 11时05分.
    QTest::newRow("PostgreSQL dump")
        << QDateTime(QDate(2026, 12, 14), QTime(11, 18, 34)) << true << Backend::PostgreSql
        << QStringLiteral("2026年12月14日 11时18分34秒 - 星期一.dump");
    QTest::newRow("PostgreSQL dump, 12-hour")
        << QDateTime(QDate(2026, 12, 13), QTime(23, 5, 0)) << false << Backend::PostgreSql
        << QStringLiteral("2026年12月13日 11时05分00秒 - 星期日.dump");
}

void DatabaseBackupTest::backupFileName()
{
    QFETCH(QDateTime, now);
    QFETCH(bool, twentyFourHour);
    QFETCH(Backend, backend);
    QFETCH(QString, name);
    QCOMPARE(cxycg::backupFileName(now, twentyFourHour, backend), name);
}

void DatabaseBackupTest::clockRuleFollowsTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("twentyFourHour");
    QTest::newRow("zh_CN") << QStringLiteral("zh_CN") << true;
    QTest::newRow("de_DE") << QStringLiteral("de_DE") << true;
    QTest::newRow("en_US") << QStringLiteral("en_US") << false;
}

void DatabaseBackupTest::clockRuleFollowsTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(bool, twentyFourHour);
    // Of the three locales only en_US is expected to use a 12-hour clock.
    QCOMPARE(localeUsesTwentyFourHourClock(QLocale(locale)), twentyFourHour);
}

void DatabaseBackupTest::backsUpAConsistentCopyWhileInUse_data()
{
    // Adds one row per available backend to the backend column fetched below.
    testing::addBackendRows();
}

void DatabaseBackupTest::backsUpAConsistentCopyWhileInUse()
{
    QFETCH(Backend, backend);
    const testing::TestStore store(backend);
    const QString backups = QDir(store.directory()).filePath(QStringLiteral("数据库备份"));
    QVERIFY(QDir().mkpath(backups));
    auto database = store.connect();
    QVERIFY(database->createTemplate(QString()));
    // A transaction holds the write lock while the backup runs: the copy has the committed
    // state, without the uncommitted row.
    QVERIFY(database->execute(
        QStringLiteral("INSERT INTO \"仓库添加名称\" (\"仓库名称B\") VALUES ('甲')")));
    // The transaction stays open across the backup, so the row added inside it is uncommitted
    // while the copy is taken.
    auto open = std::make_unique<Transaction>(*database);
    QVERIFY(database->execute(
        QStringLiteral("INSERT INTO \"仓库添加名称\" (\"仓库名称B\") VALUES ('乙')")));

    QString written;
    QString error;
    const QDateTime now(QDate(2024, 5, 6), QTime(14, 3, 9));
    QCOMPARE(backupDatabase(store.config(), backups, now, &written, &error),
             BackupOutcome::Written);
    // The name must match backupFileName for the same time, using the process locale's clock rule.
    QCOMPARE(QFileInfo(written).fileName(),
             cxycg::backupFileName(now, localeUsesTwentyFourHourClock(), backend));
    QCOMPARE(QDir(backups).entryList(QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(written).fileName()}); // no temporary file left behind

    if (backend == Backend::Sqlite) {
        Database copy;
        QVERIFY(copy.open(DatabaseConfig::sqlite(written)));
        // The SQLite copy must pass the store check and hold only the committed row.
        QVERIFY(checkStore(copy).isSound());
        QCOMPARE(copy.scalar(QStringLiteral("SELECT COUNT(*) FROM \"仓库添加名称\"")).toInt(), 1);
        return;
    }
    // The dump is read back into the database, in place of what came after it.
    open->commit();
    QVERIFY(database->execute(
        QStringLiteral("INSERT INTO \"仓库添加名称\" (\"仓库名称B\") VALUES ('丙')")));
    // The transaction is released before the connection it refers to, and both before the restore,
    // so no connection of this test is open while the restore runs.
    open.reset();
    database.reset();
    QVERIFY2(restorePostgresDatabase(store.config(), written, &error), qPrintable(error));
    auto restored = store.connect();
    QVERIFY(checkStore(*restored).isSound());
    QCOMPARE(restored
                 ->scalar(QStringLiteral("SELECT string_agg(\"仓库名称B\", ',') FROM "
                                         "\"仓库添加名称\""))
                 .toString(),
             QStringLiteral("甲"));
}

// What pg_dump could not finish leaves no backup under a backup's name: here its temporary name
// is taken by a directory it cannot write to.
void DatabaseBackupTest::failedDumpLeavesNoBackup()
{
    if (!testing::postgresAvailable())
        QSKIP("needs the test PostgreSQL server");
    const testing::TestStore store(Backend::PostgreSql);
    QVERIFY(store.connect()->createTemplate(QString()));
    const QString backups = QDir(store.directory()).filePath(QStringLiteral("数据库备份"));
    const QDateTime now(QDate(2026, 12, 14), QTime(11, 18, 34));
    const QString name =
        cxycg::backupFileName(now, localeUsesTwentyFourHourClock(), Backend::PostgreSql);
    // The temporary name is ".", the backup's name, ".", the host name, "-", the process number
    // and ".part"; for backup N on host h in process 1234 that is ".N.h-1234.part". A directory
    // under that name makes pg_dump fail.
    const QString partial = QStringLiteral(".%1.%2-%3.part")
                                .arg(name, QSysInfo::machineHostName())
                                .arg(QCoreApplication::applicationPid());
    QVERIFY(QDir().mkpath(QDir(backups).filePath(partial)));

    QString written;
    QString error;
    QCOMPARE(backupDatabase(store.config(), backups, now, &written, &error), BackupOutcome::Failed);
    QVERIFY2(error.contains(QStringLiteral("pg_dump")), qPrintable(error));
    // Neither the backup's own name nor any other file may be left; the blocking directory is not
    // listed, since only files are asked for.
    QVERIFY(!QFileInfo::exists(QDir(backups).filePath(name)));
    QCOMPARE(QDir(backups).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void DatabaseBackupTest::missingBackupDirectoryIsNotCreated()
{
    QTemporaryDir runDirectory;
    QVERIFY(QDir().mkpath(runDirectory.filePath(QStringLiteral("sjkrd"))));
    // The SQLite file inside the run directory's data directory.
    const QString file = databaseFilePath(runDirectory.path());
    {
        Database database;
        QVERIFY(database.open(DatabaseConfig::sqlite(file), true));
        QVERIFY(database.createTemplate(QString()));
    }
    QString written;
    QString error;
    QCOMPARE(backupDatabase(DatabaseConfig::sqlite(file), backupDirectory(runDirectory.path()),
                            QDateTime::currentDateTime(), &written, &error),
             BackupOutcome::NoBackupDirectory);
    // The backup directory was never made, and backupDatabase must not make it.
    QVERIFY(!QFileInfo::exists(backupDirectory(runDirectory.path())));
}

void DatabaseBackupTest::failedCopyLeavesTheTargetAlone()
{
    QTemporaryDir directory;
    const QString target = directory.filePath(QStringLiteral("cxycg.mdb"));
    QFile existing(target);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("the database in use");
    existing.close();

    QString error;
    QVERIFY(
        !copyDatabaseFile(directory.filePath(QStringLiteral("没有这个备份.mdb")), target, &error));
    QVERIFY(!error.isEmpty());
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("the database in use"));
    // Hidden files are counted too: one entry means no temporary file was left beside the target.
    QCOMPARE(QDir(directory.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void DatabaseBackupTest::damagedDatabaseGivesNoBackup()
{
    QTemporaryDir directory;
    const QString file = damagedDatabase(directory);
    QVERIFY(!file.isEmpty());
    const QString backups = directory.filePath(QStringLiteral("数据库备份"));
    QVERIFY(QDir().mkpath(backups));

    QString written;
    QString error;
    QCOMPARE(backupDatabase(DatabaseConfig::sqlite(file), backups, QDateTime::currentDateTime(),
                            &written, &error),
             BackupOutcome::Failed);

    // The damage found in the source must be reported as an error, and no file, partial or whole,
    // may be left in the backup directory.
    QVERIFY2(error.contains(QStringLiteral("损坏")), qPrintable(error));
    QCOMPARE(QDir(backups).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void DatabaseBackupTest::onlyCopiesOfKilledProcessesOfThisWorkstationGo()
{
    QTemporaryDir backups;
    const QString host = QSysInfo::machineHostName();
    const QString ended = QString::number(endedProcess());
    const QString living = QString::number(getpid());
    // A partial copy on this host whose process has ended is the only kind that goes; its SQLite
    // journal, with the same name plus "-journal", must go with it.
    const QString killedCopy = QStringLiteral(".甲.mdb.%1-%2.part").arg(host, ended);
    // These stay: the partial copy of this living process, the partial copy named for another
    // workstation even though its number has ended here, and a finished backup.
    const QStringList staying = {
        QStringLiteral(".乙.mdb.%1-%2.part").arg(host, living),
        QStringLiteral(".丙.mdb.另一台工作站-%1.part").arg(ended),
        QStringLiteral("丁.mdb"),
    };
    for (const QString &name :
         staying + QStringList{killedCopy, killedCopy + QStringLiteral("-journal")})
        touch(backups.filePath(name));

    removeStalePartialCopies(backups.path());

    QStringList left = QDir(backups.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QStringList expected = staying;
    expected.sort();
    // Both lists are sorted because entryList's order is not what is being tested.
    QCOMPARE(left, expected);
}

QTEST_GUILESS_MAIN(DatabaseBackupTest)
#include "tst_database_backup.moc"
