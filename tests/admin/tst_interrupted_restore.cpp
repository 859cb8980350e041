#include "admin/demo_data.h"
#include "data/database.h"
#include "data/database_backup.h"
#include "data/database_lifecycle.h"
#include "data/store_check.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace cxycg;

namespace {

using RowCounts = QList<QPair<QString, qint64>>;

const QString backupName = QStringLiteral("2024年05月06日 14时03分09秒 - 星期一.mdb");

bool writeDemoLedger(const QString &file, int lines, quint64 seed)
{
    DemoOptions options;
    options.lines = lines;
    options.seed = seed;
    Database database;
    QString error;
    return database.open(DatabaseConfig::sqlite(file), true) &&
           database.createTemplate(QString()) && generateDemoData(database, options, &error);
}

// The row counts of a database that passes the check; empty when it does not.
RowCounts soundContent(const QString &file)
{
    Database database;
    if (!database.open(DatabaseConfig::sqlite(file)))
        return {};
    const StoreCheckReport report = checkStore(database);
    return report.isSound() ? report.rowCounts : RowCounts();
}

} // namespace

// A restore killed at any moment leaves the database it replaces or the complete new one; a
// backup killed at any moment leaves the database as it was and no half backup.
class InterruptedRestoreTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void killedRestoreLeavesTheOldOrTheNewDatabase_data();
    void killedRestoreLeavesTheOldOrTheNewDatabase();
    void killedBackupLeavesTheDatabaseAndNoHalfBackup_data();
    void killedBackupLeavesTheDatabaseAndNoHalfBackup();

private:
    QString databaseFile() const { return databaseFilePath(m_run.path()); }

    QTemporaryDir m_run;
    QString m_oldDatabase; // each case starts from a copy of it
    RowCounts m_oldContent;
    RowCounts m_newContent;
};

void InterruptedRestoreTest::initTestCase()
{
    QVERIFY(QDir().mkpath(QFileInfo(databaseFile()).absolutePath()));
    QVERIFY(QDir().mkpath(backupDirectory(m_run.path())));
    m_oldDatabase = m_run.filePath(QStringLiteral("old.mdb"));
    QVERIFY(writeDemoLedger(m_oldDatabase, 500, 1));
    // Large enough that the copy and its check take a while.
    const QString backup = QDir(backupDirectory(m_run.path())).filePath(backupName);
    QVERIFY(writeDemoLedger(backup, 200000, 2));
    m_oldContent = soundContent(m_oldDatabase);
    m_newContent = soundContent(backup);
    QVERIFY(!m_oldContent.isEmpty());
    QVERIFY(!m_newContent.isEmpty());
    QVERIFY(m_oldContent != m_newContent);
}

void InterruptedRestoreTest::killedRestoreLeavesTheOldOrTheNewDatabase_data()
{
    QTest::addColumn<int>("killAfterMilliseconds");
    for (int milliseconds : {1, 5, 20, 80, 250, 500, 800})
        QTest::addRow("killed after %d ms", milliseconds) << milliseconds;
}

void InterruptedRestoreTest::killedRestoreLeavesTheOldOrTheNewDatabase()
{
    QFETCH(int, killAfterMilliseconds);
    QFile::remove(databaseFile());
    QVERIFY(QFile::copy(m_oldDatabase, databaseFile()));

    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        QString error;
        _exit(restoreDatabase(m_run.path(), backupName, QStringLiteral("admin"), &error) ==
                      RestoreOutcome::Restored
                  ? 0
                  : 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMilliseconds));
    kill(child, SIGKILL);
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);

    const RowCounts content = soundContent(databaseFile());
    QVERIFY2(content == m_oldContent || content == m_newContent,
             "the database is neither the old one nor the backup");

    // What the killed restore left behind does not stand in the way of the next replacement,
    // which leaves nothing of it.
    QString error;
    const auto givenPassword = [] {
        return QStringLiteral("新的管理员密码");
    };
    QCOMPARE(initialiseDatabase(m_run.path(), givenPassword, QStringLiteral("admin"), &error),
             InitialiseOutcome::Initialised);
    QCOMPARE(QFileInfo(databaseFile()).dir().entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{QStringLiteral("cxycg.mdb"), QStringLiteral("cxycg.mdb.lock")}));
}

void InterruptedRestoreTest::killedBackupLeavesTheDatabaseAndNoHalfBackup_data()
{
    killedRestoreLeavesTheOldOrTheNewDatabase_data();
}

void InterruptedRestoreTest::killedBackupLeavesTheDatabaseAndNoHalfBackup()
{
    QFETCH(int, killAfterMilliseconds);
    QFile::remove(databaseFile());
    QVERIFY(QFile::copy(QDir(backupDirectory(m_run.path())).filePath(backupName), databaseFile()));
    QTemporaryDir backups;

    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        QString written;
        QString error;
        _exit(backupDatabase(DatabaseConfig::sqlite(databaseFile()), backups.path(),
                             QDateTime::currentDateTime(), &written,
                             &error) == BackupOutcome::Written
                  ? 0
                  : 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMilliseconds));
    kill(child, SIGKILL);
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);

    // The database is untouched, and a backup under a backup's name is always complete.
    QCOMPARE(soundContent(databaseFile()), m_newContent);
    for (const QString &name :
         QDir(backups.path()).entryList({QStringLiteral("*.mdb")}, QDir::Files))
        QCOMPARE(soundContent(QDir(backups.path()).filePath(name)), m_newContent);

    // The next backup takes away what the killed one left; only whole backups remain.
    QString written;
    QString error;
    QCOMPARE(backupDatabase(DatabaseConfig::sqlite(databaseFile()), backups.path(),
                            QDateTime::currentDateTime().addDays(1), &written, &error),
             BackupOutcome::Written);
    for (const QString &name : QDir(backups.path()).entryList(QDir::Files | QDir::Hidden))
        QVERIFY2(!name.startsWith(u'.'), qPrintable(name));
}

QTEST_GUILESS_MAIN(InterruptedRestoreTest)
#include "tst_interrupted_restore.moc"
