#include "data/database.h"
#include "data/database_backup.h"
#include "data/database_lifecycle.h"
#include "data/password.h"
#include "data/schema.h"
#include "data/settings_catalogue.h"
#include "data/settings_file.h"
#include "data/store_check.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace cxycg;

namespace {

enum class Operation { Restore, Initialise };
enum class BackupContent { None, Ledger, NotADatabase, EmptyFile, OtherDatabase, DamagedLedger };

} // namespace

Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(BackupContent)

namespace {

const QString weekdayBackup = QStringLiteral("2024年05月06日 14时03分09秒 - 星期一.mdb");

// A ledger as installed, holding one site.
bool writeLedger(const QString &file, const QString &site)
{
    Database database;
    return database.open(DatabaseConfig::sqlite(file), true) &&
           database.createTemplate(QString()) &&
           database.execute(
               QStringLiteral("INSERT INTO \"仓库添加名称\" (\"仓库名称B\") VALUES (?)"), {site});
}

bool writeBytes(const QString &file, const QByteArray &bytes)
{
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

QByteArray bytesOf(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// A ledger whose second page, the root of one of its tables, is overwritten: SQLite copies it
// without complaint, only its integrity check finds it.
bool writeDamagedLedger(const QString &file)
{
    if (!writeLedger(file, QStringLiteral("甲")))
        return false;
    QFile ledger(file);
    return ledger.open(QIODevice::ReadWrite) && ledger.seek(4096) &&
           ledger.write(QByteArray(512, '\x5a')) == 512;
}

bool writeBackupContent(const QString &file, BackupContent content)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    switch (content) {
    case BackupContent::None:
        return true;
    case BackupContent::Ledger:
        return writeLedger(file, QStringLiteral("不该恢复的工地"));
    case BackupContent::NotADatabase:
        return writeBytes(file, QByteArray("这不是数据库").repeated(1000));
    case BackupContent::EmptyFile:
        return writeBytes(file, QByteArray());
    case BackupContent::OtherDatabase: {
        Database database;
        return database.open(DatabaseConfig::sqlite(file), true) &&
               database.execute(QStringLiteral("CREATE TABLE 笔记 (内容 TEXT)"));
    }
    case BackupContent::DamagedLedger:
        return writeDamagedLedger(file);
    }
    return false;
}

QStringList sitesOf(const QString &file)
{
    Database database;
    QStringList sites;
    if (!database.open(DatabaseConfig::sqlite(file)))
        return sites;
    QSqlQuery query(database.connection());
    query.exec(QStringLiteral("SELECT \"仓库名称B\" FROM \"仓库添加名称\" ORDER BY \"ID\""));
    while (query.next())
        sites << query.value(0).toString();
    return sites;
}

// A run directory as installed, whose database holds the site "现在的工地", with its backup
// directory.
class RunDirectory {
public:
    RunDirectory()
    {
        if (!QDir().mkpath(dataDirectory()) || !QDir().mkpath(backupDirectory(path())) ||
            !writeLedger(databaseFile(), QStringLiteral("现在的工地"))) {
            qFatal("cannot lay out the run directory");
        }
    }

    QString path() const { return m_directory.path(); }
    QString dataDirectory() const { return m_directory.filePath(QStringLiteral("sjkrd")); }
    QString databaseFile() const { return databaseFilePath(path()); }
    QString backupFile(const QString &name) const
    {
        return QDir(backupDirectory(path())).filePath(name);
    }

    // Everything in the data directory, temporary files included.
    QStringList dataDirectoryEntries() const
    {
        return QDir(dataDirectory())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }

    // The data directory's entries and the database's bytes.
    QPair<QStringList, QByteArray> state() const
    {
        return {dataDirectoryEntries(), bytesOf(databaseFile())};
    }

private:
    QTemporaryDir m_directory;
};

// Runs the operation, a restore from the weekday backup; true when it says it replaced the file.
bool replaceDatabase(Operation operation, const QString &runDirectory, QString *error)
{
    if (operation == Operation::Restore)
        return restoreDatabase(runDirectory, weekdayBackup, error) == RestoreOutcome::Restored;
    const auto givenPassword = [] {
        return QStringLiteral("给出的密码");
    };
    return initialiseDatabase(runDirectory, givenPassword, error) == InitialiseOutcome::Initialised;
}

// Leaves the journal of an interrupted write beside the database file, as a writer that crashed
// does. The copy is taken while a transaction larger than the page cache is open, so SQLite has
// synced the journal and would play it back.
bool leaveJournalOfInterruptedWrite(const QString &databaseFile)
{
    const QString journal = databaseFile + QStringLiteral("-journal");
    const QString kept = databaseFile + QStringLiteral(".kept");
    {
        Database database;
        if (!database.open(DatabaseConfig::sqlite(databaseFile)) ||
            !database.execute(QStringLiteral("PRAGMA cache_size = 10")))
            return false;
        Transaction transaction(database);
        for (int i = 0; i < 2000; ++i) {
            if (!database.execute(
                    QStringLiteral("INSERT INTO \"仓库添加名称\" (\"仓库名称B\") VALUES (?)"),
                    {QString(200, QLatin1Char('x')) + QString::number(i)}))
                return false;
        }
        if (!QFile::copy(journal, kept))
            return false;
    }
    return QFile::rename(kept, journal);
}

} // namespace

class DatabaseLifecycleTest : public QObject {
    Q_OBJECT

private slots:
    void restoreReplacesTheDatabaseWithTheBackup();
    void refusedRestoreChangesNothing_data();
    void refusedRestoreChangesNothing();
    void listsTheBackupsByFileName();
    void journalOfACrashedWriterDoesNotReachTheRestoredDatabase();
    void initialiseLeavesOnlyTheAdministrator_data();
    void initialiseLeavesOnlyTheAdministrator();
    void initialiseRefusesWithoutAnAdministratorPassword_data();
    void initialiseRefusesWithoutAnAdministratorPassword();
    void replacementIsRefusedWhileTheDatabaseIsOpen_data();
    void replacementIsRefusedWhileTheDatabaseIsOpen();
    void failedReplacementKeepsTheOldDatabase_data();
    void failedReplacementKeepsTheOldDatabase();
};

void DatabaseLifecycleTest::restoreReplacesTheDatabaseWithTheBackup()
{
    RunDirectory run;
    QVERIFY(writeLedger(run.backupFile(weekdayBackup), QStringLiteral("备份时的工地")));
    const QByteArray backup = bytesOf(run.backupFile(weekdayBackup));

    QString error;
    QCOMPARE(restoreDatabase(run.path(), weekdayBackup, &error), RestoreOutcome::Restored);
    QCOMPARE(sitesOf(run.databaseFile()), QStringList{QStringLiteral("备份时的工地")});
    QCOMPARE(run.dataDirectoryEntries(),
             (QStringList{QStringLiteral("cxycg.mdb"), QStringLiteral("cxycg.mdb.lock")}));
    QCOMPARE(bytesOf(run.backupFile(weekdayBackup)), backup);
}

void DatabaseLifecycleTest::refusedRestoreChangesNothing_data()
{
    QTest::addColumn<QString>("placedAt"); // under the run directory
    QTest::addColumn<BackupContent>("content");
    QTest::addColumn<QString>("name"); // "{run}" stands for the run directory

    QTest::newRow("no name") << QString() << BackupContent::None << QString();
    QTest::newRow("parent directory")
        << QStringLiteral("x.mdb") << BackupContent::Ledger << QStringLiteral("../x.mdb");
    QTest::newRow("subdirectory") << QStringLiteral("数据库备份/旧/y.mdb") << BackupContent::Ledger
                                  << QStringLiteral("旧/y.mdb");
    QTest::newRow("absolute path")
        << QStringLiteral("z.mdb") << BackupContent::Ledger << QStringLiteral("{run}/z.mdb");
    QTest::newRow("missing backup") << QString() << BackupContent::None
                                    << QStringLiteral("2024年01月01日 00时00分00秒 - 星期一.mdb");
    QTest::newRow("not a database") << QStringLiteral("数据库备份/坏.mdb")
                                    << BackupContent::NotADatabase << QStringLiteral("坏.mdb");
    QTest::newRow("empty file") << QStringLiteral("数据库备份/空.mdb") << BackupContent::EmptyFile
                                << QStringLiteral("空.mdb");
    QTest::newRow("database without the ledger tables")
        << QStringLiteral("数据库备份/别的.mdb") << BackupContent::OtherDatabase
        << QStringLiteral("别的.mdb");
    QTest::newRow("damaged ledger") << QStringLiteral("数据库备份/损坏.mdb")
                                    << BackupContent::DamagedLedger << QStringLiteral("损坏.mdb");
}

void DatabaseLifecycleTest::refusedRestoreChangesNothing()
{
    QFETCH(QString, placedAt);
    QFETCH(BackupContent, content);
    QFETCH(QString, name);
    RunDirectory run;
    QVERIFY(writeBackupContent(QDir(run.path()).filePath(placedAt), content));
    const auto before = run.state();

    QString error;
    const QString backupName = name.replace(QStringLiteral("{run}"), run.path());
    QCOMPARE(restoreDatabase(run.path(), backupName, &error), RestoreOutcome::Failed);
    QVERIFY(error.contains(QStringLiteral("原数据库保持不变")));
    QCOMPARE(run.state(), before);
}

void DatabaseLifecycleTest::listsTheBackupsByFileName()
{
    RunDirectory run;
    const QString other = QStringLiteral("2024年05月07日 09时00分00秒 - 星期二.mdb");
    QVERIFY(writeLedger(run.backupFile(weekdayBackup), QStringLiteral("甲")));
    QVERIFY(writeLedger(run.backupFile(other), QStringLiteral("乙")));
    // What an interrupted backup leaves, and what is no backup at all.
    QVERIFY(writeBytes(run.backupFile(QStringLiteral(".") + other + QStringLiteral(".part")),
                       QByteArray("half")));
    QVERIFY(writeBytes(run.backupFile(QStringLiteral("说明.txt")), QByteArray("text")));
    QVERIFY(QDir().mkpath(run.backupFile(QStringLiteral("目录.mdb"))));

    QStringList listed = listBackups(run.path());
    listed.sort();
    QCOMPARE(listed, (QStringList{weekdayBackup, other}));

    QVERIFY(QDir(backupDirectory(run.path())).removeRecursively());
    QCOMPARE(listBackups(run.path()), QStringList());
}

void DatabaseLifecycleTest::journalOfACrashedWriterDoesNotReachTheRestoredDatabase()
{
    RunDirectory run;
    QVERIFY(writeLedger(run.backupFile(weekdayBackup), QStringLiteral("备份时的工地")));
    QVERIFY(leaveJournalOfInterruptedWrite(run.databaseFile()));

    QString error;
    QCOMPARE(restoreDatabase(run.path(), weekdayBackup, &error), RestoreOutcome::Restored);
    Database database;
    QVERIFY(database.open(DatabaseConfig::sqlite(run.databaseFile())));
    QCOMPARE(checkStore(database).problems, QStringList());
    QCOMPARE(sitesOf(run.databaseFile()), QStringList{QStringLiteral("备份时的工地")});
}

void DatabaseLifecycleTest::initialiseLeavesOnlyTheAdministrator_data()
{
    QTest::addColumn<QString>("initialPassword"); // the stored form in the settings
    QTest::newRow("installation's password") << hashPassword(QStringLiteral("初始 1234"));
    QTest::newRow("none set: the one given") << QString();
}

void DatabaseLifecycleTest::initialiseLeavesOnlyTheAdministrator()
{
    QFETCH(QString, initialPassword);
    RunDirectory run;
    SettingsFile settingsFile = SettingsFile::inRunDirectory(run.path());
    QVERIFY(settings::write(settingsFile, settings::taxRate(), QStringLiteral("0.03")));
    if (!initialPassword.isEmpty())
        QVERIFY(settings::write(settingsFile, settings::initialAdminPassword(), initialPassword));
    {
        Database database;
        QVERIFY(database.open(DatabaseConfig::sqlite(run.databaseFile())));
        QVERIFY(database.execute(QStringLiteral(
            "INSERT INTO \"操作员\" (\"登录账号\", \"密码\") VALUES ('张三', '旧密码')")));
    }
    const QStringList before = run.dataDirectoryEntries();

    QString error;
    const auto givenPassword = [] {
        return QStringLiteral("给出的 密码");
    };
    QCOMPARE(initialiseDatabase(run.path(), givenPassword, &error), InitialiseOutcome::Initialised);
    QCOMPARE(run.dataDirectoryEntries(), before);

    Database database;
    QVERIFY(database.open(DatabaseConfig::sqlite(run.databaseFile())));
    const StoreCheckReport report = checkStore(database);
    QCOMPARE(report.problems, QStringList());
    QList<QPair<QString, qint64>> onlyTheAdministrator;
    for (const TableDefinition &table : ledgerTables())
        onlyTheAdministrator.append({table.name, table.name == QStringLiteral("操作员") ? 1 : 0});
    QCOMPARE(report.rowCounts, onlyTheAdministrator);
    QSqlQuery query(database.connection());
    QVERIFY(query.exec(QStringLiteral("SELECT \"登录账号\", \"密码\" FROM \"操作员\"")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("admin"));
    if (initialPassword.isEmpty())
        QVERIFY(verifyPassword(query.value(1).toString(), QStringLiteral("给出的 密码")));
    else
        QCOMPARE(query.value(1).toString(), initialPassword);
}

// Without a password the administrator's would be chosen by whoever starts the program next.
void DatabaseLifecycleTest::initialiseRefusesWithoutAnAdministratorPassword_data()
{
    QTest::addColumn<bool>("settingsReadable");
    QTest::newRow("settings without it, none given") << true;
    QTest::newRow("settings that cannot be read") << false;
}

void DatabaseLifecycleTest::initialiseRefusesWithoutAnAdministratorPassword()
{
    QFETCH(bool, settingsReadable);
    RunDirectory run;
    const QString settingsPath = SettingsFile::inRunDirectory(run.path()).path();
    if (!settingsReadable) // a directory stands where the file should be
        QVERIFY(QDir().mkpath(settingsPath));
    const auto before = run.state();
    bool asked = false;
    const auto nothingGiven = [&asked] {
        asked = true;
        return QString();
    };

    QString error;
    QCOMPARE(initialiseDatabase(run.path(), nothingGiven, &error), InitialiseOutcome::Failed);

    QCOMPARE(asked, settingsReadable);
    QVERIFY(error.contains(settingsReadable ? QStringLiteral("管理员") : settingsPath));
    QVERIFY(error.contains(QStringLiteral("原数据库保持不变")));
    QCOMPARE(run.state(), before);
}

// Another program with the database open would write into the replaced file.
void DatabaseLifecycleTest::replacementIsRefusedWhileTheDatabaseIsOpen_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::newRow("restore") << Operation::Restore;
    QTest::newRow("initialise") << Operation::Initialise;
}

void DatabaseLifecycleTest::replacementIsRefusedWhileTheDatabaseIsOpen()
{
    QFETCH(Operation, operation);
    RunDirectory run;
    QVERIFY(writeLedger(run.backupFile(weekdayBackup), QStringLiteral("备份时的工地")));
    auto running = std::make_unique<Database>();
    QVERIFY(running->open(DatabaseConfig::sqlite(run.databaseFile())));
    const auto before = run.state();

    QString error;
    QVERIFY(!replaceDatabase(operation, run.path(), &error));
    QVERIFY2(error.contains(QStringLiteral("正被其他程序使用")), qPrintable(error));
    QCOMPARE(run.state(), before);

    running.reset();
    QVERIFY2(replaceDatabase(operation, run.path(), &error), qPrintable(error));
}

void DatabaseLifecycleTest::failedReplacementKeepsTheOldDatabase_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<bool>("sharedServer"); // else the database's name cannot be replaced
    for (const auto &[name, operation] :
         {std::pair{"restore", Operation::Restore}, {"initialise", Operation::Initialise}}) {
        QTest::addRow("%s, shared PostgreSQL database", name) << operation << true;
        QTest::addRow("%s, the name is taken by a directory", name) << operation << false;
    }
}

void DatabaseLifecycleTest::failedReplacementKeepsTheOldDatabase()
{
    QFETCH(Operation, operation);
    QFETCH(bool, sharedServer);
    RunDirectory run;
    QVERIFY(writeLedger(run.backupFile(weekdayBackup), QStringLiteral("备份时的工地")));
    if (sharedServer) {
        SettingsFile settingsFile = SettingsFile::inRunDirectory(run.path());
        QVERIFY(settings::write(settingsFile, settings::databaseBackend(),
                                QStringLiteral("PostgreSQL")));
    } else {
        // rename(2) cannot put a file in the place of a directory.
        QVERIFY(QFile::remove(run.databaseFile()));
        QVERIFY(QDir().mkpath(run.databaseFile() + QStringLiteral("/内容")));
    }
    const auto before = run.state();

    QString error;
    QVERIFY(!replaceDatabase(operation, run.path(), &error));
    QVERIFY(error.contains(QStringLiteral("原数据库保持不变")));
    QVERIFY(error.contains(sharedServer ? QStringLiteral("PostgreSQL")
                                        : QStringLiteral("无法替换数据库文件")));
    QCOMPARE(run.state(), before);
}

QTEST_GUILESS_MAIN(DatabaseLifecycleTest)
#include "tst_database_lifecycle.moc"
