#pragma once

#include "data/purchase_line.h"

#include <QList>
#include <QString>

// The approval preview's three layouts of a site's approved lines: which columns each shows, how
// the payment and asset cells read and are tinted, which amounts are added up and how the total
// is written. Plain rules, no widgets: the window and the bench build their lists from them.
namespace cxycg {

// The layout chosen with the three template buttons; None until the first is clicked.
enum class PreviewTemplate { None, Profit, Purchase, Sales };

struct PreviewColumn {
    // The running number, a line column as stored, the line's ID, or the payment or asset state
    // written as this window writes them.
    enum class Kind { RowNumber, Line, Id, Payment, Asset };
    QString caption;
    int width = 100;
    Kind kind = Kind::Line;
    LineColumn column = LineColumn::Id;
};

// The template's columns in order; none for None. The ID column is zero wide.
QList<PreviewColumn> previewColumns(PreviewTemplate chosen);
// Where the template keeps the line's ID: 12 in the profit layout, 10 in the other two; -1 for
// None.
int previewIdColumn(PreviewTemplate chosen);

// The cell texts of the payment and asset states: "未收款"; "已收款", which the purchase layout
// writes "已回款"; "固定资产", "耗材资产"; empty for a line without the state.
QString paymentCellText(PaymentState state, PreviewTemplate chosen);
QString assetCellText(AssetClass state);

// The text colour a state gives its cell: paid and fixed assets red, unpaid and consumables
// blue, nothing otherwise.
enum class CellTint { None, Red, Blue };
CellTint paymentTint(PaymentState state);
CellTint assetTint(AssetClass state);

// The amount columns the template adds up, purchase before sale.
LineColumns previewSummedColumns(PreviewTemplate chosen);

// The totals of the listed lines; a template that does not add a side leaves it 0.
struct PreviewTotals {
    double purchase = 0;
    double sales = 0;
};

// The margin, profit ÷ sales × 100, as two decimals and "%"; "—" when nothing was sold, where
// the division has no answer.
QString marginText(const PreviewTotals &totals);

// The line over the list: "采购金额12.00元" (purchase layout), "销售金额：12.00元" (sales layout),
// or purchase, sales, profit and margin (profit layout); empty for None.
QString previewSummary(PreviewTemplate chosen, const PreviewTotals &totals);

} // namespace cxycg
