#include "data/database_lifecycle.h"

#include "data/audit_trail.h"
#include "data/database.h"
#include "data/database_backup.h"
#include "data/password.h"
#include "data/postgres_client.h"
#include "data/settings_catalogue.h"
#include "data/settings_file.h"
#include "data/store_check.h"
#include "data/store_use_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sqlite3.h>

namespace cxycg {
namespace {

// Builds a complete database in the file; false with the reason when it cannot.
using BuildDatabase = std::function<bool(const QString &file, QString *error)>;

QString rollbackJournalOf(const QString &databaseFile)
{
    return databaseFile + QStringLiteral("-journal");
}

QString writeAheadLogOf(const QString &databaseFile)
{
    return databaseFile + QStringLiteral("-wal");
}

// The new database is built under a hidden name in the database's own directory: the rename that
// puts it in place must stay within one file system to replace the old file in one step.
QString replacementFile(const QString &databaseFile)
{
    const QFileInfo info(databaseFile);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".new");
}

// Removes the replacement with everything made beside it under a name built from its own: its
// journal, and the temporary file of the copy that fills it, also when a replacement that was
// killed halfway left them.
void removeReplacementFiles(const QString &replacement)
{
    const QFileInfo info(replacement);
    QDir directory = info.dir();
    const QStringList names = directory.entryList(
        {QLatin1Char('*') + info.fileName() + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QString &name : names)
        directory.remove(name);
}

// Holds SQLite's exclusive lock on the database being replaced until the replacement is in place.
//
// A writer that crashed leaves its journal beside the database, and SQLite plays a journal back
// into whatever file carries the database's name when it next opens it: left there, it would
// corrupt the replacement. Taking the lock plays such a journal back into the file it belongs to
// first. Holding it also means no other process is halfway through a write when the file goes.
class ExclusiveHold {
public:
    ExclusiveHold() = default;
    ~ExclusiveHold() { sqlite3_close_v2(m_handle); }
    ExclusiveHold(const ExclusiveHold &) = delete;
    ExclusiveHold &operator=(const ExclusiveHold &) = delete;

    bool take(const QString &databaseFile, QString *error);

private:
    int lock(const QString &databaseFile);

    sqlite3 *m_handle = nullptr;
};

int ExclusiveHold::lock(const QString &databaseFile)
{
    const QByteArray name = QFile::encodeName(databaseFile);
    const int opened = sqlite3_open_v2(name.constData(), &m_handle, SQLITE_OPEN_READWRITE, nullptr);
    if (opened != SQLITE_OK)
        return opened;
    sqlite3_busy_timeout(m_handle, 10000);
    // The ledger never uses a write-ahead log, but a file someone switched to one gets its log
    // folded back in, so that the log cannot outlive the file either.
    return sqlite3_exec(m_handle, "PRAGMA journal_mode = DELETE; BEGIN EXCLUSIVE", nullptr, nullptr,
                        nullptr);
}

bool ExclusiveHold::take(const QString &databaseFile, QString *error)
{
    const int locked = lock(databaseFile);
    if (locked == SQLITE_OK && !QFileInfo::exists(writeAheadLogOf(databaseFile)))
        return true;
    if (locked == SQLITE_OK || locked == SQLITE_BUSY) {
        *error = QStringLiteral("数据库正被其他程序使用：%1").arg(databaseFile);
        return false;
    }
    // No database there, or a file SQLite cannot read as one: what it left beside it cannot
    // bring it back and must not reach the replacement.
    QFile::remove(rollbackJournalOf(databaseFile));
    QFile::remove(writeAheadLogOf(databaseFile));
    return true;
}

// rename(2) replaces the old file in one step: until it returns, the old database is whole.
bool putInPlace(const QString &replacement, const QString &databaseFile, QString *error)
{
    ExclusiveHold hold;
    if (!hold.take(databaseFile, error))
        return false;
    if (std::rename(QFile::encodeName(replacement).constData(),
                    QFile::encodeName(databaseFile).constData()) != 0) {
        *error = QStringLiteral("无法替换数据库文件 %1：%2")
                     .arg(databaseFile, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

// Builds the new database beside the old one and puts it in place. On failure the old database
// is as it was and nothing of the new one is left. No program may have the database open
// meanwhile: the replacement holds its use lock alone from start to end.
bool replaceDatabase(const QString &databaseFile, const BuildDatabase &build, QString *error)
{
    const QString directory = QFileInfo(databaseFile).absolutePath();
    if (!QFileInfo(directory).isDir()) {
        *error = QStringLiteral("数据目录不存在：%1").arg(directory);
        return false;
    }
    StoreUseLock alone;
    if (!alone.take(databaseFile, StoreUseLock::Kind::Exclusive, error))
        return false;
    const QString replacement = replacementFile(databaseFile);
    removeReplacementFiles(replacement);
    const bool replaced = build(replacement, error) && putInPlace(replacement, databaseFile, error);
    // What checking the replacement left beside it goes too, when it succeeded as well.
    removeReplacementFiles(replacement);
    return replaced;
}

bool readStoreConfig(const QString &runDirectory, DatabaseConfig *config, QString *error)
{
    *config = DatabaseConfig::forRunDirectory(runDirectory);
    *error = config->problem;
    return error->isEmpty();
}

// Only the embedded store is a file of this installation that may be replaced.
bool isEmbeddedStore(const QString &runDirectory, QString *error)
{
    DatabaseConfig config;
    if (!readStoreConfig(runDirectory, &config, error))
        return false;
    if (config.backend == Backend::Sqlite)
        return true;
    *error = QStringLiteral("共享的 PostgreSQL 数据库不在本机初始化：请在服务器上新建空数据库，"
                            "再用 cxycg-admin init 建立其中的表");
    return false;
}

// A copy of the SQLite file cannot be restored into PostgreSQL, nor a dump into SQLite.
bool isBackupOfThisStore(const DatabaseConfig &config, const QString &backupName, QString *error)
{
    if (backupName.endsWith(backupSuffix(config.backend)))
        return true;
    *error = config.backend == Backend::Sqlite
                 ? QStringLiteral("“%1”是共享的 PostgreSQL 数据库的备份，不能恢复到本机的 SQLite "
                                  "数据库文件")
                       .arg(backupName)
                 : QStringLiteral("“%1”是本机 SQLite 数据库文件的备份，不能恢复到共享的 "
                                  "PostgreSQL 数据库")
                       .arg(backupName);
    return false;
}

// Only a name the backup list offers chooses a backup, so a name from outside never reaches a
// file elsewhere.
bool findBackup(const QString &runDirectory, const QString &backupName, QString *backup,
                QString *error)
{
    if (backupName.isEmpty()) {
        *error = QStringLiteral("没有选择要恢复的备份");
        return false;
    }
    if (backupName.contains(QLatin1Char('/')) || backupName.contains(QLatin1Char('\\')) ||
        backupName.contains(QLatin1String(".."))) {
        *error = QStringLiteral("“%1”不是备份目录中的文件名").arg(backupName);
        return false;
    }
    if (!listBackups(runDirectory).contains(backupName)) {
        *error = QStringLiteral("备份不存在：%1").arg(backupName);
        return false;
    }
    *backup = QDir(backupDirectory(runDirectory)).filePath(backupName);
    return true;
}

bool copyBackup(const QString &backup, const QString &file, QString *error)
{
    QString reason;
    if (copyDatabaseFile(backup, file, &reason))
        return true;
    *error = QStringLiteral("无法复制备份：%1").arg(reason);
    return false;
}

// A broken backup must not take the place of a database that works.
bool isSoundLedger(const QString &file, QString *error)
{
    Database database;
    if (!database.open(DatabaseConfig::sqlite(file))) {
        *error = QStringLiteral("备份不是可读的数据库：%1").arg(database.lastError());
        return false;
    }
    const StoreCheckReport report = checkStore(database);
    if (report.isSound())
        return true;
    *error = QStringLiteral("备份不是完好的账本数据库：%1")
                 .arg(report.problems.join(QStringLiteral("；")));
    return false;
}

// The stored form of the new database's administrator password: the installation's initial
// password from the settings file, or, where it holds none, the password the caller asks for.
// Never none: a database without it would leave the password to whoever starts the program next.
bool newAdminPassword(const QString &runDirectory, const AskAdminPassword &ask, QString *stored,
                      QString *error)
{
    const SettingsFile settingsFile = SettingsFile::inRunDirectory(runDirectory);
    *error = settingsFile.readProblem();
    if (!error->isEmpty())
        return false;
    *stored = settings::read(settingsFile, settings::initialAdminPassword());
    if (!stored->isEmpty())
        return true;
    const QString typed = ask ? ask() : QString();
    if (typed.isEmpty()) {
        *error = QStringLiteral("设置文件中没有管理员的初始密码，也没有给出新数据库的管理员密码");
        return false;
    }
    *stored = hashPassword(typed);
    if (stored->isEmpty()) {
        *error = QStringLiteral("无法生成密码的存储形式");
        return false;
    }
    return true;
}

bool writeTemplate(const QString &file, const QString &adminPassword, QString *error)
{
    Database database;
    if (database.open(DatabaseConfig::sqlite(file), true) &&
        database.createTemplate(adminPassword)) {
        return true;
    }
    *error = QStringLiteral("无法建立新数据库：%1").arg(database.lastError());
    return false;
}

// The replaced database's trail, attached as "replaced", when it has one SQLite can read, as the
// replacement's own; a
// trail that cannot be read (a damaged file, which is what a restore is for) is noted in the
// event instead of stopping the replacement.
void takeOverReplacedTrail(Database &replacement, AuditEvent *event)
{
    const QString schema = QStringLiteral("replaced");
    QString problem;
    const QVariant tables = replacement.scalar(
        QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE type = 'table' AND name = ?")
            .arg(SqlDialect::quoted(schema)),
        {auditTable().stored().name()});
    if (!tables.isValid())
        problem = replacement.lastError();
    else if (tables.toInt() == 0)
        return; // a ledger made before there was a trail
    if (problem.isEmpty()) {
        Transaction takeOver(replacement);
        if (takeOverAuditTrail(replacement, schema, &problem) && takeOver.commit())
            return;
        if (problem.isEmpty())
            problem = replacement.lastError();
    }
    event->fields.append(
        {QStringLiteral("原审计记录"), {}, QStringLiteral("无法读取：") + problem});
}

// Carries the trail of the database being replaced into the replacement, a complete SQLite file
// not yet in place, and writes the event there, in one transaction: the replacement takes the
// old database's place with its whole history and the row that says how it came.
bool carryTrail(const QString &replacement, const QString &replacedFile, AuditEvent event,
                QString *error)
{
    Database database;
    bool attached = false;
    const bool carried = [&] {
        if (!database.open(DatabaseConfig::sqlite(replacement)))
            return false;
        attached =
            QFileInfo::exists(replacedFile) &&
            database.execute(QStringLiteral("ATTACH DATABASE ? AS replaced"), {replacedFile});
        Transaction transaction(database);
        if (!ensureAuditTrail(database, error))
            return false;
        if (attached)
            takeOverReplacedTrail(database, &event);
        return recordAuditEvent(database, event, error) && transaction.commit();
    }();
    if (attached)
        database.execute(QStringLiteral("DETACH DATABASE replaced"));
    if (!carried && error->isEmpty())
        *error = database.lastError();
    if (!carried)
        *error = QStringLiteral("无法写入审计记录：%1").arg(*error);
    return carried;
}

// The row a restore leaves in the trail of the restored database.
AuditEvent restoreEvent(const QString &backupName, const QString &operatorAccount)
{
    AuditEvent event;
    event.action = AuditAction::Restore;
    event.operatorAccount = operatorAccount;
    event.fields = {{QStringLiteral("备份"), {}, backupName}};
    return event;
}

// A restored PostgreSQL database kept its own trail (the restore leaves it out); the restore's row
// goes on the end of it once the server has committed the restore.
bool recordPostgresRestore(const DatabaseConfig &config, const AuditEvent &event, QString *error)
{
    Database database;
    if (database.open(config)) {
        Transaction transaction(database);
        if (ensureAuditTrail(database, error) && recordAuditEvent(database, event, error) &&
            transaction.commit())
            return true;
    }
    *error = QStringLiteral("备份已恢复，但无法写入审计记录：%1")
                 .arg(error->isEmpty() ? database.lastError() : *error);
    return false;
}

void sayTheOldDatabaseIsKept(QString *error)
{
    *error += QStringLiteral("；原数据库保持不变");
}

} // namespace

QStringList listBackups(const QString &runDirectory)
{
    // Without QDir::Hidden the hidden temporary name of a backup being written is left out.
    return QDir(backupDirectory(runDirectory))
        .entryList({QLatin1Char('*') + backupSuffix(Backend::Sqlite),
                    QLatin1Char('*') + backupSuffix(Backend::PostgreSql)},
                   QDir::Files, QDir::Unsorted);
}

RestoreOutcome restoreDatabase(const QString &runDirectory, const QString &backupName,
                               const QString &operatorAccount, QString *error)
{
    DatabaseConfig config;
    QString backup;
    const AuditEvent event = restoreEvent(backupName, operatorAccount);
    const auto copyOfBackup = [&](const QString &file, QString *why) {
        return copyBackup(backup, file, why) && isSoundLedger(file, why) &&
               carryTrail(file, config.sqliteFile, event, why);
    };
    const auto restored = [&] {
        if (config.backend == Backend::Sqlite)
            return replaceDatabase(config.sqliteFile, copyOfBackup, error);
        return restorePostgresDatabase(config, backup, error);
    };
    if (readStoreConfig(runDirectory, &config, error) &&
        findBackup(runDirectory, backupName, &backup, error) &&
        isBackupOfThisStore(config, backupName, error) && restored()) {
        // The restore itself stands: what the trail could not take is said, not undone.
        if (config.backend == Backend::PostgreSql && !recordPostgresRestore(config, event, error))
            return RestoreOutcome::RestoredWithoutTrail;
        return RestoreOutcome::Restored;
    }
    sayTheOldDatabaseIsKept(error);
    return RestoreOutcome::Failed;
}

InitialiseOutcome initialiseDatabase(const QString &runDirectory, const AskAdminPassword &ask,
                                     const QString &operatorAccount, QString *error)
{
    QString adminPassword;
    const QString databaseFile = databaseFilePath(runDirectory);
    AuditEvent event;
    event.action = AuditAction::Initialise;
    event.operatorAccount = operatorAccount;
    const auto newDatabase = [&](const QString &file, QString *why) {
        return writeTemplate(file, adminPassword, why) &&
               carryTrail(file, databaseFile, event, why);
    };
    if (isEmbeddedStore(runDirectory, error) &&
        newAdminPassword(runDirectory, ask, &adminPassword, error) &&
        replaceDatabase(databaseFile, newDatabase, error)) {
        return InitialiseOutcome::Initialised;
    }
    sayTheOldDatabaseIsKept(error);
    return InitialiseOutcome::Failed;
}

} // namespace cxycg
