#pragma once

#include "approval/approval_queries.h"
#include "data/purchase_line.h"
#include "widgets/grid_cell.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace cxycg {

class AdvancedGrid;
class Database;
class SlicedLineRead;

// One grid of the approval window over purchase lines: its columns, the lines it lists, the
// cells read back as lines, the recomputation of a row's amounts and the column totals. The upper
// grid lists the query's lines, the lower one the lines the last run approved or reversed; they
// share the columns and differ in widths. Row 0 is the header.
class ApprovalGrid {
public:
    enum class Role { Upper, Lower };

    ApprovalGrid(AdvancedGrid *grid, Role role);
    ~ApprovalGrid();

    AdvancedGrid *widget() const { return m_grid; }
    int lineCount() const;

    // Drops every line, leaving the header.
    void clear();
    // Lists the lines with their row numbers. Editable lines open the goods name, goods
    // specification, prices and remark to editing and grey the rest; otherwise all are white.
    void show(const QList<PurchaseLine> &lines, bool editable);
    // Lists the query's lines, however many: their IDs and totals are read a slice at a time
    // between the window's events (SlicedLineRead), the first slice at once; the lines
    // themselves a page at a time as the grid shows or a caller reads them. A new show or a
    // clear drops the read under way.
    void show(Database &database, const LineQuery &query, bool editable);
    // Who hears of the query's read: after each slice that added rows, and when the store
    // failed (the grid is then empty).
    void watchReading(std::function<void()> rowsAdded,
                      std::function<void(const QString &error)> failed);
    bool isReading() const;
    // Reads the rest of the query's lines now, for a caller that needs them all. False when the
    // store failed, which the watcher has heard.
    bool finishReading();

    // The line of a row with its cells as they stand, edited ones included; an empty line for a
    // row out of range. The ID is 0 when the row names none.
    PurchaseLine line(int row) const;
    QList<PurchaseLine> lines() const;
    // The line of a row as the split store records it when its quantity is lowered: line()
    // with the site, stock-in date, delivery number and unit as well.
    PurchaseLine loweredLine(int row) const;

    QString idText(int row) const;
    QString deliveryNumber(int row) const;
    QString quantity(int row) const;
    void setQuantity(int row, const QString &quantity);

    // Sets a row's amounts from its quantity and prices: two decimals, empty without a price.
    void recomputeRow(int row);

    using Totals = LineTotals;
    Totals totals() const;

private:
    QString cell(int row, int column) const;
    static QList<GridCell> rowLook(bool editable);
    static QList<GridCell> formattedRow(const QList<GridCell> &look, const PurchaseLine &line,
                                        int number);
    void finishShowing(bool editable);
    void addReadRows();

    AdvancedGrid *m_grid;
    bool m_supplied = false; // rows read on demand, from show() with a query
    Totals m_storedTotals;   // of the query's lines read so far, as stored, when supplied
    std::shared_ptr<QList<qint64>> m_ids; // of the query's lines read so far, when supplied
    std::unique_ptr<SlicedLineRead> m_read;
    std::function<void()> m_rowsAdded;
    std::function<void(const QString &)> m_readFailed;
};

} // namespace cxycg
