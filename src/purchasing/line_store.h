#pragma once

#include "data/purchase_line.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The purchase lines as the entry window reads and stores them: the statements of the search of
// earlier lines by goods name, the units offered, loading a line for correction, storing a new
// pending line and overwriting a line. Nothing here touches a widget.
namespace cxycg {

class Database;

// The entry window hands over a line holding its boxes' texts as typed (the site, delivery number,
// goods name, goods specification, unit, quantity, prices, amounts and remark) with the stock-in
// date and, as the change date, the day the window was opened. How each is stored is the store's
// business:

// The line the typed one makes, in the given state: the delivery number gets its "CD", the goods
// name, unit and remark are trimmed, the quantity and purchase price become plain number texts
// (empty or wordless ones 0), the sale price and amounts stay as typed, and the two dates keep
// their day.
PurchaseLine enteredLine(const PurchaseLine &typed, ApprovalState state);

// Each change below writes its row into the trail of changes in the same transaction: the line's
// ID and site with the values it changed, before and after, as the store keeps them. A change
// refused or failed writes none, and a row the trail cannot take undoes the change.

// Stores a new pending line with one insert and answers its ID, as the store assigned it to that
// insert. On failure nothing is stored and *error holds the store's words.
bool addPendingLine(Database &database, const PurchaseLine &typed, qint64 *id, QString *error);

enum class CorrectionOutcome { Corrected, Missing, Failed };
// Overwrites the line with the ID in the table (pending or approved) with one update, keeping
// its approval state and the columns the entry does not write. On failure the row stays as it
// was and *error holds the store's words.
CorrectionOutcome correctLine(Database &database, LedgerTable table, qint64 id,
                              const PurchaseLine &typed, QString *error);

enum class RemovalOutcome { Removed, Gone, Failed };
// Deletes the pending line with the ID, with one statement and only while it still holds the
// goods name the list showed: a line removed, corrected or approved on another workstation since
// the list was read is Gone and nothing is deleted. On failure *error holds the store's words.
RemovalOutcome removePendingLine(Database &database, qint64 id, const QString &goodsName,
                                 QString *error);

// Reads the columns the entry writes of a stored line, for its correction.
LineLookup readLine(Database &database, LedgerTable table, qint64 id, PurchaseLine *line,
                    QString *error);

// The goods search looks at the pending lines first, then at the approved ones.
inline constexpr LedgerTable goodsSearchTables[] = {LedgerTable::PendingLines,
                                                    LedgerTable::ApprovedLines};

// The statement selecting the IDs of the lines of one table whose goods name contains a text,
// regardless of case, in table order. Its one value is the text, lowered; it is bound, never
// part of the SQL, so pattern characters and quotes match themselves.
QString goodsSearchStatement(const Database &database, LedgerTable table);
// The same lines' IDs and 规格 texts in no set order: as the goods-name index gives them,
// so the first row comes without a sort of all of them and the rows can be read a few at a time.
QString goodsSpecificationsStatement(const Database &database, LedgerTable table);

// The distinct units of the approved lines, in order of first appearance.
bool readUnits(Database &database, QStringList *units, QString *error);

} // namespace cxycg
