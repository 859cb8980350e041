/*
 * Fits the generic lazy ledger list to one preview template. The constructor turns the template's
 * columns into ledger columns, asks the store to sum the template's amount columns and installs a
 * colour callback; text() replaces only the payment and asset cells. load() turns the window's
 * conditions into a ledger query, and totals() and listedIds() read back what that load produced.
 * m_shown holds the same column list the base was built from, so a column index means the same
 * column in both.
 */
#include "preview/preview_list_model.h"

namespace cxycg {

namespace {

// Column n of the result is column n of shown. Payment and Asset columns go in as plain Line
// columns that read their state column; only text() and the colour callback treat them
// differently.
QList<LedgerListColumn> listColumns(const QList<PreviewColumn> &shown)
{
    QList<LedgerListColumn> columns;
    for (const PreviewColumn &column : shown) {
        LedgerListColumn::Kind kind = LedgerListColumn::Kind::Line;
        if (column.kind == PreviewColumn::Kind::RowNumber)
            kind = LedgerListColumn::Kind::RowNumber;
        else if (column.kind == PreviewColumn::Kind::Id)
            kind = LedgerListColumn::Kind::Id;
        // The payment and asset cells read their line column; text() writes them.
        columns.append({column.caption, column.width, kind, column.column});
    }
    return columns;
}

std::optional<QColor> tintColour(CellTint tint)
{
    switch (tint) {
    case CellTint::None:
        return std::nullopt;
    case CellTint::Red:
        return QColor(255, 0, 0);
    case CellTint::Blue:
        return QColor(0, 0, 255);
    }
    // Reached only by a CellTint value outside the listed cases.
    return std::nullopt;
}

} // namespace

LedgerQuery ledgerQuery(const PreviewConditions &conditions)
{
    LedgerQuery query;
    // The table is always the approved lines, whatever the conditions say.
    query.table = LedgerTable::ApprovedLines;
    query.site = conditions.site;
    query.approval = conditions.approval;
    query.paymentRemark = conditions.paymentRemark;
    query.asset = conditions.asset;
    query.deliveryNumber = conditions.deliveryNumber;
    query.goodsNameContains = conditions.goodsContains;
    return query;
}

PreviewListModel::PreviewListModel(Database &database, PreviewTemplate chosen, QObject *parent)
    : LedgerListModel(database, listColumns(previewColumns(chosen)), parent), m_template(chosen),
      m_shown(previewColumns(chosen))
{
    const LineColumns summed = previewSummedColumns(chosen);
    if (!summed.isEmpty())
        setSummedColumns(summed);
    // The callback indexes m_shown by the view column, so it relies on the base keeping the column
    // order it was given. Only payment and asset cells get a colour: paid and fixed assets red,
    // unpaid and consumables blue.
    setColour([this](const PurchaseLine &line, int column) -> std::optional<QColor> {
        switch (m_shown.at(column).kind) {
        case PreviewColumn::Kind::Payment:
            return tintColour(paymentTint(line.state.payment));
        case PreviewColumn::Kind::Asset:
            return tintColour(assetTint(line.state.asset));
        default:
            return std::nullopt;
        }
    });
}

bool PreviewListModel::load(const PreviewConditions &conditions, QString *error)
{
    return LedgerListModel::load(ledgerQuery(conditions), error);
}

PreviewTotals PreviewListModel::totals() const
{
    PreviewTotals totals;
    const LineColumns summed = previewSummedColumns(m_template);
    // Totals are looked up by their position among the summed columns. In the profit template,
    // index 0 is purchase and index 1 is sales. In the sales template, the single column at index
    // 0 goes to sales, because any column other than PurchaseAmount counts as sales.
    for (int at = 0; at < summed.size(); ++at) {
        if (summed.at(at) == LineColumn::PurchaseAmount)
            totals.purchase = total(at);
        else
            totals.sales = total(at);
    }
    return totals;
}

QList<qint64> PreviewListModel::listedIds() const
{
    QList<qint64> ids;
    for (const LedgerRows &part : rows())
        ids += part.ids;
    return ids;
}

QString PreviewListModel::text(int row, int column) const
{
    switch (m_shown.at(column).kind) {
    case PreviewColumn::Kind::Payment:
        // The payment text needs the template because the purchase layout writes the paid state
        // differently.
        return paymentCellText(lineAt(row).state.payment, m_template);
    case PreviewColumn::Kind::Asset:
        return assetCellText(lineAt(row).state.asset);
    default:
        return LedgerListModel::text(row, column);
    }
}

} // namespace cxycg
