#pragma once

#include <QString>
#include <QStringList>

namespace cxycg {

struct DatabaseConfig;

// PostgreSQL's own client programs, which write and read the dumps of a shared ledger: pg_dump
// and pg_restore, from Debian's postgresql-client.

// A client program and the version it says it is, counted as the server's server_version_num
// counts (150005 for 15.5).
struct PostgresTool {
    QString program;
    int version = 0;
};

// The version in a client program's answer to --version, counted as server_version_num:
// "pg_dump (PostgreSQL) 15.5 (Debian 15.5-0+deb12u1)" gives 150005, "… 9.6.24" gives 90624 and
// "… 16beta2" gives 160000. 0 when the text names none.
int postgresVersionFromText(const QString &text);

// A version for messages: "15.5", "9.6.24".
QString postgresVersionText(int version);

// Why pg_dump of `toolVersion` cannot dump a server of `serverVersion`, in Chinese and naming
// both; empty when it can. pg_dump reads servers of its own major version and older ones only.
QString dumpVersionProblem(int toolVersion, int serverVersion);

// Where client programs are looked for: the directories of PATH, and Debian's versioned
// directories /usr/lib/postgresql/<version>/bin, newest first. Debian puts only a wrapper on
// PATH, which fails when no client package of a matching version is installed.
QStringList postgresToolDirectories();

// The newest copy of the client program `name` in the directories, the first of equals: each
// candidate is asked its version, so a wrapper that cannot run any is passed over. False, with a
// text that says to install postgresql-client, when there is none.
bool findPostgresTool(const QString &name, const QStringList &directories, PostgresTool *tool,
                      QString *error);

// The version of the configured server, from a connection of its own; false with the reason
// when the server cannot be reached.
bool postgresServerVersion(const DatabaseConfig &config, int *version, QString *error);

// The arguments that name the configured server, user and database; the password is never
// among them (see runPostgresTool).
QStringList postgresConnectionArguments(const DatabaseConfig &config);

// Runs the client program with the arguments, the password given by the environment where no
// other user can read it, and waits for it to end. True when it ended well; *said holds what it
// wrote to standard error, or why it could not run. Standard output goes to *output when one is
// given, to nowhere otherwise.
bool runPostgresTool(const PostgresTool &tool, const DatabaseConfig &config,
                     const QStringList &arguments, QString *said, QString *output = nullptr);

// Replaces the configured PostgreSQL database's ledger by the one in a custom-format dump, in
// one transaction of the server, after making sure that pg_restore reads the dump, that it holds
// the ledger's tables and that no other connection uses the database. False, with the reason in
// Chinese, when any of that fails; the database is then as it was.
bool restorePostgresDatabase(const DatabaseConfig &config, const QString &dumpFile, QString *error);

} // namespace cxycg
