#pragma once

#include "data/purchase_line.h"

#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QSqlError;

// The look-ups of the approval window: the lines its grids list and the values its drop-down
// lists offer. Every value is bound; nothing here touches a widget.
namespace cxycg {

class Database;
class SlicedLineRead;

// Which lines of a table a grid lists: the site's, narrowed by each condition that is given.
struct LineQuery {
    LineQuery(LedgerTable lineTable, const QString &lineSite) : table(lineTable), site(lineSite) {}

    LedgerTable table;
    QString site;
    std::optional<ApprovalState> state;
    std::optional<QString> deliveryNumber;    // CD单号 equals it
    std::optional<QString> issueNumber;       // CD编号 equals it
    std::optional<QString> goodsNameContains; // 商品名称 contains it
};

// The columns a grid of the approval window shows.
const LineColumns &approvalGridColumns();

// The lines in table order, with the columns the grids show. False when the store failed;
// *error holds its words.
bool readLines(Database &database, const LineQuery &query, QList<PurchaseLine> *lines,
               QString *error);

// What the numbers of a query's lines add up to.
struct LineTotals {
    double quantity = 0;
    double purchaseAmount = 0;
    double saleAmount = 0;

    LineTotals &operator+=(const LineTotals &other);
};

// The statement that reads the query's lines for SlicedLineRead: each line's ID and the numbers
// its totals add up, without the lines' other columns.
QString lineIdsSelection(const Database &database, const LineQuery &query, QVariantList *values);
// Starts reading that statement on the read: the taker gets each line's ID and its numbers, by
// the program's own reading of a number, in table order.
using LineNumbersTaker = std::function<void(qint64 id, const LineTotals &numbers)>;
void startLineNumbersRead(SlicedLineRead &read, const Database &database, const LineQuery &query,
                          LineNumbersTaker take);

// The lines with the IDs, with the columns the grids show, in the order of the IDs.
bool readLinesById(Database &database, LedgerTable table, const QList<qint64> &ids,
                   QList<PurchaseLine> *lines, QString *error);

// How many IDs one statement reads or writes by, so a run over many lines goes in steps of a
// size whose rows are quickly read.
inline constexpr int lineIdsPerStatement = 500;

// A statement over a list of line IDs (its condition built by SqlDialect::idListCondition),
// prepared once and run for any list.
class IdListStatement {
public:
    // The statement whose last bound value is the list of IDs.
    IdListStatement(Database &database, const QString &sql);
    ~IdListStatement();
    IdListStatement(const IdListStatement &) = delete;
    IdListStatement &operator=(const IdListStatement &) = delete;

    // Runs it with the values bound before the IDs, then the IDs; false with *failure when the
    // store failed.
    bool exec(const QVariantList &values, const QList<qint64> &ids, QSqlError *failure);
    // The statement run last, for its rows or the rows it changed.
    QSqlQuery &query() { return *m_query; }

private:
    Database &m_database;
    QString m_sql;
    std::optional<QSqlQuery> m_query;
};

// Reads the stored states of lines by their IDs, lineIdsPerStatement at a time.
class LineStateRead {
public:
    LineStateRead(Database &database, LedgerTable table);

    // Adds the states of the lines with the IDs to *states, by ID; an ID with no line in the
    // table has none. False when the store failed; *failure says how.
    bool read(const QList<qint64> &ids, QHash<qint64, LineState> *states, QSqlError *failure);

private:
    LedgerTable m_table;
    IdListStatement m_statement;
};

// A drop-down list of the approval window: the distinct non-empty values of a column of one
// site's lines, in table order of first appearance. The store groups them from the table's
// (site, column) index, a few milliseconds for the biggest site. False, with the store's words,
// when it failed.
bool readLineValues(Database &database, LedgerTable table, const QString &site, LineColumn column,
                    QStringList *values, QString *error);

// The sites that have lines in the table, in table order of their first line. Read by the
// table's (site, ID) index one site at a time, so the cost follows the sites, not the lines.
bool readSitesWithLines(Database &database, LedgerTable table, QStringList *sites, QString *error);

} // namespace cxycg
