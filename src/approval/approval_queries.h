#pragma once

#include "data/purchase_line.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The look-ups of the approval window: the lines its grids list and the values its drop-down
// lists offer. Every value is bound; nothing here touches a widget.
namespace cxycg {

class Database;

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
};

// The IDs of the query's lines in table order and their totals, read in one statement without
// reading the lines' other columns.
bool readLineIds(Database &database, const LineQuery &query, QList<qint64> *ids, LineTotals *totals,
                 QString *error);

// The lines with the IDs, with the columns the grids show, in the order of the IDs.
bool readLinesById(Database &database, LedgerTable table, const QList<qint64> &ids,
                   QList<PurchaseLine> *lines, QString *error);

// The distinct non-empty values of several line columns of one site's lines, each list in table
// order of first appearance, read in one pass over the lines.
bool readLineValueLists(Database &database, LedgerTable table, const QString &site,
                        const QList<LineColumn> &columns, QList<QStringList> *lists,
                        QString *error);

// The sites that have lines in the table, in table order of their first line. Read by the
// table's (site, ID) index one site at a time, so the cost follows the sites, not the lines.
bool readSitesWithLines(Database &database, LedgerTable table, QStringList *sites, QString *error);

} // namespace cxycg
