#include "approval/split_store.h"

#include "data/bulk_insert.h"
#include "data/database.h"
#include "data/purchase_line.h"
#include "data/text_forms.h"

namespace cxycg {
namespace {

// The cells of a split row.
enum Cell {
    SiteCell,
    GoodsNameCell,
    SpecificationCell,
    QuantityCell,
    PurchasePriceCell,
    SalePriceCell,
    RemarkCell,
    DeliveryNumberCell,
    UnitCell,
    StockInDateCell,
    PurchaseAmountCell,
    SaleAmountCell,
    MissingQuantityCell,
};

// The amount of the missing quantity at the price; no price, no amount.
QString missingAmount(double missing, const QString &price)
{
    return price.isEmpty() ? QString() : twoDecimalText(missing * numberFromText(price));
}

} // namespace

double missingQuantity(const QString &oldQuantity, const QString &newQuantity)
{
    return numberFromText(oldQuantity) - numberFromText(newQuantity);
}

QString SplitStore::fullMessage()
{
    return QStringLiteral("最大变更拆单数量为600\r\n如继续拆单请关闭页面重新进入！");
}

bool SplitStore::record(const SplitSource &source, double missing)
{
    if (m_usedRowCount >= rowCount)
        return false;
    Row &row = m_rows.at(static_cast<std::size_t>(m_usedRowCount++));
    row[SiteCell] = source.site;
    row[GoodsNameCell] = source.goodsName;
    row[SpecificationCell] = source.specification;
    row[QuantityCell] = source.quantity;
    row[PurchasePriceCell] = source.purchasePrice;
    row[SalePriceCell] = source.salePrice;
    row[RemarkCell] = source.remark;
    row[DeliveryNumberCell] = source.deliveryNumber;
    row[UnitCell] = source.unit;
    row[StockInDateCell] = source.stockInDate;
    row[PurchaseAmountCell] = missingAmount(missing, source.purchasePrice);
    row[SaleAmountCell] = missingAmount(missing, source.salePrice);
    row[MissingQuantityCell] = plainNumberText(missing);
    ++m_splitCount;
    m_reinsertionDue = true;
    return true;
}

bool SplitStore::insertPendingLines(Database &database, const QDateTime &changeDate,
                                    QString *error) const
{
    if (!m_reinsertionDue)
        return true;
    const LineColumns columns = {
        LineColumn::Site,           LineColumn::StockInDate,   LineColumn::DeliveryNumber,
        LineColumn::GoodsName,      LineColumn::Specification, LineColumn::Unit,
        LineColumn::Quantity,       LineColumn::PurchasePrice, LineColumn::SalePrice,
        LineColumn::PurchaseAmount, LineColumn::SaleAmount,    LineColumn::Remark,
        LineColumn::Approval,       LineColumn::ChangeDate,
    };
    const LedgerTable table = LedgerTable::PendingLines;
    BulkInsert insert(database, tableName(table), lineColumnNames(columns));
    const QDateTime changeDay(changeDate.date(), QTime(0, 0));
    for (const Row &row : m_rows) {
        // A row is taken when it names a site; rows may be empty between taken ones.
        if (row[SiteCell].isEmpty())
            continue;
        // The missing quantity becomes a new pending line of its own.
        PurchaseLine line;
        line.site = row[SiteCell];
        line.stockInDate = dateFromText(row[StockInDateCell]);
        line.deliveryNumber = row[DeliveryNumberCell];
        line.goodsName = row[GoodsNameCell];
        line.specification = row[SpecificationCell];
        line.unit = row[UnitCell];
        line.quantity = plainNumberText(numberFromText(row[MissingQuantityCell]));
        line.purchasePrice = row[PurchasePriceCell];
        line.salePrice = row[SalePriceCell];
        line.purchaseAmount = row[PurchaseAmountCell];
        line.saleAmount = row[SaleAmountCell];
        line.remark = row[RemarkCell];
        line.changeDate = changeDay;
        QVariantList values;
        if (!boundLineValues(line, table, columns, &values, error))
            return false;
        if (!insert.add(values)) {
            *error = insert.lastError();
            return false;
        }
    }
    if (!insert.flush()) {
        *error = insert.lastError();
        return false;
    }
    return true;
}

void SplitStore::clear()
{
    m_rows.fill(Row{});
    m_usedRowCount = 0;
    m_splitCount = 0;
    m_reinsertionDue = false;
}

} // namespace cxycg
