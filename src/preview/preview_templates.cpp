/*
 * Holds the rules of the three preview layouts as plain functions keyed by PreviewTemplate: the
 * columns, where the ID sits, the payment and asset cell texts and tints, which amounts are summed
 * and the summary line over the list. Each switch handles None with an empty result or -1. Each
 * ends with a fallback return for a value outside the enum. The column lists and previewIdColumn
 * must agree on where the ID column sits.
 */
#include "preview/preview_templates.h"

#include "data/text_forms.h"

namespace cxycg {

using namespace Qt::StringLiterals;

QList<PreviewColumn> previewColumns(PreviewTemplate chosen)
{
    using Kind = PreviewColumn::Kind;
    const PreviewColumn number{u"序号"_s, 40, Kind::RowNumber};
    const PreviewColumn issueDate{u"出库日期"_s, 100, Kind::Line, LineColumn::IssueDate};
    const PreviewColumn site{u"仓库单位"_s, 100, Kind::Line, LineColumn::Site};
    const PreviewColumn goods{u"商品名称"_s, 100, Kind::Line, LineColumn::GoodsName};
    const PreviewColumn specification{u"规格"_s, 120, Kind::Line, LineColumn::Specification};
    const PreviewColumn unit{u"单位"_s, 80, Kind::Line, LineColumn::Unit};
    const PreviewColumn quantity{u"数量"_s, 80, Kind::Line, LineColumn::Quantity};
    const PreviewColumn purchasePrice{u"采购单价"_s, 100, Kind::Line, LineColumn::PurchasePrice};
    const PreviewColumn salePrice{u"销售单价"_s, 100, Kind::Line, LineColumn::SalePrice};
    const PreviewColumn purchaseAmount{u"采购金额"_s, 100, Kind::Line, LineColumn::PurchaseAmount};
    const PreviewColumn saleAmount{u"销售金额"_s, 100, Kind::Line, LineColumn::SaleAmount};
    const PreviewColumn delivery{u"CD单号"_s, 180, Kind::Line, LineColumn::DeliveryNumber};
    // Zero wide, so the view hides the ID while the column still holds the line's ID at the index
    // previewIdColumn reports.
    const PreviewColumn id{u"..."_s, 0, Kind::Id};
    const PreviewColumn remark{u"备注"_s, 100, Kind::Line, LineColumn::PaymentRemark};
    const PreviewColumn paymentDate{u"回款日期"_s, 100, Kind::Line, LineColumn::PaymentDate};
    const PreviewColumn approval{u"审批"_s, 90, Kind::Line, LineColumn::Approval};
    const PreviewColumn paid{u"是否回款"_s, 90, Kind::Payment, LineColumn::Payment};
    const PreviewColumn asset{u"分类资产"_s, 90, Kind::Asset, LineColumn::Asset};
    switch (chosen) {
    case PreviewTemplate::None:
        return {};
    case PreviewTemplate::Profit:
        // Eighteen columns: counting from 0, the ID sits at 12, after the two prices, the two
        // amounts and the CD number.
        return {number,   issueDate,     site,        goods,          specification, unit,
                quantity, purchasePrice, salePrice,   purchaseAmount, saleAmount,    delivery,
                id,       remark,        paymentDate, approval,       paid,          asset};
    case PreviewTemplate::Purchase: {
        const PreviewColumn stockInDate{u"入库日期"_s, 100, Kind::Line, LineColumn::StockInDate};
        // Fifteen columns: the stock-in date replaces the issue date, and there are no sale
        // columns and no payment date, so the ID moves to 10.
        return {number, stockInDate, site,          goods,          specification,
                unit,   quantity,    purchasePrice, purchaseAmount, delivery,
                id,     remark,      approval,      paid,           asset};
    }
    case PreviewTemplate::Sales:
        // Sixteen columns: sale price and sale amount only, so the ID again sits at 10, as in the
        // purchase layout.
        return {number,     issueDate, site, goods,  specification, unit,     quantity, salePrice,
                saleAmount, delivery,  id,   remark, paymentDate,   approval, paid,     asset};
    }
    return {};
}

// These numbers are counted by hand from the lists above; any column added before the ID in one
// list needs its number changed here too.
int previewIdColumn(PreviewTemplate chosen)
{
    switch (chosen) {
    case PreviewTemplate::None:
        return -1;
    case PreviewTemplate::Profit:
        return 12;
    case PreviewTemplate::Purchase:
    case PreviewTemplate::Sales:
        return 10;
    }
    return -1;
}

QString paymentCellText(PaymentState state, PreviewTemplate chosen)
{
    switch (state) {
    case PaymentState::None:
        return {};
    case PaymentState::Unpaid:
        return stateText(state);
    case PaymentState::Paid:
        // Only the purchase layout rewrites the paid text; unpaid reads the same in every layout.
        return chosen == PreviewTemplate::Purchase ? u"已回款"_s : stateText(state);
    }
    return {};
}

QString assetCellText(AssetClass state)
{
    return stateText(state);
}

CellTint paymentTint(PaymentState state)
{
    switch (state) {
    case PaymentState::None:
        return CellTint::None;
    case PaymentState::Unpaid:
        return CellTint::Blue;
    case PaymentState::Paid:
        return CellTint::Red;
    }
    return CellTint::None;
}

CellTint assetTint(AssetClass state)
{
    switch (state) {
    case AssetClass::None:
        return CellTint::None;
    case AssetClass::FixedAsset:
        return CellTint::Red;
    case AssetClass::Consumable:
        return CellTint::Blue;
    }
    return CellTint::None;
}

// totals() tells purchase from sales by the column itself; the order gives purchase first in the
// profit layout.
LineColumns previewSummedColumns(PreviewTemplate chosen)
{
    switch (chosen) {
    case PreviewTemplate::None:
        return {};
    case PreviewTemplate::Profit:
        return {LineColumn::PurchaseAmount, LineColumn::SaleAmount};
    case PreviewTemplate::Purchase:
        return {LineColumn::PurchaseAmount};
    case PreviewTemplate::Sales:
        return {LineColumn::SaleAmount};
    }
    return {};
}

// Example: purchase 80, sales 100 gives (100 − 80) ÷ 100 × 100 = 20, written "20.00%". Sales of 0
// gives "—" instead of dividing by zero. A loss gives a negative margin.
QString marginText(const PreviewTotals &totals)
{
    if (totals.sales == 0)
        return u"—"_s;
    return twoDecimalText((totals.sales - totals.purchase) / totals.sales * 100) + u"%"_s;
}

QString previewSummary(PreviewTemplate chosen, const PreviewTotals &totals)
{
    switch (chosen) {
    case PreviewTemplate::None:
        return {};
    case PreviewTemplate::Purchase:
        return u"采购金额"_s + twoDecimalText(totals.purchase) + u"元"_s;
    case PreviewTemplate::Sales:
        return u"销售金额："_s + twoDecimalText(totals.sales) + u"元"_s;
    // The profit is sales minus purchase, so it is negative when the purchase total is larger.
    case PreviewTemplate::Profit:
        return u"采购金额："_s + twoDecimalText(totals.purchase) + u"元    销售金额："_s +
               twoDecimalText(totals.sales) + u"元    盈利金额："_s +
               twoDecimalText(totals.sales - totals.purchase) + u"元    利润率："_s +
               marginText(totals);
    }
    return {};
}

} // namespace cxycg
