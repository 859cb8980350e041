#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace cxycg {

struct DatabaseConfig;

// The directory of the database's backups under a run directory. It belongs to the
// installation: the program never creates it, and without it no backup is made.
QString backupDirectory(const QString &runDirectory);

// The name of the backup made at `now`, such as "2024年05月06日 14时03分09秒 - 星期一.mdb"; the
// hours are in 12-hour form, without a marker, when the locale does not use a 24-hour clock.
QString backupFileName(const QDateTime &now, bool twentyFourHourClock);

bool localeUsesTwentyFourHourClock(const QLocale &locale = QLocale::system());

enum class BackupOutcome { Written, NoBackupDirectory, Failed };

// Copies the SQLite database file into the backup directory under the name for `now`, with
// SQLite's online backup, so the copy is consistent even while other connections use the file.
// The copy is written under a temporary name and renamed once complete and checked: a crash
// leaves no half-written backup under a backup's name, and a damaged database no damaged copy.
BackupOutcome backupDatabase(const QString &databaseFile, const QString &directory,
                             const QDateTime &now, QString *writtenPath, QString *error);

// Copies a database file to the target with SQLite's online backup (temporary name, then
// rename), once SQLite's quick check finds the copy sound. False with the reason when it fails;
// the target is then untouched and no temporary file is left.
bool copyDatabaseFile(const QString &source, const QString &target, QString *error);

// Writes a custom-format dump of a PostgreSQL database with pg_dump (pg_restore reads it back)
// to the target, under a temporary name renamed once pg_dump has finished without error. False
// with the reason, pg_dump's own words among them, when it fails; the target is then untouched.
bool dumpPostgresDatabase(const DatabaseConfig &config, const QString &target, QString *error);

// Removes what copies made in the directory by processes of this workstation that were killed
// halfway left behind: their hidden temporary files and journals. Copies still being made, here
// or by another workstation, stay. Each backup does it, and so does the program's start.
void removeStalePartialCopies(const QString &directory);

} // namespace cxycg
