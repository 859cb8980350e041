/*
 * Settles a store's schema version when the ledger is opened. bringSchemaUpToDate reads the
 * version and returns at once when it is current, newer or unreadable. Otherwise it opens a
 * transaction, runs the dialect's upgrade lock and reads the version again. It then backs the
 * store up, runs every later step, records the latest version and commits. refusedAsNewer and
 * failure fill in the outcome and message of a result that already carries the versions.
 */
#include "data/schema_upgrade.h"

#include "data/database.h"
#include "data/database_backup.h"
#include "data/schema_versions.h"

#include <QDir>
#include <QFileInfo>

namespace cxycg {
namespace {

QString newerText(int version)
{
    return QStringLiteral("数据库的版本（第 %1 版）比本程序（第 %2 版）新，请使用更新的程序打开。")
        .arg(version)
        .arg(latestSchemaVersion());
}

// A copy of the store as it is, named after its version: for SQLite beside its file, for
// PostgreSQL a dump in the dump directory.
bool backUpBeforeUpgrade(const Database &database, const QString &dumpDirectory, int version,
                         QString *path, QString *error)
{
    const DatabaseConfig &config = database.config();
    // For version 3 the suffix is ".v3-备份", appended to the file name or to the dump name.
    const QString suffix = QStringLiteral(".v%1-备份").arg(version);
    if (config.backend == Backend::Sqlite) {
        *path = config.sqliteFile + suffix;
        // What a copy killed halfway left beside the file would otherwise stay there for good.
        removeStalePartialCopies(QFileInfo(config.sqliteFile).absolutePath());
        return copyDatabaseFile(config.sqliteFile, *path, error);
    }
    if (!QFileInfo(dumpDirectory).isDir()) {
        *error = QStringLiteral("备份目录不存在：%1").arg(dumpDirectory);
        return false;
    }
    QString name = config.databaseName;
    // Slashes are replaced so that a database name such as "a/b" stays one file name inside the
    // dump directory, "a_b".
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    *path = QDir(dumpDirectory).filePath(name + suffix + QStringLiteral(".dump"));
    removeStalePartialCopies(dumpDirectory);
    return dumpPostgresDatabase(config, *path, error);
}

// Runs the steps after the store's version and records the latest, all within the upgrade's
// one transaction; today's num() once, when any step changed it.
bool runStepsAfter(Database &database, int version)
{
    bool numChanged = false;
    // Each step's statements run in order, and the first one that fails stops the upgrade. The
    // transaction is then left uncommitted.
    for (const SchemaStep &step : schemaStepsAfter(version, database.dialect())) {
        for (const QString &statement : step.statements) {
            if (!database.execute(statement))
                return false;
        }
        numChanged = numChanged || step.changesNum;
    }
    // The num() statements run once after all the steps. Upgrading from version 3 passes steps 4,
    // 8 and 9, which all change it, but num() is still recreated only once.
    if (numChanged) {
        for (const QString &statement : database.dialect().numFunctionStatements()) {
            if (!database.execute(statement))
                return false;
        }
    }
    // The latest version is recorded even when no step ran, as the step that records it.
    return recordSchemaVersion(database, latestSchemaVersion());
}

SchemaUpgrade refusedAsNewer(SchemaUpgrade result)
{
    result.outcome = SchemaUpgrade::Outcome::Newer;
    result.message = newerText(result.from);
    return result;
}

SchemaUpgrade failure(SchemaUpgrade result, const QString &message)
{
    result.outcome = SchemaUpgrade::Outcome::Failed;
    result.message = message;
    return result;
}

} // namespace

QString newerSchemaRefusal(Database &database)
{
    int version = 0;
    // A version that cannot be read, or one no newer than this program's, gives no refusal.
    if (!readSchemaVersion(database, &version) || version <= latestSchemaVersion())
        return {};
    return newerText(version);
}

SchemaUpgrade bringSchemaUpToDate(Database &database, const QString &dumpDirectory)
{
    SchemaUpgrade result;
    const int latest = latestSchemaVersion();
    int version = 0;
    if (!readSchemaVersion(database, &version))
        return failure(result,
                       QStringLiteral("无法读取数据库的版本：%1").arg(database.lastError()));
    // Setting from and to here gives a current store's result both versions without an upgrade.
    result.from = result.to = version;
    if (version == latest)
        return result;
    if (version > latest)
        return refusedAsNewer(result);
    // The transaction is opened before the lock so that the lock lasts until commit or rollback.
    Transaction transaction(database);
    const QString lock = database.dialect().schemaUpgradeLockStatement();
    // The version read before the lock may already be stale, so it is read again while the lock is
    // held.
    if (!transaction.isActive() || (!lock.isEmpty() && !database.execute(lock)) ||
        !readSchemaVersion(database, &version)) {
        return failure(result, QStringLiteral("无法开始升级数据库：%1").arg(database.lastError()));
    }
    // Another workstation may have upgraded the store while this one waited for the lock.
    result.from = result.to = version;
    if (version >= latest) {
        // Nothing is left to do, so rolling back releases the lock without changing anything.
        transaction.rollback();
        return version == latest ? result : refusedAsNewer(result);
    }
    QString error;
    if (!backUpBeforeUpgrade(database, dumpDirectory, version, &result.backupPath, &error)) {
        // The path is cleared so that a failed backup's result names no file.
        result.backupPath.clear();
        return failure(result,
                       QStringLiteral("数据库需要从第 %1 版升级到第 %2 版，但升级前无法备份，"
                                      "没有升级：%3")
                           .arg(version)
                           .arg(latest)
                           .arg(error));
    }
    // A failed commit is reported the same way as a failed step: the store keeps its old version.
    if (!runStepsAfter(database, version) || !transaction.commit()) {
        return failure(result, QStringLiteral("数据库从第 %1 版升级到第 %2 版失败，仍是第 %1 "
                                              "版：%3")
                                   .arg(version)
                                   .arg(latest)
                                   .arg(database.lastError()));
    }
    result.outcome = SchemaUpgrade::Outcome::Upgraded;
    result.to = latest;
    result.message = QStringLiteral("数据库已从第 %1 版升级到第 %2 版，升级前的数据库已备份为 %3")
                         .arg(version)
                         .arg(latest)
                         .arg(QDir::toNativeSeparators(result.backupPath));
    return result;
}

} // namespace cxycg
