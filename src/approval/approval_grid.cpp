/*
 * Drives one AdvancedGrid as a list of purchase lines. Row 0 holds the headers; each later row
 * holds one line, with its cells filled in approvalGridColumns() order one column to the right of
 * the row number. Lines come either all at once as a list, or from a query. For a query, a
 * SlicedLineRead collects the IDs and stored totals slice by slice, and the grid asks for the rows
 * themselves a page at a time through readLinesById. The read's taker appends to the ID list and
 * the row supplier looks pages up in it, so grid row r is the line with the ID at position r - 1.
 * Cells are read back into lines, a row's amounts are recomputed from its quantity and prices, and
 * totals come either from the cells or from the stored sums corrected by edited rows.
 */
#include "approval/approval_grid.h"

#include "approval/approval_queries.h"
#include "approval/sliced_line_read.h"
#include "data/text_forms.h"
#include "widgets/advanced_grid.h"
#include "widgets/table_look.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QTableView>

namespace cxycg {

using namespace Qt::StringLiterals;
namespace {

// A column's header and its width in the upper and in the lower grid; a width of 0 hides the
// column in that grid.
struct GridColumn {
    const char16_t *header;
    int upperWidth;
    int lowerWidth;
};

// Column 0 numbers the rows; the others show the line columns the queries read, in their order
// (approvalGridColumns()). A width of 0 hides one: the hidden "CD出库号" carries the line's ID,
// the key of every approval and reversal.
constexpr GridColumn gridColumns[] = {
    {u"序号", 40, 40},       {u"仓库名称", 200, 200}, {u"入库日期", 80, 0},  {u"出库日期", 80, 100},
    {u"商品名称", 150, 150}, {u"商品规格", 150, 150}, {u"商品单位", 80, 80}, {u"商品数量", 80, 80},
    {u"采购单价", 80, 80},   {u"销售单价", 80, 80},   {u"采购金额", 80, 80}, {u"销售金额", 80, 80},
    {u"备注", 80, 80},       {u"审批签字", 80, 80},   {u"CD出库号", 0, 0},   {u"出款次数", 80, 80},
    {u"收款日期", 80, 100},  {u"CD单号", 120, 120},
};
// 18 columns: the row number plus the 17 line columns of approvalGridColumns(), a count the
// constructor asserts.
constexpr int columnCount = static_cast<int>(std::size(gridColumns));

// Grid column indexes, each one more than the line column's position in approvalGridColumns():
// Site is at position 0 there and is column 1 here. Columns 0, 13 and 15 have no name because
// nothing in this file reads them by index.
enum Column {
    SiteColumn = 1,
    StockInDateColumn = 2,
    IssueDateColumn = 3,
    GoodsNameColumn = 4,
    SpecificationColumn = 5,
    UnitColumn = 6,
    QuantityColumn = 7,
    PurchasePriceColumn = 8,
    SalePriceColumn = 9,
    PurchaseAmountColumn = 10,
    SaleAmountColumn = 11,
    RemarkColumn = 12,
    IdColumn = 14,
    PaymentDateColumn = 16,
    DeliveryNumberColumn = 17,
};

// A shown date column is as wide as the longest date text in the grid's font, whatever width
// the table gives it: cut short, "2026年12月30日" reads "2026年12…".
int shownWidth(const AdvancedGrid *grid, int column, int width)
{
    const bool isDate =
        column == StockInDateColumn || column == IssueDateColumn || column == PaymentDateColumn;
    // Only the three date columns are widened, and a date column hidden with width 0, as the
    // stock-in date is in the lower grid, stays hidden.
    if (!isDate || width == 0)
        return width;
    return widthForText(*grid->view(), u"2026年12月30日"_s, width);
}

// The columns of a pending line the user may edit; the others are grey and read-only.
bool isEditableColumn(int column)
{
    return column == GoodsNameColumn || column == SpecificationColumn ||
           column == PurchasePriceColumn || column == SalePriceColumn || column == RemarkColumn;
}

// Quantity, sale price and sale amount are drawn in red, both in the header and in each row.
bool isRedColumn(int column)
{
    return column == QuantityColumn || column == SalePriceColumn || column == SaleAmountColumn;
}

// The grey of the read-only cells of an editable grid.
const QColor readOnlyBackground(236, 236, 236);

// An amount of a grid row: quantity times price with two decimals, empty without a price.
QString amountText(const QString &quantity, const QString &price)
{
    // Only a blank price empties the amount; for example, quantity "3" and price "2.5" give
    // "7.50".
    if (price.trimmed().isEmpty())
        return {};
    return twoDecimalText(numberFromText(quantity) * numberFromText(price));
}

} // namespace

// Builds only the header row: it sets the column count, writes each header centred and sizes each
// column by the width for its role, widened for dates.
ApprovalGrid::ApprovalGrid(AdvancedGrid *grid, Role role) : m_grid(grid)
{
    // The grid's columns must stay in step with approvalGridColumns(), plus one for the row
    // number.
    Q_ASSERT(approvalGridColumns().size() + 1 == columnCount);
    m_grid->setColumnCount(columnCount);
    m_grid->setRowCount(1);
    for (int column = 0; column < columnCount; ++column) {
        const GridColumn &definition = gridColumns[column];
        m_grid->setText(0, column, QString::fromUtf16(definition.header));
        m_grid->setAlignment(0, column, Qt::AlignCenter);
        m_grid->setColumnWidth(column, shownWidth(m_grid, column,
                                                  role == Role::Upper ? definition.upperWidth
                                                                      : definition.lowerWidth));
    }
}

ApprovalGrid::~ApprovalGrid() = default;

int ApprovalGrid::lineCount() const
{
    // Row 0 is the header, so an empty grid has one row and 0 lines.
    return m_grid->rowCount() - 1;
}

void ApprovalGrid::clear()
{
    // Cancels a query read under way, so that its later slices add no rows to the emptied grid.
    if (m_read)
        m_read->cancel();
    m_grid->setRowCount(1);
    // With m_supplied false, totals() adds up the cells until a query show sets it again.
    m_supplied = false;
    m_storedTotals = {};
}

QList<GridCell> ApprovalGrid::rowLook(bool editable)
{
    // The look is built once per show and copied into every row.
    QList<GridCell> formatted(columnCount);
    for (int column = 0; column < columnCount; ++column) {
        GridCell &cell = formatted[column];
        // Cells are read-only only in an editable grid; in a grid that is not editable every cell
        // stays writable and white, and finishShowing makes the whole grid read-only instead.
        cell.readOnly = editable && !isEditableColumn(column);
        cell.background = cell.readOnly ? readOnlyBackground : QColor(Qt::white);
        if (isRedColumn(column))
            cell.textColour = Qt::red;
    }
    return formatted;
}

QList<GridCell> ApprovalGrid::formattedRow(const QList<GridCell> &look, const PurchaseLine &line,
                                           int number)
{
    const LineColumns &shown = approvalGridColumns();
    QList<GridCell> row = look;
    // Column 0 takes the running row number, and columns 1 onward take the line's values in
    // approvalGridColumns() order, which is why column - 1 is used.
    row[0].text = QString::number(number);
    for (int column = 1; column < columnCount; ++column)
        row[column].text = lineCellText(line, shown.at(column - 1));
    return row;
}

void ApprovalGrid::finishShowing(bool editable)
{
    m_grid->setEditable(editable);
    for (int column = 0; column < columnCount; ++column) {
        // The header's red columns are coloured here because the row look reaches only the line
        // rows.
        if (isRedColumn(column))
            m_grid->setTextColour(0, column, Qt::red);
    }
}

void ApprovalGrid::show(const QList<PurchaseLine> &lines, bool editable)
{
    // A site's whole history can run to tens of thousands of lines.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor on every way out of show.
    const auto restoreCursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    clear();
    const QList<GridCell> look = rowLook(editable);
    QList<QList<GridCell>> rows;
    rows.reserve(lines.size());
    for (const PurchaseLine &line : lines)
        rows.append(formattedRow(look, line, int(rows.size()) + 1));
    // All rows reach the grid in one call instead of one at a time.
    m_grid->appendRows(std::move(rows));
    finishShowing(editable);
}

void ApprovalGrid::show(Database &database, const LineQuery &query, bool editable)
{
    clear();
    // The SlicedLineRead is made on the first query show and reused by later ones. Its signals are
    // connected only then, with the read as their context, so the lambdas go when the read does.
    if (!m_read) {
        m_read = std::make_unique<SlicedLineRead>(database);
        QObject::connect(m_read.get(), &SlicedLineRead::rowsRead, m_read.get(),
                         [this] { addReadRows(); });
        QObject::connect(m_read.get(), &SlicedLineRead::failed, m_read.get(),
                         [this](const QString &error) {
                             // The grid is emptied before the watcher hears of a failure, so it
                             // never shows a partial list.
                             clear();
                             if (m_readFailed)
                                 m_readFailed(error);
                         });
    }
    // Set here so that totals() uses the stored sums from now on.
    m_supplied = true;
    // The IDs grow as the read goes on; the rows are asked for by them.
    const auto ids = std::make_shared<QList<qint64>>();
    // Each show starts a fresh list; the supplier captures it by shared pointer, and the read's
    // taker reaches it through m_ids.
    m_ids = ids;
    const LedgerTable table = query.table;
    const QList<GridCell> look = rowLook(editable);
    // The supplier keeps the database by reference and the table, ID list and look by value. For
    // example, firstRow 1 with count 50 reads the IDs at positions 0 to 49 and numbers those rows
    // 1 to 50.
    m_grid->supplyRows(0, [&database, table, ids, look](int firstRow, int count) {
        QList<PurchaseLine> lines;
        QString readError;
        // A page that cannot be read shows empty rows; the store's words are in its log.
        if (!readLinesById(database, table, ids->mid(firstRow - 1, count), &lines, &readError))
            qWarning("approval grid: %s", qPrintable(readError));
        QList<QList<GridCell>> rows;
        rows.reserve(lines.size());
        // readLinesById returns one line per ID, so the page's rows line up with its IDs.
        for (const PurchaseLine &line : std::as_const(lines))
            rows.append(formattedRow(look, line, firstRow + int(rows.size())));
        return rows;
    });
    // Colours the header and sets editability before the first slice arrives.
    finishShowing(editable);
    // Each row the read yields appends its ID and adds its stored numbers to the running totals.
    startLineNumbersRead(*m_read, database, query, [this](qint64 id, const LineTotals &numbers) {
        m_ids->append(id);
        m_storedTotals += numbers;
    });
}

void ApprovalGrid::addReadRows()
{
    // Lets the grid supply as many new rows as the IDs read beyond the rows already listed; for
    // example, 1500 IDs over 1000 listed rows add 500.
    m_grid->supplyMoreRows(int(m_ids->size()) - lineCount());
    if (m_rowsAdded)
        m_rowsAdded();
}

void ApprovalGrid::watchReading(std::function<void()> rowsAdded,
                                std::function<void(const QString &)> failed)
{
    m_rowsAdded = std::move(rowsAdded);
    m_readFailed = std::move(failed);
}

bool ApprovalGrid::isReading() const
{
    // False when no read was ever made or the last one has ended.
    return m_read && m_read->isRunning();
}

bool ApprovalGrid::finishReading()
{
    // Having nothing left to read counts as success.
    return !isReading() || m_read->finish();
}

QString ApprovalGrid::cell(int row, int column) const
{
    return m_grid->text(row, column);
}

PurchaseLine ApprovalGrid::line(int row) const
{
    PurchaseLine line;
    // Row 0 is the header, so it also gives an empty line.
    if (row < 1 || row >= m_grid->rowCount())
        return line;
    // The hidden ID column; text that is not a number gives 0.
    line.id = cell(row, IdColumn).trimmed().toLongLong();
    line.goodsName = cell(row, GoodsNameColumn);
    line.specification = cell(row, SpecificationColumn);
    line.quantity = cell(row, QuantityColumn);
    line.purchasePrice = cell(row, PurchasePriceColumn);
    line.salePrice = cell(row, SalePriceColumn);
    line.purchaseAmount = cell(row, PurchaseAmountColumn);
    line.saleAmount = cell(row, SaleAmountColumn);
    line.remark = cell(row, RemarkColumn);
    return line;
}

QList<PurchaseLine> ApprovalGrid::lines() const
{
    QList<PurchaseLine> all;
    // Starts at row 1, skipping the header.
    for (int row = 1; row < m_grid->rowCount(); ++row)
        all << line(row);
    return all;
}

PurchaseLine ApprovalGrid::loweredLine(int row) const
{
    PurchaseLine lowered = line(row);
    lowered.site = cell(row, SiteColumn);
    // The stock-in date is parsed back from its shown text.
    lowered.stockInDate = dateFromText(cell(row, StockInDateColumn));
    lowered.deliveryNumber = cell(row, DeliveryNumberColumn);
    lowered.unit = cell(row, UnitColumn);
    return lowered;
}

QString ApprovalGrid::idText(int row) const
{
    return cell(row, IdColumn);
}

QString ApprovalGrid::deliveryNumber(int row) const
{
    return cell(row, DeliveryNumberColumn);
}

QString ApprovalGrid::quantity(int row) const
{
    return cell(row, QuantityColumn);
}

void ApprovalGrid::setQuantity(int row, const QString &quantity)
{
    m_grid->setText(row, QuantityColumn, quantity);
}

void ApprovalGrid::recomputeRow(int row)
{
    // Both amounts use the same quantity; for example, quantity 4, sale price 2.5 and no purchase
    // price give a sale amount of 10.00 and an empty purchase amount.
    const QString quantity = cell(row, QuantityColumn);
    m_grid->setText(row, SaleAmountColumn, amountText(quantity, cell(row, SalePriceColumn)));
    m_grid->setText(row, PurchaseAmountColumn,
                    amountText(quantity, cell(row, PurchasePriceColumn)));
}

ApprovalGrid::Totals ApprovalGrid::totals() const
{
    // add reads a row's three numbers through text, by column, and adds them with sign 1 or takes
    // them away with sign -1.
    const auto add = [](Totals *totals, const auto &text, double sign) {
        totals->quantity += sign * numberFromText(text(QuantityColumn));
        totals->purchaseAmount += sign * numberFromText(text(PurchaseAmountColumn));
        totals->saleAmount += sign * numberFromText(text(SaleAmountColumn));
    };
    // Once every row was read (a printout reads them all), the cells are what there is to add.
    if (!m_supplied || !m_grid->suppliesRows()) {
        Totals totals;
        for (int row = 1; row < m_grid->rowCount(); ++row)
            add(
                &totals, [&](int column) { return cell(row, column); }, 1);
        return totals;
    }
    // The store's sums of the lines as stored, corrected by the rows changed here since.
    Totals totals = m_storedTotals;
    // For each changed row, its current cells are added and the values it was supplied with are
    // taken away. A row stored with quantity 10 and edited to 7 moves the quantity total by -3.
    for (int row : m_grid->changedSuppliedRows()) {
        const QList<GridCell> stored = m_grid->suppliedRow(row);
        add(
            &totals, [&](int column) { return cell(row, column); }, 1);
        add(
            &totals, [&](int column) { return stored.value(column).text; }, -1);
    }
    return totals;
}

} // namespace cxycg
