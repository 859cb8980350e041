/*
 * Tests how restoreDatabase and initialiseDatabase replace a run directory's database, on SQLite
 * and, where the test server is present, on PostgreSQL. RunDirectory lays out a temporary run
 * directory with its data and backup directories, writes PostgreSQL settings when asked, and
 * creates a ledger holding one site. Its state() records the data directory's entries together
 * with the SQLite file's bytes or every PostgreSQL row, so each refused or failed operation can be
 * checked to change nothing at all. Helper functions write each BackupContent kind under a
 * backup's name, add ledger and audit trail rows, and leave a crashed writer's journal. The tests
 * cover a plain restore, every refusal, the listing of backups, the journal, the administrator
 * after initialisation, open connections, the audit trail carried over and a rename that fails.
 */
#include "data/audit_trail.h"
#include "data/database.h"
#include "data/database_backup.h"
#include "data/database_lifecycle.h"
#include "data/ledger_records.h"
#include "data/password.h"
#include "data/postgres_client.h"
#include "data/purchase_line.h"
#include "data/schema.h"
#include "data/settings_catalogue.h"
#include "data/settings_file.h"
#include "data/store_check.h"
#include "test_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace cxycg;

namespace {

// Chooses which replacement replaceDatabase runs.
enum class Operation { Restore, Initialise };
// What lies under a backup's name. The dumps are of the run directory's PostgreSQL database, the
// "other database" on PostgreSQL a dump of the server's maintenance database.
enum class BackupContent {
    // Nothing is written, so the name points at no file.
    None,
    Ledger,
    NotADatabase,
    EmptyFile,
    OtherDatabase,
    DamagedLedger,
    // Cut to its first 100 bytes.
    DumpCutInItsContents,
    // 3000 lines are added before the dump, then it is cut to three fifths of its size.
    DumpCutInItsData,
};

} // namespace

// Registers both enums with the meta-type system, which QTest needs before they can be data
// columns read by QFETCH.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(BackupContent)

namespace {

// The SQLite backup most tests restore; weekdayBackupName() swaps its suffix for PostgreSQL.
const QString weekdayBackup = QStringLiteral("2024年05月06日 14时03分09秒 - 星期一.mdb");

// A ledger as installed, holding one site.
bool writeLedger(const QString &file, const QString &site)
{
    Database database;
    // The site is bound as a query parameter; the && chain stops at the first step that fails and
    // returns false.
    return database.open(DatabaseConfig::sqlite(file), true) &&
           database.createTemplate(QString()) &&
           database.execute(
               QStringLiteral("INSERT INTO \"仓库添加名称\" (\"仓库名称B\") VALUES (?)"), {site});
}

bool writeBytes(const QString &file, const QByteArray &bytes)
{
    QFile out(file);
    // Succeeds only when every byte was written; for an empty array 0 equals 0, so an empty file
    // is written successfully.
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

QByteArray bytesOf(const QString &file)
{
    QFile in(file);
    // A file that cannot be opened gives an empty array, so comparisons of state treat it like an
    // empty file.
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

// Lines enough that a dump's data, not its list of contents, makes up most of the file: texts
// that differ line by line, so the dump's compression cannot fold them away.
bool writeLines(Database &database, int count)
{
    PurchaseLine line;
    line.site = QStringLiteral("现在的工地");
    line.stockInDate = QDateTime(QDate(2026, 12, 1), QTime(9, 30));
    line.goodsName = QStringLiteral("水泥");
    line.unit = QStringLiteral("袋");
    // Each remark is the 64 hex digits of the SHA-256 of i followed by their first 60, 124
    // characters in all; the quantity runs from 1 to 97, so i = 100 gives 4.
    for (int i = 0; i < count; ++i) {
        const QByteArray digest =
            QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha256).toHex();
        line.quantity = QString::number(i % 97 + 1);
        line.remark = QString::fromLatin1(digest + digest.left(60));
        qint64 id = 0;
        QString error;
        // Each line goes into the pending lines table with the entered-line columns; the new id
        // and the error are not used.
        if (!insertLine(database, LedgerTable::PendingLines, line, enteredLineColumns(), &id,
                        &error))
            return false;
    }
    return true;
}

// A dump of the database cut short: within its list of contents at the start, or within the
// data that follows it.
bool writeCutDump(const DatabaseConfig &config, const QString &file, BackupContent content)
{
    QString error;
    // Only the cut-in-data kind adds rows, so that the data makes up most of the dump and a cut at
    // three fifths falls inside the data rather than inside the list of contents.
    if (content == BackupContent::DumpCutInItsData) {
        Database database;
        if (!database.open(config) || !writeLines(database, 3000))
            return false;
    }
    if (!dumpPostgresDatabase(config, file, &error))
        return false;
    QFile dump(file);
    // Truncates the file in place: a 50000-byte dump cut in its data keeps 30000 bytes.
    return dump.resize(content == BackupContent::DumpCutInItsContents ? 100 : dump.size() * 3 / 5);
}

bool writeBackupContent(const QString &file, BackupContent content, const DatabaseConfig &store)
{
    // Makes the parent first, such as the backup directory's 旧 subdirectory for the subdirectory
    // row.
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
        QString error;
        // On PostgreSQL the other database is a dump of the server's maintenance database
        // "postgres"; on SQLite it is a file with one table that is not in the ledger.
        if (store.backend == Backend::PostgreSql)
            return dumpPostgresDatabase(testing::postgresConfig(QStringLiteral("postgres")), file,
                                        &error);
        Database database;
        return database.open(DatabaseConfig::sqlite(file), true) &&
               database.execute(QStringLiteral("CREATE TABLE 笔记 (内容 TEXT)"));
    }
    case BackupContent::DamagedLedger:
        return writeDamagedLedger(file);
    case BackupContent::DumpCutInItsContents:
    case BackupContent::DumpCutInItsData:
        return writeCutDump(store, file, content);
    }
    // Reached only for a value outside the enum.
    return false;
}

// The text of every row of every ledger table, in table order: what a restore brings back.
QByteArray ledgerContent(const DatabaseConfig &config)
{
    Database database;
    if (!database.open(config))
        return {};
    QByteArray content;
    // Tables are read in ledgerTables() order and rows by ID, so two reads of the same data give
    // the same bytes. Each table's name is followed by its rows, one per line, with each field
    // ended by 0x1f.
    for (const TableDefinition &table : ledgerTables()) {
        QSqlQuery query(database.connection());
        if (!query.exec(QStringLiteral("SELECT * FROM %1 ORDER BY \"ID\"")
                            .arg(SqlDialect::quoted(table.name))))
            return {};
        content += table.name.toUtf8() + '\n';
        while (query.next()) {
            for (int i = 0; i < query.record().count(); ++i)
                content += query.value(i).toString().toUtf8() + '\x1f';
            content += '\n';
        }
    }
    return content;
}

QStringList sitesOf(const DatabaseConfig &config)
{
    Database database;
    QStringList sites;
    if (!database.open(config))
        return sites;
    QSqlQuery query(database.connection());
    // The site names in ID order; a failed open or query gives an empty list.
    query.exec(QStringLiteral("SELECT \"仓库名称B\" FROM \"仓库添加名称\" ORDER BY \"ID\""));
    while (query.next())
        sites << query.value(0).toString();
    return sites;
}

// A run directory as installed, whose database holds the site "现在的工地", with its backup
// directory. On PostgreSQL its settings name the test server's database, which holds the ledger.
class RunDirectory {
public:
    explicit RunDirectory(Backend backend = Backend::Sqlite)
    {
        // qFatal ends the whole test run: nothing after it can work without this layout.
        if (!QDir().mkpath(dataDirectory()) || !QDir().mkpath(backupDirectory(path())))
            qFatal("cannot lay out the run directory");
        if (backend == Backend::PostgreSql) {
            // The test server's database is the store on PostgreSQL; its host, port, database and
            // user are written into the run directory's settings, so config() below resolves to
            // it.
            m_server = std::make_unique<testing::TestStore>(backend);
            const DatabaseConfig &server = m_server->config();
            SettingsFile settingsFile = SettingsFile::inRunDirectory(path());
            if (!settings::write(settingsFile, settings::databaseBackend(),
                                 QStringLiteral("PostgreSQL")) ||
                !settings::write(settingsFile, settings::databaseHost(), server.host) ||
                !settings::write(settingsFile, settings::databasePort(),
                                 QString::number(server.port)) ||
                !settings::write(settingsFile, settings::databaseName(), server.databaseName) ||
                !settings::write(settingsFile, settings::databaseUser(), server.user))
                qFatal("cannot write the run directory's settings");
        }
        Database database;
        // config() reads the settings written just above, so the ledger is created in whichever
        // store they name.
        if (!database.open(config(), true) || !database.createTemplate(QString()) ||
            !database.execute(
                QStringLiteral("INSERT INTO \"仓库添加名称\" (\"仓库名称B\") VALUES (?)"),
                {QStringLiteral("现在的工地")}))
            qFatal("cannot create the run directory's ledger: %s",
                   qPrintable(database.lastError()));
    }

    // The backend follows whether a server was set up in the constructor.
    Backend backend() const { return m_server ? Backend::PostgreSql : Backend::Sqlite; }
    DatabaseConfig config() const { return DatabaseConfig::forRunDirectory(path()); }
    QString path() const { return m_directory.path(); }
    QString dataDirectory() const { return m_directory.filePath(QStringLiteral("sjkrd")); }
    QString databaseFile() const { return databaseFilePath(path()); }
    QString backupFile(const QString &name) const
    {
        return QDir(backupDirectory(path())).filePath(name);
    }
    // The weekday backup's name as this store's backups end.
    QString weekdayBackupName() const
    {
        QString name = weekdayBackup;
        // For PostgreSQL the ".mdb" of weekdayBackup becomes backupSuffix's ending, so the name
        // matches what backupFileName gives for a dump.
        return name.replace(QStringLiteral(".mdb"), backupSuffix(backend()));
    }

    // Writes the weekday backup, of a ledger that holds the site alone.
    bool writeWeekdayBackup(const QString &site) const
    {
        // On SQLite the backup is a separate ledger file holding only the given site.
        if (backend() == Backend::Sqlite)
            return writeLedger(backupFile(weekdayBackupName()), site);
        Database database;
        QString error;
        // On PostgreSQL the live site is renamed to the given one, the database is dumped under
        // the backup's name, then the site is renamed back, so the dump holds the given site and
        // the live database again holds 现在的工地.
        const QString rename =
            QStringLiteral("UPDATE \"仓库添加名称\" SET \"仓库名称B\" = ? WHERE \"仓库名称B\" = ?");
        return database.open(config()) &&
               database.execute(rename, {site, QStringLiteral("现在的工地")}) &&
               dumpPostgresDatabase(config(), backupFile(weekdayBackupName()), &error) &&
               database.execute(rename, {QStringLiteral("现在的工地"), site});
    }

    // Everything in the data directory, temporary files included.
    QStringList dataDirectoryEntries() const
    {
        // Sorted by name, so two listings of the same directory compare equal.
        return QDir(dataDirectory())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }

    // The data directory's entries and the database: the SQLite file's bytes, or every row of
    // the PostgreSQL database.
    QPair<QStringList, QByteArray> state() const
    {
        // Depends on the backend: the SQLite file's raw bytes, or the text of every PostgreSQL
        // row.
        return {dataDirectoryEntries(),
                backend() == Backend::Sqlite ? bytesOf(databaseFile()) : ledgerContent(config())};
    }

private:
    QTemporaryDir m_directory;
    std::unique_ptr<testing::TestStore> m_server;
};

// Runs the operation, a restore from the weekday backup; true when it says it replaced the
// database.
bool replaceDatabase(Operation operation, const RunDirectory &run, QString *error)
{
    // Restores the weekday backup as operator "admin"; an initialisation also names the
    // administrator "admin".
    if (operation == Operation::Restore)
        return restoreDatabase(run.path(), run.weekdayBackupName(), QStringLiteral("admin"),
                               error) == RestoreOutcome::Restored;
    // Supplies the administrator's password only when the settings hold none.
    const auto givenPassword = [] {
        return QStringLiteral("给出的密码");
    };
    return initialiseDatabase(run.path(), givenPassword, QStringLiteral("admin"), error) ==
           InitialiseOutcome::Initialised;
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
        // A cache of 10 pages makes the 2000 rows of about 200 characters each overflow it, so
        // SQLite writes pages out during the transaction and the journal holds what it needs to
        // undo them.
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
        // The journal is copied while the transaction is still open; the scope's end then destroys
        // the transaction and the connection.
        if (!QFile::copy(journal, kept))
            return false;
    }
    // QFile::rename does not overwrite an existing file, so this succeeds only when the journal is
    // gone once the database is closed; the kept copy then lies beside the file under the
    // journal's name.
    return QFile::rename(kept, journal);
}

// Writes a row into the trail of the run directory's database, as a change there would.
bool writeTrailRow(const DatabaseConfig &config, const QString &site)
{
    Database database;
    if (!database.open(config))
        return false;
    // The operator is recorded with the audit event written below.
    database.setOperator(QStringLiteral("李四"));
    AuditEvent event;
    event.action = AuditAction::SiteAdded;
    event.table = siteTable().stored().name();
    event.site = site;
    QString error;
    Transaction transaction(database);
    // The event is written inside a transaction, and the row counts only if the commit succeeds.
    return recordAuditEvent(database, event, &error) && transaction.commit();
}

QList<AuditRecord> trailOf(const DatabaseConfig &config)
{
    Database database;
    QList<AuditRecord> records;
    QString error;
    // qFatal ends the run, since the trail tests cannot go on without the records.
    if (!database.open(config) || !auditTable().readAll(database, &records, &error))
        qFatal("cannot read the trail");
    return records;
}

} // namespace

class DatabaseLifecycleTest : public QObject {
    Q_OBJECT

private slots:
    void restoreReplacesTheDatabaseWithTheBackup_data();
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
    void replacementGoesOnWithTheReplacedTrail_data();
    void replacementGoesOnWithTheReplacedTrail();
    void failedReplacementKeepsTheOldDatabase_data();
    void failedReplacementKeepsTheOldDatabase();
};

void DatabaseLifecycleTest::restoreReplacesTheDatabaseWithTheBackup_data()
{
    testing::addBackendRows();
}

// The backup the program makes on close, restored after later changes, gives every row of the
// ledger as it was at the backup.
void DatabaseLifecycleTest::restoreReplacesTheDatabaseWithTheBackup()
{
    QFETCH(Backend, backend);
    RunDirectory run(backend);
    {
        Database database;
        QVERIFY(database.open(run.config()));
        // 20 lines go in before the backup, so it holds more than the empty template.
        QVERIFY(writeLines(database, 20));
    }
    QString written;
    QString error;
    QCOMPARE(backupDatabase(run.config(), backupDirectory(run.path()),
                            QDateTime(QDate(2026, 12, 14), QTime(11, 18, 34)), &written, &error),
             BackupOutcome::Written);
    // The content right after the backup is what the restore has to bring back; the backup's bytes
    // are kept to show below that the restore leaves the file alone.
    const QByteArray atBackup = ledgerContent(run.config());
    const QByteArray backup = bytesOf(written);
    {
        Database database;
        QVERIFY(database.open(run.config()));
        QVERIFY(writeLines(database, 5));
        // After the backup: 5 more lines, the lines with IDs below 5 deleted, and the site
        // renamed, so all three kinds of change must be undone.
        QVERIFY(database.execute(QStringLiteral("DELETE FROM \"采购出入库\" WHERE \"ID\" < 5")));
        QVERIFY(database.execute(
            QStringLiteral("UPDATE \"仓库添加名称\" SET \"仓库名称B\" = '改过的工地'")));
    }
    // Without this the final comparison would pass even if the changes had never been made.
    QVERIFY(ledgerContent(run.config()) != atBackup);
    const QStringList entries = run.dataDirectoryEntries();

    // Only the file name is given; restoreDatabase looks for it in the run directory's backup
    // directory.
    QCOMPARE(
        restoreDatabase(run.path(), QFileInfo(written).fileName(), QStringLiteral("admin"), &error),
        RestoreOutcome::Restored);
    QCOMPARE(ledgerContent(run.config()), atBackup);
    QCOMPARE(run.dataDirectoryEntries(), entries); // nothing left beside the database
    QCOMPARE(bytesOf(written), backup);
}

void DatabaseLifecycleTest::refusedRestoreChangesNothing_data()
{
    QTest::addColumn<Backend>("backend");
    // The path, relative to the run directory, where writeBackupContent places the content; empty
    // for rows that place nothing.
    QTest::addColumn<QString>("placedAt"); // under the run directory
    QTest::addColumn<BackupContent>("content");
    QTest::addColumn<QString>("name"); // "{run}" stands for the run directory
    QTest::addColumn<QString>("said"); // a part of the reason; empty: not checked

    const Backend sqlite = Backend::Sqlite;
    // An empty name must be refused before any file is looked for.
    QTest::newRow("no name") << sqlite << QString() << BackupContent::None << QString()
                             << QStringLiteral("没有选择");
    // The file exists in the run directory, but the name leaves the backup directory through "..",
    // so the restore refuses.
    QTest::newRow("parent directory") << sqlite << QStringLiteral("x.mdb") << BackupContent::Ledger
                                      << QStringLiteral("../x.mdb") << QString();
    // A backup in a subdirectory of the backup directory is refused too, although the file exists.
    QTest::newRow("subdirectory") << sqlite << QStringLiteral("数据库备份/旧/y.mdb")
                                  << BackupContent::Ledger << QStringLiteral("旧/y.mdb")
                                  << QString();
    // An absolute path to an existing ledger is refused; "{run}" is replaced by the run
    // directory's path in the test.
    QTest::newRow("absolute path") << sqlite << QStringLiteral("z.mdb") << BackupContent::Ledger
                                   << QStringLiteral("{run}/z.mdb") << QString();
    QTest::newRow("missing backup") << sqlite << QString() << BackupContent::None
                                    << QStringLiteral("2024年01月01日 00时00分00秒 - 星期一.mdb")
                                    << QStringLiteral("备份不存在");
    QTest::newRow("not a database")
        << sqlite << QStringLiteral("数据库备份/坏.mdb") << BackupContent::NotADatabase
        << QStringLiteral("坏.mdb") << QString();
    QTest::newRow("empty file") << sqlite << QStringLiteral("数据库备份/空.mdb")
                                << BackupContent::EmptyFile << QStringLiteral("空.mdb")
                                << QString();
    QTest::newRow("database without the ledger tables")
        << sqlite << QStringLiteral("数据库备份/别的.mdb") << BackupContent::OtherDatabase
        << QStringLiteral("别的.mdb") << QString();
    QTest::newRow("damaged ledger")
        << sqlite << QStringLiteral("数据库备份/损坏.mdb") << BackupContent::DamagedLedger
        << QStringLiteral("损坏.mdb") << QString();
    // A file ending in .dump under an SQLite store is refused, with a reason that mentions
    // PostgreSQL.
    QTest::newRow("a PostgreSQL dump")
        << sqlite << QStringLiteral("数据库备份/库.dump") << BackupContent::Ledger
        << QStringLiteral("库.dump") << QStringLiteral("PostgreSQL");

    // The PostgreSQL rows are added only when backends() lists PostgreSQL.
    for (const auto &[label, backend] : testing::backends()) {
        if (backend != Backend::PostgreSql)
            continue;
        QTest::newRow("postgresql: no name") << backend << QString() << BackupContent::None
                                             << QString() << QStringLiteral("没有选择");
        QTest::newRow("postgresql: a copy of an SQLite file")
            << backend << QStringLiteral("数据库备份/旧.mdb") << BackupContent::Ledger
            << QStringLiteral("旧.mdb") << QStringLiteral("SQLite");
        QTest::newRow("postgresql: not a dump")
            << backend << QStringLiteral("数据库备份/坏.dump") << BackupContent::NotADatabase
            << QStringLiteral("坏.dump") << QStringLiteral("读不了备份文件");
        QTest::newRow("postgresql: empty file")
            << backend << QStringLiteral("数据库备份/空.dump") << BackupContent::EmptyFile
            << QStringLiteral("空.dump") << QStringLiteral("读不了备份文件");
        QTest::newRow("postgresql: dump cut in its list of contents")
            << backend << QStringLiteral("数据库备份/半.dump")
            << BackupContent::DumpCutInItsContents << QStringLiteral("半.dump")
            << QStringLiteral("读不了备份文件");
        // pg_restore reads the list and begins; the server undoes what it did.
        QTest::newRow("postgresql: dump cut in its data")
            << backend << QStringLiteral("数据库备份/半.dump") << BackupContent::DumpCutInItsData
            << QStringLiteral("半.dump") << QStringLiteral("撤销");
        QTest::newRow("postgresql: dump of another database")
            << backend << QStringLiteral("数据库备份/别的.dump") << BackupContent::OtherDatabase
            << QStringLiteral("别的.dump") << QStringLiteral("没有表");
    }
}

void DatabaseLifecycleTest::refusedRestoreChangesNothing()
{
    QFETCH(Backend, backend);
    QFETCH(QString, placedAt);
    QFETCH(BackupContent, content);
    QFETCH(QString, name);
    QFETCH(QString, said);
    RunDirectory run(backend);
    // With no path, QDir::filePath gives the run directory itself; None writes nothing there.
    QVERIFY(writeBackupContent(QDir(run.path()).filePath(placedAt), content, run.config()));
    const auto before = run.state();

    QString error;
    // Turns "{run}/z.mdb" into an absolute path under this run directory.
    const QString backupName = name.replace(QStringLiteral("{run}"), run.path());
    QCOMPARE(restoreDatabase(run.path(), backupName, QStringLiteral("admin"), &error),
             RestoreOutcome::Failed);
    // Every refusal must say that the original database stays as it was.
    QVERIFY2(error.contains(QStringLiteral("原数据库保持不变")), qPrintable(error));
    // QString::contains of an empty string is true, so rows with an empty "said" check nothing
    // more here.
    QVERIFY2(error.contains(said), qPrintable(error));
    // Neither the data directory's entries nor the database's bytes or rows may change.
    QCOMPARE(run.state(), before);
}

void DatabaseLifecycleTest::listsTheBackupsByFileName()
{
    RunDirectory run;
    const QString other = QStringLiteral("2024年05月07日 09时00分00秒 - 星期二.mdb");
    const QString dump = QStringLiteral("2026年12月14日 11时18分34秒 - 星期一.dump");
    QVERIFY(writeLedger(run.backupFile(weekdayBackup), QStringLiteral("甲")));
    QVERIFY(writeLedger(run.backupFile(other), QStringLiteral("乙")));
    // Only five bytes, yet still listed: the listing goes by the file name and its ending, not by
    // content.
    QVERIFY(writeBytes(run.backupFile(dump), QByteArray("PGDMP")));
    // What an interrupted backup leaves, and what is no backup at all.
    QVERIFY(writeBytes(run.backupFile(QStringLiteral(".") + other + QStringLiteral(".part")),
                       QByteArray("half")));
    QVERIFY(writeBytes(run.backupFile(QStringLiteral(".") + dump + QStringLiteral(".part")),
                       QByteArray("half")));
    // A text file and a directory named like a backup must not be listed either.
    QVERIFY(writeBytes(run.backupFile(QStringLiteral("说明.txt")), QByteArray("text")));
    QVERIFY(QDir().mkpath(run.backupFile(QStringLiteral("目录.mdb"))));

    QStringList listed = listBackups(run.path());
    listed.sort();
    QStringList expected{weekdayBackup, other, dump};
    expected.sort();
    QCOMPARE(listed, expected);

    // Without a backup directory the listing is empty rather than an error.
    QVERIFY(QDir(backupDirectory(run.path())).removeRecursively());
    QCOMPARE(listBackups(run.path()), QStringList());
}

void DatabaseLifecycleTest::journalOfACrashedWriterDoesNotReachTheRestoredDatabase()
{
    RunDirectory run;
    QVERIFY(writeLedger(run.backupFile(weekdayBackup), QStringLiteral("备份时的工地")));
    // The journal beside the live file is left from a write to the database that is about to be
    // replaced; the test checks that SQLite does not play it back into the restored file.
    QVERIFY(leaveJournalOfInterruptedWrite(run.databaseFile()));

    QString error;
    QCOMPARE(restoreDatabase(run.path(), weekdayBackup, QStringLiteral("admin"), &error),
             RestoreOutcome::Restored);
    Database database;
    QVERIFY(database.open(DatabaseConfig::sqlite(run.databaseFile())));
    // The restored database must pass the store check and hold only the backup's site.
    QCOMPARE(checkStore(database).problems, QStringList());
    QCOMPARE(sitesOf(DatabaseConfig::sqlite(run.databaseFile())),
             QStringList{QStringLiteral("备份时的工地")});
}

void DatabaseLifecycleTest::initialiseLeavesOnlyTheAdministrator_data()
{
    // Stored as hashPassword gives it; an empty row writes nothing into the settings.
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
        // A second operator, which initialisation must remove.
        QVERIFY(database.execute(QStringLiteral(
            "INSERT INTO \"操作员\" (\"登录账号\", \"密码\") VALUES ('张三', '旧密码')")));
    }
    const QStringList before = run.dataDirectoryEntries();

    QString error;
    const auto givenPassword = [] {
        return QStringLiteral("给出的 密码");
    };
    QCOMPARE(initialiseDatabase(run.path(), givenPassword, QStringLiteral("admin"), &error),
             InitialiseOutcome::Initialised);
    // Initialisation must leave no extra file in the data directory.
    QCOMPARE(run.dataDirectoryEntries(), before);

    Database database;
    QVERIFY(database.open(DatabaseConfig::sqlite(run.databaseFile())));
    const StoreCheckReport report = checkStore(database);
    QCOMPARE(report.problems, QStringList());
    QList<QPair<QString, qint64>> onlyTheAdministrator;
    // Expected row counts in ledgerTables() order: 1 for the operator table, 0 for every other
    // table.
    for (const TableDefinition &table : ledgerTables())
        onlyTheAdministrator.append({table.name, table.name == QStringLiteral("操作员") ? 1 : 0});
    QCOMPARE(report.rowCounts, onlyTheAdministrator);
    QSqlQuery query(database.connection());
    QVERIFY(query.exec(QStringLiteral("SELECT \"登录账号\", \"密码\" FROM \"操作员\"")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("admin"));
    // With no stored password the given one is hashed and verified; otherwise the stored hash must
    // be copied unchanged.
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
    // A directory standing at the settings file's path makes the settings unreadable.
    if (!settingsReadable) // a directory stands where the file should be
        QVERIFY(QDir().mkpath(settingsPath));
    const auto before = run.state();
    bool asked = false;
    // Records whether initialiseDatabase asked for a password at all.
    const auto nothingGiven = [&asked] {
        asked = true;
        return QString();
    };

    QString error;
    QCOMPARE(initialiseDatabase(run.path(), nothingGiven, QStringLiteral("admin"), &error),
             InitialiseOutcome::Failed);

    // With unreadable settings the operation must fail before asking for a password.
    QCOMPARE(asked, settingsReadable);
    // The reason names the administrator when none was given, and the settings file's path when it
    // could not be read.
    QVERIFY(error.contains(settingsReadable ? QStringLiteral("管理员") : settingsPath));
    QVERIFY(error.contains(QStringLiteral("原数据库保持不变")));
    QCOMPARE(run.state(), before);
}

// Another program with the database open would write into the replaced file.
void DatabaseLifecycleTest::replacementIsRefusedWhileTheDatabaseIsOpen_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<Backend>("backend");
    // Initialisation is tested open only on SQLite; a restore is tested on each backend the tests
    // can use.
    QTest::newRow("restore") << Operation::Restore << Backend::Sqlite;
    QTest::newRow("initialise") << Operation::Initialise << Backend::Sqlite;
    for (const auto &[label, backend] : testing::backends()) {
        if (backend == Backend::PostgreSql)
            QTest::newRow("restore, postgresql") << Operation::Restore << backend;
    }
}

// Another program with the database open would write into the replaced file, or on PostgreSQL
// have its tables pulled away from under it; the refusal names who is connected.
void DatabaseLifecycleTest::replacementIsRefusedWhileTheDatabaseIsOpen()
{
    QFETCH(Operation, operation);
    QFETCH(Backend, backend);
    RunDirectory run(backend);
    QVERIFY(run.writeWeekdayBackup(QStringLiteral("备份时的工地")));
    // A second connection kept open through the first attempt; releasing it later lets the same
    // operation go through.
    auto running = std::make_unique<Database>();
    QVERIFY(running->open(run.config()));
    const auto before = run.state();

    QString error;
    QVERIFY(!replaceDatabase(operation, run, &error));
    if (backend == Backend::Sqlite) {
        QVERIFY2(error.contains(QStringLiteral("正被其他程序使用")), qPrintable(error));
    } else {
        // On PostgreSQL the refusal counts the other connections, here 1, and names the open one
        // as "cxycg@" followed by this machine's host name.
        QVERIFY2(error.contains(QStringLiteral("另有 1 个连接")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("cxycg@") + QSysInfo::machineHostName()),
                 qPrintable(error));
    }
    // The refused attempt must leave the directory and the database as they were.
    QCOMPARE(run.state(), before);

    running.reset();
    // The same operation now succeeds, and a restore brings back the backup's site.
    QVERIFY2(replaceDatabase(operation, run, &error), qPrintable(error));
    if (operation == Operation::Restore)
        QCOMPARE(sitesOf(run.config()), QStringList{QStringLiteral("备份时的工地")});
}

void DatabaseLifecycleTest::replacementGoesOnWithTheReplacedTrail_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<Operation>("operation");
    // A restore row for each available backend; initialisation only on SQLite.
    for (const auto &[label, backend] : testing::backends())
        QTest::newRow(label + " restore") << backend << Operation::Restore;
    QTest::newRow("sqlite initialise") << Backend::Sqlite << Operation::Initialise;
}

// A restore or an initialisation puts the ledger back, not its history: the new database goes
// on with the whole trail of the one it replaced (the rows after the backup too, none of the
// backup's own), and a row that says who replaced it and from which backup.
void DatabaseLifecycleTest::replacementGoesOnWithTheReplacedTrail()
{
    QFETCH(Backend, backend);
    QFETCH(Operation, operation);
    RunDirectory run(backend);
    // One trail row before the backup and one after it; the backup itself holds only the first.
    QVERIFY(writeTrailRow(run.config(), QStringLiteral("备份前")));
    QVERIFY(run.writeWeekdayBackup(QStringLiteral("备份里的工地")));
    QVERIFY(writeTrailRow(run.config(), QStringLiteral("备份后")));
    const QList<AuditRecord> before = trailOf(run.config());
    // The first two records must come through in the new database with the same id, site and time.
    QCOMPARE(before.size(), 2);

    QString error;
    const auto givenPassword = [] {
        return QStringLiteral("给出的密码");
    };
    if (operation == Operation::Restore) {
        QCOMPARE(
            restoreDatabase(run.path(), run.weekdayBackupName(), QStringLiteral("张三"), &error),
            RestoreOutcome::Restored);
        QCOMPARE(sitesOf(run.config()), QStringList{QStringLiteral("备份里的工地")});
    } else {
        QCOMPARE(initialiseDatabase(run.path(), givenPassword, QStringLiteral("张三"), &error),
                 InitialiseOutcome::Initialised);
        QCOMPARE(sitesOf(run.config()), QStringList());
    }

    const QList<AuditRecord> after = trailOf(run.config());
    QCOMPARE(after.size(), 3);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(after.at(i).id, before.at(i).id);
        QCOMPARE(after.at(i).site, before.at(i).site);
        QCOMPARE(after.at(i).time, before.at(i).time);
    }
    const AuditRecord &replacement = after.last();
    // The replacement's own record follows after the carried-over ones, with a higher id.
    QVERIFY(replacement.id > before.last().id);
    QCOMPARE(replacement.operatorAccount, QStringLiteral("张三"));
    if (operation == Operation::Restore) {
        QCOMPARE(replacement.action, QStringLiteral("还原"));
        // A restore records one field, 备份, whose last part is the name of the backup restored.
        QCOMPARE(auditFieldsFromText(replacement.changes),
                 AuditFields({{QStringLiteral("备份"), {}, run.weekdayBackupName()}}));
    } else {
        QCOMPARE(replacement.action, QStringLiteral("初始化"));
        QVERIFY(replacement.changes.isEmpty());
    }
    // The trail carried over keeps its guard.
    Database database;
    QVERIFY(database.open(run.config()));
    // The carried-over audit table still refuses deletes.
    QVERIFY(!database.execute(QStringLiteral("DELETE FROM \"审计记录\"")));
}

void DatabaseLifecycleTest::failedReplacementKeepsTheOldDatabase_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<bool>("sharedServer"); // else the database's name cannot be replaced
    // Both operations are tried under both failures.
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
    // The settings now choose PostgreSQL, with no host or user written, on a run directory laid
    // out for SQLite; the operation must refuse and say PostgreSQL.
    if (sharedServer) {
        SettingsFile settingsFile = SettingsFile::inRunDirectory(run.path());
        QVERIFY(settings::write(settingsFile, settings::databaseBackend(),
                                QStringLiteral("PostgreSQL")));
    } else {
        // rename(2) cannot put a file in the place of a directory.
        QVERIFY(QFile::remove(run.databaseFile()));
        QVERIFY(QDir().mkpath(run.databaseFile() + QStringLiteral("/内容")));
    }
    // Taken after the setup, so the comparison below covers only what the failed operation might
    // have changed.
    const auto before = run.state();

    QString error;
    QVERIFY(!replaceDatabase(operation, run, &error));
    QVERIFY(error.contains(QStringLiteral("原数据库保持不变")));
    QVERIFY(error.contains(sharedServer ? QStringLiteral("PostgreSQL")
                                        : QStringLiteral("无法替换数据库文件")));
    // The failed operation must leave the directory and the database as they were before it ran.
    QCOMPARE(run.state(), before);
}

QTEST_GUILESS_MAIN(DatabaseLifecycleTest)
#include "tst_database_lifecycle.moc"
