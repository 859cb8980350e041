#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace cxycg {

// The two ways the administrator replaces the database file `sjkrd/cxycg.mdb` of a run directory:
// from one of its backups, or by a new database as installed. Either builds the complete new
// database in a temporary file beside the old one and then renames it over the old one, which
// replaces the file in one step: a crash at any moment leaves the old database or the new one,
// and a failure leaves the old one as it was and no temporary file behind.
//
// The caller closes its own connections to the database first. While any other connection has
// it open, in this process or another, on this workstation or another, the replacement is
// refused: their later writes would go to the replaced file.
//
// Only the embedded SQLite store is replaced here. A shared PostgreSQL database is restored or
// rebuilt by its server's administrator with the server's tools; with one configured both
// operations fail with a text that says so.

// The file names (without directory) of the backups `数据库备份/*.mdb`, in the order the
// directory listing gives them (unsorted, as the file system keeps them). Empty when the
// directory is missing. A backup still being written has a hidden temporary name and is not
// listed.
QStringList listBackups(const QString &runDirectory);

enum class RestoreOutcome { Restored, Failed };

// Replaces the database by a copy of the backup `数据库备份/<backupName>`. The name must be one
// listBackups() gives: a plain file name in the backup directory, never a path. The copy must be
// a sound ledger database (SQLite's integrity check and the nine tables with their columns)
// before it takes the old database's place. On Failed, *error says why, in Chinese.
RestoreOutcome restoreDatabase(const QString &runDirectory, const QString &backupName,
                               QString *error);

enum class InitialiseOutcome { Initialised, Failed };

// Asks for the administrator's password of a new database; empty when none is given.
using AskAdminPassword = std::function<QString()>;

// Replaces the database by a new one as installed: every table empty but `操作员`, which holds
// "admin" with the installation's initial password from the settings file, or where the file
// holds none, with the password ask gives. Without either, or with a settings file that cannot
// be read, it fails. On Failed, *error says why, in Chinese.
InitialiseOutcome initialiseDatabase(const QString &runDirectory, const AskAdminPassword &ask,
                                     QString *error);

} // namespace cxycg
