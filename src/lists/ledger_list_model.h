#pragma once

#include "data/purchase_line.h"
#include "data/row_source.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QDate>
#include <QHash>
#include <QList>
#include <functional>
#include <optional>

namespace cxycg {

class Database;

// Which lines of a ledger table a list shows: one site's, with the filters the windows offer.
// Every value is bound, never put into the statement's text.
struct LedgerQuery {
    LedgerTable table = LedgerTable::PendingLines;
    QString site; // 仓库名称 equals it
    // 入库日期 in [from, until): half-open, so a line stored with a time of day on the last day
    // still counts.
    std::optional<QDate> from;
    std::optional<QDate> until;
    std::optional<QString> deliveryNumber;    // CD单号 equals it
    std::optional<QString> remarkContains;    // 备注 contains it
    std::optional<QString> goodsNameContains; // 商品名称 contains it
    std::optional<QString> approval;          // 审批签名 equals it
    std::optional<QString> paymentRemark;     // 出款编号 equals it
    std::optional<QString> asset;             // 变更资产 equals it
};

// A column of the list: the running row number, a column of the line, or the line's ID.
struct LedgerListColumn {
    enum class Kind { RowNumber, Line, Id };
    QString caption;
    int width = 80;
    Kind kind = Kind::Line;
    LineColumn column = LineColumn::Id;
};

// Rows of one ledger table, by their IDs, in the order shown.
struct LedgerRows {
    LedgerTable table = LedgerTable::PendingLines;
    QList<qint64> ids;
};

// What loading a query finds: its lines' IDs in table order and the totals of the summed columns.
struct LedgerListing {
    LedgerRows rows;
    QList<double> totals;
};

// Reads a query's listing on any connection: the list's own, or the background worker's for a
// window that stays usable while a big site's lines are found. False with the store's words.
bool readLedgerListing(Database &database, const LedgerQuery &query, const LineColumns &summed,
                       LedgerListing *listing, QString *error);

// The lines of a query as a list a view shows, however many there are: loading reads only the
// lines' IDs in table order (one statement) and the total of one column (one SUM over the same
// condition); the rows a view shows are read by ID a page at a time when it asks for them, and
// only the most recent pages are kept. Instead of a query's, the list can show rows the caller
// found itself, from more than one table (a search over the pending and the approved lines).
// Colours come from the values through a function the window gives, not from anything stored per
// cell. As a row source it gives every row, page by page, to printing and export.
class LedgerListModel : public QAbstractTableModel, public RowSource {
    Q_OBJECT

public:
    static constexpr int pageSize = 200;
    static constexpr int keptPages = 16;

    LedgerListModel(Database &database, QList<LedgerListColumn> columns, QObject *parent = nullptr);

    // Runs the query: its IDs and the total of the summed column (read by the number-from-text
    // rule). False with the store's words when it fails; the list is then empty.
    bool load(const LedgerQuery &query, QString *error);
    // Shows the listing of a query read elsewhere, as load() would have.
    void showListing(const LedgerQuery &query, LedgerListing listing);
    // Shows the given rows, in the given order, instead of a query's; the total is 0.
    void show(const QList<LedgerRows> &parts);
    // Adds rows at the end, as a search finds them.
    void append(const LedgerRows &part);
    void clear();

    // The column whose numbers load() adds up, or several, added up in the same statement.
    void setSummedColumn(LineColumn column) { m_summed = {column}; }
    void setSummedColumns(const LineColumns &columns) { m_summed = columns; }
    const LineColumns &summedColumns() const { return m_summed; }
    // The total of the summed column of that place; 0 before a load and after a failed one.
    double total(int index = 0) const { return m_totals.value(index); }

    // The colour of a cell from its line; none leaves the view's.
    using Colour = std::function<std::optional<QColor>(const PurchaseLine &line, int column)>;
    void setColour(Colour colour) { m_colour = std::move(colour); }

    qint64 idAt(int row) const;
    // The table a row's line lives in; the query's for a row out of range.
    LedgerTable tableAt(int row) const;
    const QList<LedgerRows> &rows() const { return m_parts; }
    // The line of a row as read from the store; an empty line when it cannot be read.
    PurchaseLine lineAt(int row) const;
    const LedgerQuery &query() const { return m_query; }
    QString lastError() const { return m_error; }
    int pagesKept() const { return static_cast<int>(m_pages.size()); }

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent) const override;
    int columnCount(const QModelIndex &parent) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // RowSource
    int rowCount() const override { return static_cast<int>(m_rowCount); }
    int columnCount() const override { return static_cast<int>(m_columns.size()); }
    QString caption(int column) const override { return m_columns.at(column).caption; }
    int columnWidth(int column) const override { return m_columns.at(column).width; }
    QString text(int row, int column) const override;

private:
    // A page of rows as read: their lines, and the texts of their cells row after row (empty for
    // the row number and ID columns, which are not read).
    struct Page {
        QList<PurchaseLine> lines;
        QList<QString> cells;
    };
    const Page *page(int index) const;
    // The line of a row where its page is kept: valid until another page is read. Each cell of a
    // screen reads it, so it is not copied for each.
    const PurchaseLine *keptLine(int row) const;
    // The part holding a row and the row's place in it; false for a row out of range.
    bool locate(qsizetype row, int *part, qsizetype *index) const;
    void forgetRows();

    Database &m_database;
    QList<LedgerListColumn> m_columns;
    LineColumns m_read; // the line columns a page reads
    LedgerQuery m_query;
    LineColumns m_summed{LineColumn::PurchaseAmount};
    QList<LedgerRows> m_parts;
    qsizetype m_rowCount = 0;
    QList<double> m_totals;
    Colour m_colour;
    mutable QHash<int, Page> m_pages;
    mutable QList<int> m_pageOrder; // most recent last
    mutable QString m_error;
};

} // namespace cxycg
