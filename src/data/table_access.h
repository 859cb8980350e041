#pragma once

#include "data/record_table.h"
#include "data/running_number.h"
#include "data/schema.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace cxycg {

// A column and the text it holds, as the finds of the drop-down lists take them.
using ColumnText = QPair<QString, QString>;

// The rows of an SQL text run on the connection, each as the texts of its columns (NULL reads as
// an empty text). False when the store failed; its words are in the database's lastError().
bool selectTexts(Database &database, const QString &sql, const QVariantList &values,
                 QList<QStringList> *rows);

// Whether some row of the table holds exactly the text in the column; no value when the store
// failed. No row holds an empty text: empty cells are stored as NULL.
std::optional<bool> holdsText(Database &database, LedgerTable table, const QString &column,
                              const QString &text);
std::optional<bool> holdsText(Database &database, const QString &table, const QString &column,
                              const QString &text);

// The distinct non-empty texts of a column, in table order of first appearance, of the rows whose
// columns hold the texts given (of every row when none are given). The store groups them, so a
// drop-down list of a million-line table reads one row per value. False when the store failed;
// its words are in the database's lastError().
bool distinctValues(Database &database, LedgerTable table, const QString &column,
                    const QList<ColumnText> &equals, QStringList *values);

// The same for every row of a table with an index on (column, "ID"): the values are found by
// walking the index from one value to the next and each value's first row by one more seek, so
// the cost follows the number of values, not of rows. Without such an index every step scans
// the table; use distinctValues() there.
bool indexedDistinctValues(Database &database, LedgerTable table, const QString &column,
                           QStringList *values);

// Takes the table's write lock for the rest of the open transaction: on PostgreSQL a lock that
// keeps other connections from writing it; SQLite's transaction holds the whole file's already.
// False when the store failed; its words are in the database's lastError().
bool lockTable(Database &database, const QString &table);

enum class UniqueRowOutcome { Stored, Taken, Failed };

// Stores a row unless another row holds the unique value in its column, in one transaction that
// holds the table's write lock from the check to the commit: two workstations adding the same
// name at once store it once, and never hand out one running number twice. insert() stores the
// row given the running number taken for it (empty without one). On failure *error holds the
// store's words and nothing is stored.
UniqueRowOutcome
addUniqueRow(Database &database, const StoredTable &table, const ColumnCondition &unique,
             std::optional<RunningNumber> number,
             const std::function<bool(const QString &number, QString *error)> &insert,
             QString *error);

} // namespace cxycg
