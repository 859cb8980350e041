#include "data/database_backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <sqlite3.h>

namespace cxycg {
namespace {

QString weekdayName(int dayOfWeek)
{
    // QDate counts Monday as 1 and Sunday as 7.
    static const char16_t *const names[] = {u"星期一", u"星期二", u"星期三", u"星期四",
                                            u"星期五", u"星期六", u"星期日"};
    return QString::fromUtf16(names[(dayOfWeek - 1) % 7]);
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Closes the handle whatever happened; sqlite3_open_v2 hands one out even when it fails.
struct SqliteHandle {
    sqlite3 *handle = nullptr;
    ~SqliteHandle() { sqlite3_close_v2(handle); }
};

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
        step = sqlite3_backup_step(backup, -1);
        if (step == SQLITE_BUSY || step == SQLITE_LOCKED)
            sqlite3_sleep(50);
    } while (step == SQLITE_OK || step == SQLITE_BUSY || step == SQLITE_LOCKED);
    sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE) {
        *error = QString::fromUtf8(sqlite3_errstr(step));
        return false;
    }
    return true;
}

} // namespace

QString backupDirectory(const QString &runDirectory)
{
    return runDirectory + QStringLiteral("/数据库备份");
}

bool localeUsesTwentyFourHourClock(const QLocale &locale)
{
    return locale.timeFormat(QLocale::LongFormat).contains(QLatin1Char('H'));
}

QString backupFileName(const QDateTime &now, bool twentyFourHourClock)
{
    const QDate date = now.date();
    const QTime time = now.time();
    int hour = time.hour();
    if (!twentyFourHourClock)
        hour = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1年%2月%3日 %4时%5分%6秒 - %7.mdb")
        .arg(QString::number(date.year()).rightJustified(4, QLatin1Char('0')),
             twoDigits(date.month()), twoDigits(date.day()), twoDigits(hour),
             twoDigits(time.minute()), twoDigits(time.second()), weekdayName(date.dayOfWeek()));
}

bool copyDatabaseFile(const QString &source, const QString &target, QString *error)
{
    if (!QFileInfo::exists(source)) {
        *error = QStringLiteral("数据库文件不存在：%1").arg(source);
        return false;
    }
    const QFileInfo targetInfo(target);
    const QString partial = targetInfo.absolutePath() + QStringLiteral("/.") +
                            targetInfo.fileName() + QStringLiteral(".part");
    QFile::remove(partial);
    if (!onlineBackup(source, partial, error)) {
        QFile::remove(partial);
        return false;
    }
    // rename(2) replaces an existing target in one step.
    if (std::rename(QFile::encodeName(partial).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        *error = QStringLiteral("无法把备份改名为 %1").arg(target);
        QFile::remove(partial);
        return false;
    }
    return true;
}

BackupOutcome backupDatabase(const QString &databaseFile, const QString &directory,
                             const QDateTime &now, QString *writtenPath, QString *error)
{
    if (!QFileInfo(directory).isDir())
        return BackupOutcome::NoBackupDirectory;
    const QString target =
        QDir(directory).filePath(backupFileName(now, localeUsesTwentyFourHourClock()));
    if (!copyDatabaseFile(databaseFile, target, error))
        return BackupOutcome::Failed;
    *writtenPath = target;
    return BackupOutcome::Written;
}

} // namespace cxycg
