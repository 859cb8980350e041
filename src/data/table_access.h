#pragma once

#include "data/record_set.h"
#include "data/running_number.h"
#include "data/schema.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace cxycg {

// A column and the text it holds, as the field writer and the finds take them.
using ColumnText = QPair<QString, QString>;

// A record set opened on one table for the life of this object and closed again on every way out
// of the routine that made it.
class SharedTable {
public:
    SharedTable(Database &database, LedgerTable table);
    ~SharedTable();
    SharedTable(const SharedTable &) = delete;
    SharedTable &operator=(const SharedTable &) = delete;

    bool isOpen() const;
    QString lastError() const;

    enum class Found { Yes, No, Failed };

    // Moves to the first row in table order whose columns hold all the texts. An empty text
    // names no row: the record access matches it with every empty cell, and a name the user never
    // chose must not pick some other row that happens to have no name.
    Found findFirst(const QList<ColumnText> &texts);

    // Starts a new row and writes the texts into it with the field writer, in order; save()
    // stores it.
    bool addRow(const QList<ColumnText> &texts);
    bool writeTexts(const QList<ColumnText> &texts);
    bool save();
    bool deleteCurrent();

private:
    RecordSet m_records;
};

// The rows of an SQL text run on the connection, each as the texts of its columns (NULL reads as
// an empty text). False when the store failed; its words are in the database's lastError().
bool selectTexts(Database &database, const QString &sql, const QVariantList &values,
                 QList<QStringList> *rows);

// Whether some row of the table holds exactly the text in the column; no value when the store
// failed. No row holds an empty text: empty cells are stored as NULL.
std::optional<bool> holdsText(Database &database, LedgerTable table, const QString &column,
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

// A row for a list whose names are unique: the texts to write, the column among them that no
// other row may hold the same text in, and the running number to give it, if any.
struct UniqueRow {
    LedgerTable table;
    QString uniqueColumn;
    QList<ColumnText> texts;
    std::optional<RunningNumber> number;
};

enum class UniqueRowOutcome { Stored, Taken, Failed };

// Stores the row unless its unique text is taken, in one transaction that holds the table's
// write lock from the check to the commit: two workstations adding the same name at once store
// it once, and never hand out one running number twice. On failure *error holds the store's
// words and nothing is stored.
UniqueRowOutcome addUniqueRow(Database &database, const UniqueRow &row, QString *error);

} // namespace cxycg
