#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The ledger's schema has a history: the tables as the first version made them, then the
// indexes, the bookkeeping table and the readings of num() that later versions added. Each
// version after the first is one step of statements, written once for both stores through the
// dialect; a new ledger runs them all, an older one the steps it lacks. The version a store has
// reached is recorded in it, one number for the whole schema.
namespace cxycg {

class Database;
class SqlDialect;

// The version this program makes and uses.
int latestSchemaVersion();

// The first version: the nine tables and each line table's index of a site's lines by period.
QStringList firstSchemaVersionStatements(const SqlDialect &dialect);

// One step of the history: what brings a store of the version before to `version`.
struct SchemaStep {
    int version = 0;
    // Objects a ledger made before versions were recorded may hold already (the program then
    // added what was missing at every opening), so each is created only where it is missing.
    QStringList statements;
    // num() was given a new body at this version. The step does not carry the body: the store
    // takes today's, once, after the last step.
    bool changesNum = false;
};

// The steps after `version`, in order, in the dialect's words; none for the latest version or a
// newer one.
QList<SchemaStep> schemaStepsAfter(int version, const SqlDialect &dialect);

// Records `version` as the store's, creating the table that holds it where it is missing.
bool recordSchemaVersion(Database &database, int version);

// The version the store records. A store without the version table was made before versions
// were recorded: it reads as the first version, the oldest it can be. False, with the store's
// error in lastError(), when the store cannot be read.
bool readSchemaVersion(Database &database, int *version);

} // namespace cxycg
