#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace cxycg {

struct DatabaseConfig;
enum class Backend;

// The directory of the database's backups under a run directory. It belongs to the
// installation: the program never creates it, and without it no backup is made.
QString backupDirectory(const QString &runDirectory);

// How the name of a backup of the store ends: ".mdb" for a copy of the SQLite file, ".dump" for a
// pg_dump dump of a PostgreSQL database.
QString backupSuffix(Backend backend);

// The name of the backup made at `now`, such as "2024年05月06日 14时03分09秒 - 星期一.mdb"; the
// hours are in 12-hour form, without a marker, when the locale does not use a 24-hour clock. A
// PostgreSQL store's backup, a dump, ends in ".dump" instead.
QString backupFileName(const QDateTime &now, bool twentyFourHourClock, Backend backend);

bool localeUsesTwentyFourHourClock(const QLocale &locale = QLocale::system());

enum class BackupOutcome { Written, NoBackupDirectory, Failed };

// Backs up the configured store into the backup directory under the name for `now`: a copy of
// the SQLite file, or a pg_dump dump of the PostgreSQL database. Either is consistent while other
// connections use the store (SQLite's online backup, pg_dump's snapshot), and is written under a
// hidden temporary name renamed once complete and checked: a crash leaves no half-written backup
// under a backup's name, and a damaged database no damaged copy. The program's close and
// cxycg-admin backup both come here.
BackupOutcome backupDatabase(const DatabaseConfig &config, const QString &directory,
                             const QDateTime &now, QString *writtenPath, QString *error);

// Copies a database file to the target with SQLite's online backup (temporary name, then
// rename), once SQLite's quick check finds the copy sound. False with the reason when it fails;
// the target is then untouched and no temporary file is left.
bool copyDatabaseFile(const QString &source, const QString &target, QString *error);

// Writes a custom-format dump of a PostgreSQL database with pg_dump (pg_restore reads it back)
// to the target, under a temporary name renamed once pg_dump has finished without error. The
// newest pg_dump of the workstation writes it; one older than the server is refused before it
// runs. False with the reason, pg_dump's own words among them, when it fails; the target is then
// untouched.
bool dumpPostgresDatabase(const DatabaseConfig &config, const QString &target, QString *error);

// Removes what copies made in the directory by processes of this workstation that were killed
// halfway left behind: their hidden temporary files and journals. Copies still being made, here
// or by another workstation, stay. Each backup does it, and so does the program's start.
void removeStalePartialCopies(const QString &directory);

} // namespace cxycg
