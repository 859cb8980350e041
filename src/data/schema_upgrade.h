#pragma once

#include <QString>

namespace cxycg {

class Database;

// What became of a store's schema version when it was opened.
struct SchemaUpgrade {
    enum class Outcome {
        Current,  // at this program's version; nothing done
        Upgraded, // brought up from an older version after a backup
        Newer,    // made by a newer program: refused, nothing done
        Failed,   // older, but the backup or the upgrade failed: the store is as it was
    };
    Outcome outcome = Outcome::Current;
    int from = 0; // the version the store had
    int to = 0;   // the version it has now
    QString backupPath;
    // What to tell the user, once: empty when the store was at this program's version.
    QString message;

    bool usable() const { return outcome == Outcome::Current || outcome == Outcome::Upgraded; }
};

// The refusal of a store made by a newer program, naming both versions; empty for any other
// store, one whose version cannot be read among them (what is wrong with it is said elsewhere).
QString newerSchemaRefusal(Database &database);

// Brings the schema of an open ledger to this program's version, step by step in one
// transaction, after a backup of the store as it was: for SQLite a copy beside the file, named
// after its version ("cxycg.mdb.v1-备份"); for PostgreSQL a pg_dump custom-format dump into
// `dumpDirectory` (the run directory's backup directory), which must exist. Without a backup
// nothing is upgraded. A store at this program's version is left alone, a newer one refused.
// Several workstations opening an old store at once upgrade it once: the others find it done.
SchemaUpgrade bringSchemaUpToDate(Database &database, const QString &dumpDirectory);

} // namespace cxycg
