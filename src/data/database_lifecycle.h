#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace cxycg {

// The two ways the administrator replaces the ledger of a run directory: from one of its
// backups, or by a new database as installed.
//
// The embedded SQLite file `sjkrd/cxycg.mdb`: either builds the complete new database in a
// temporary file beside the old one and then renames it over the old one, which replaces the file
// in one step: a crash at any moment leaves the old database or the new one, and a failure
// leaves the old one as it was and no temporary file behind. The caller closes its own
// connections to the database first. While any other connection has it open, in this process or
// another, on this workstation or another, the replacement is refused: their later writes would
// go to the replaced file.
//
// A shared PostgreSQL database is restored from a dump with pg_restore, in one transaction of
// the server, and only while no other connection uses it; it is not initialised from here: a
// new one is made on the server and laid out with cxycg-admin init.

// The file names (without directory) of the backups `数据库备份/*.mdb` (copies of an SQLite
// file) and `数据库备份/*.dump` (dumps of a PostgreSQL database), in the order the directory
// listing gives them (unsorted, as the file system keeps them). Empty when the
// directory is missing. A backup still being written has a hidden temporary name and is not
// listed.
QStringList listBackups(const QString &runDirectory);

// RestoredWithoutTrail: a PostgreSQL database was restored, but the restore's row could not be
// added to its trail afterwards (*error says why); the restore stands.
enum class RestoreOutcome { Restored, RestoredWithoutTrail, Failed };

// Replaces the database by the backup `数据库备份/<backupName>`. The name must be one
// listBackups() gives: a plain file name in the backup directory, never a path, and of the kind
// the configured store makes: ".mdb" for SQLite, ".dump" for PostgreSQL. An SQLite copy must be
// a sound ledger database (SQLite's integrity check and the nine tables with their columns)
// before it takes the old database's place; a dump must be one pg_restore reads, holding the
// ledger's tables. On Failed, *error says why, in Chinese, and the old database is as it was.
//
// The trail of changes is not restored: the restored database goes on with the trail of the one
// it replaces, and a row naming the operator and the backup. On SQLite that row and the trail
// are written into the new file before it takes the old one's place; on PostgreSQL the restore
// leaves the trail as it is and the row follows the restore.
RestoreOutcome restoreDatabase(const QString &runDirectory, const QString &backupName,
                               const QString &operatorAccount, QString *error);

enum class InitialiseOutcome { Initialised, Failed };

// Asks for the administrator's password of a new database; empty when none is given.
using AskAdminPassword = std::function<QString()>;

// Replaces the database by a new one as installed: every table empty but `操作员`, which holds
// "admin" with the installation's initial password from the settings file, or where the file
// holds none, with the password ask gives. Without either, or with a settings file that cannot
// be read, it fails. On Failed, *error says why, in Chinese. The new database keeps the old
// one's trail of changes, with a row naming the operator who initialised it.
InitialiseOutcome initialiseDatabase(const QString &runDirectory, const AskAdminPassword &ask,
                                     const QString &operatorAccount, QString *error);

} // namespace cxycg
