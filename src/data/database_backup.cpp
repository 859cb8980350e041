/*
 * Writes a backup of the ledger's store into a directory, named by the moment it was made. An
 * SQLite file is copied page by page with SQLite's online backup and kept only if a quick check
 * finds the copy sound. A PostgreSQL store is dumped with pg_dump in its custom format. Either way
 * the copy is written under a hidden name carrying this host and process, then renamed to its
 * final name, so a half-written copy never bears that name. backupDatabase first clears partial
 * copies left by dead processes of this host, then picks the path by backend.
 */
#include "data/database_backup.h"

#include "data/database.h"
#include "data/postgres_client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sqlite3.h>
#include <unistd.h>

namespace cxycg {
namespace {

QString weekdayName(int dayOfWeek)
{
    // QDate counts Monday as 1 and Sunday as 7.
    static const char16_t *const names[] = {u"星期一", u"星期二", u"星期三", u"星期四",
                                            u"星期五", u"星期六", u"星期日"};
    // Maps 1..7 onto the table's 0..6, so Sunday's 7 gives index 6, 星期日.
    return QString::fromUtf16(names[(dayOfWeek - 1) % 7]);
}

QString twoDigits(int value)
{
    // Pads to at least two digits: 7 gives "07"; a wider value such as 123 is kept whole, not cut.
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Closes the handle whatever happened; sqlite3_open_v2 hands one out even when it fails.
struct SqliteHandle {
    sqlite3 *handle = nullptr;
    // Runs even when open was never reached; closing a null handle does nothing in SQLite.
    ~SqliteHandle() { sqlite3_close_v2(handle); }
};

// The online backup copies pages as they are, damaged ones too: a copy only counts once SQLite's
// quick check finds every page of it sound.
bool isWholeCopy(sqlite3 *copy, QString *error)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(copy, "PRAGMA quick_check", -1, &statement, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(copy));
        return false;
    }
    QStringList problems;
    int step = SQLITE_ROW;
    // A sound file gives a single row reading "ok"; a damaged one gives one row per problem, each
    // collected here.
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto *line = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        if (qstrcmp(line, "ok") != 0)
            problems << QString::fromUtf8(line);
    }
    sqlite3_finalize(statement);
    // A step that ends in an error rather than SQLITE_DONE also counts against the copy.
    if (step != SQLITE_DONE)
        problems << QString::fromUtf8(sqlite3_errstr(step));
    if (problems.isEmpty())
        return true;
    *error = QStringLiteral("数据库已损坏，副本未通过检查：%1")
                 .arg(problems.mid(0, 3).join(QStringLiteral("；")));
    return false;
}

bool onlineBackup(const QString &source, const QString &target, QString *error)
{
    SqliteHandle from;
    SqliteHandle to;
    const QByteArray sourceName = QFile::encodeName(source);
    const QByteArray targetName = QFile::encodeName(target);
    if (sqlite3_open_v2(sourceName.constData(), &from.handle, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(from.handle));
        return false;
    }
    // Lets reading wait up to ten seconds for another connection's write lock instead of failing
    // at once.
    sqlite3_busy_timeout(from.handle, 10000);
    if (sqlite3_open_v2(targetName.constData(), &to.handle,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(to.handle));
        return false;
    }
    sqlite3_backup *backup = sqlite3_backup_init(to.handle, "main", from.handle, "main");
    if (!backup) {
        *error = QString::fromUtf8(sqlite3_errmsg(to.handle));
        return false;
    }
    int step = SQLITE_OK;
    do {
        // -1 asks for every remaining page in one step; BUSY or LOCKED waits 50 ms and tries
        // again, OK means pages remain, and any other code ends the loop.
        step = sqlite3_backup_step(backup, -1);
        if (step == SQLITE_BUSY || step == SQLITE_LOCKED)
            sqlite3_sleep(50);
    } while (step == SQLITE_OK || step == SQLITE_BUSY || step == SQLITE_LOCKED);
    // Releases the backup whatever the last step gave; the outcome is judged by that step, not by
    // this call.
    sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE) {
        *error = QString::fromUtf8(sqlite3_errstr(step));
        return false;
    }
    // The copy, not the source, is checked, since damaged pages are copied as they are.
    return isWholeCopy(to.handle, error);
}

// A copy being made carries, before this suffix, the host and process that make it, so that one
// left by a process that was killed can be told from one still being written, also in a
// directory several workstations share.
const QString partialCopySuffix = QStringLiteral(".part");

QString partialCopyOwner()
{
    return QSysInfo::machineHostName() + QLatin1Char('-') + QString::number(::getpid());
}

// The process of this workstation making the copy ".<name>.<host>-<pid>.part" (or its journal);
// 0 for another workstation's copy or a name of another form.
qint64 processMakingCopy(const QString &fileName, const QString &thisHost)
{
    // With host "ws1", ".备份.mdb.ws1-4312.part-journal" gives 4312; the host is escaped so a dot in
    // it matches only a dot.
    const QRegularExpression form(QStringLiteral("\\.%1-(\\d+)%2(?:-journal)?$")
                                      .arg(QRegularExpression::escape(thisHost),
                                           QRegularExpression::escape(partialCopySuffix)));
    const QRegularExpressionMatch match = form.match(fileName);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

bool isRunning(qint64 processId)
{
    // Signal 0 only asks whether the process exists; EPERM means it exists under another user, so
    // it still counts as running.
    return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

} // namespace

void removeStalePartialCopies(const QString &directory)
{
    QDir folder(directory);
    const QString thisHost = QSysInfo::machineHostName();
    const QStringList names =
        folder.entryList({QLatin1Char('*') + partialCopySuffix,
                          QLatin1Char('*') + partialCopySuffix + QStringLiteral("-journal")},
                         QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        // A copy another workstation is making, or this one's under a living process, stays.
        const qint64 processId = processMakingCopy(name, thisHost);
        // A 0 from another host's copy or a name of another form never removes anything.
        if (processId > 0 && !isRunning(processId))
            folder.remove(name);
    }
}

QString backupDirectory(const QString &runDirectory)
{
    return runDirectory + QStringLiteral("/数据库备份");
}

bool localeUsesTwentyFourHourClock(const QLocale &locale)
{
    // In Qt's time formats 'H' is the 24-hour hour and 'h' the 12-hour one.
    return locale.timeFormat(QLocale::LongFormat).contains(QLatin1Char('H'));
}

QString backupSuffix(Backend backend)
{
    return backend == Backend::Sqlite ? QStringLiteral(".mdb") : QStringLiteral(".dump");
}

QString backupFileName(const QDateTime &now, bool twentyFourHourClock, Backend backend)
{
    const QDate date = now.date();
    const QTime time = now.time();
    int hour = time.hour();
    if (!twentyFourHourClock)
        hour = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1年%2月%3日 %4时%5分%6秒 - %7%8")
        .arg(QString::number(date.year()).rightJustified(4, QLatin1Char('0')),
             twoDigits(date.month()), twoDigits(date.day()), twoDigits(hour),
             twoDigits(time.minute()), twoDigits(time.second()), weekdayName(date.dayOfWeek()),
             backupSuffix(backend));
}

namespace {

// The hidden name a copy to `target` is made under, in the target's directory.
QString partialCopyPath(const QString &target)
{
    const QFileInfo targetInfo(target);
    // Target "/d/x.mdb" gives "/d/.x.mdb.<host>-<pid>.part", in the same directory so the final
    // rename stays within one file system.
    return targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName() +
           QLatin1Char('.') + partialCopyOwner() + partialCopySuffix;
}

// Gives the finished copy its name; rename(2) replaces an existing target in one step.
bool takeTargetName(const QString &partial, const QString &target, QString *error)
{
    if (std::rename(QFile::encodeName(partial).constData(),
                    QFile::encodeName(target).constData()) == 0)
        return true;
    *error = QStringLiteral("无法把备份改名为 %1").arg(target);
    return false;
}

} // namespace

bool copyDatabaseFile(const QString &source, const QString &target, QString *error)
{
    // Checked first so a missing source gets its own message rather than SQLite's.
    if (!QFileInfo::exists(source)) {
        *error = QStringLiteral("数据库文件不存在：%1").arg(source);
        return false;
    }
    const QString partial = partialCopyPath(target);
    const auto removePartial = [&partial] {
        QFile::remove(partial);
        QFile::remove(partial + QStringLiteral("-journal"));
    };
    // Clears what an earlier try by this same process left, with the journal SQLite may keep
    // beside the copy.
    removePartial();
    if (!onlineBackup(source, partial, error) || !takeTargetName(partial, target, error)) {
        removePartial();
        return false;
    }
    return true;
}

bool dumpPostgresDatabase(const DatabaseConfig &config, const QString &target, QString *error)
{
    PostgresTool dump;
    int serverVersion = 0;
    // The dump only starts once pg_dump is found and the server's version is known; an empty
    // answer from dumpVersionProblem lets it go on.
    if (!findPostgresTool(QStringLiteral("pg_dump"), postgresToolDirectories(), &dump, error) ||
        !postgresServerVersion(config, &serverVersion, error))
        return false;
    *error = dumpVersionProblem(dump.version, serverVersion);
    if (!error->isEmpty())
        return false;
    const QString partial = partialCopyPath(target);
    QFile::remove(partial);
    QString said;
    const QStringList arguments =
        QStringList{QStringLiteral("--format=custom"), QStringLiteral("--file=") + partial} +
        postgresConnectionArguments(config);
    if (!runPostgresTool(dump, config, arguments, &said)) {
        *error = QStringLiteral("pg_dump 没有完成：%1").arg(said);
        QFile::remove(partial);
        return false;
    }
    if (!takeTargetName(partial, target, error)) {
        QFile::remove(partial);
        return false;
    }
    return true;
}

BackupOutcome backupDatabase(const DatabaseConfig &config, const QString &directory,
                             const QDateTime &now, QString *writtenPath, QString *error)
{
    // A missing directory is an outcome of its own, not a failure; nothing is created.
    if (!QFileInfo(directory).isDir())
        return BackupOutcome::NoBackupDirectory;
    removeStalePartialCopies(directory);
    const QString target = QDir(directory).filePath(
        backupFileName(now, localeUsesTwentyFourHourClock(), config.backend));
    const bool written = config.backend == Backend::Sqlite
                             ? copyDatabaseFile(config.sqliteFile, target, error)
                             : dumpPostgresDatabase(config, target, error);
    if (!written)
        return BackupOutcome::Failed;
    *writtenPath = target;
    return BackupOutcome::Written;
}

} // namespace cxycg
