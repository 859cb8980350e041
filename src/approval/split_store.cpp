#include "approval/split_store.h"

#include "approval/stored_values.h"
#include "data/bulk_insert.h"
#include "data/database.h"
#include "data/text_forms.h"

#include <QStringList>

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
    const QStringList columns = {
        QStringLiteral("仓库名称"), QStringLiteral("入库日期"), QStringLiteral("CD单号"),
        QStringLiteral("商品名称"), QStringLiteral("商品规格"), QStringLiteral("商品单位"),
        QStringLiteral("商品数量"), QStringLiteral("采购单价"), QStringLiteral("销售单价"),
        QStringLiteral("采购金额"), QStringLiteral("销售金额"), QStringLiteral("备注"),
        QStringLiteral("审批签名"), QStringLiteral("变更日期"),
    };
    BulkInsert insert(database, tableName(LedgerTable::PendingLines), columns);
    const QDateTime changeDay(changeDate.date(), QTime(0, 0));
    for (const Row &row : m_rows) {
        // A row is taken when it names a site; rows may be empty between taken ones.
        if (row[SiteCell].isEmpty())
            continue;
        const QStringList texts = {
            row[SiteCell],           row[DeliveryNumberCell],
            row[GoodsNameCell],      row[SpecificationCell],
            row[UnitCell],           plainNumberText(numberFromText(row[MissingQuantityCell])),
            row[PurchasePriceCell],  row[SalePriceCell],
            row[PurchaseAmountCell], row[SaleAmountCell],
            row[RemarkCell],
        };
        for (qsizetype i = 0; i < texts.size(); ++i) {
            // The texts skip the stock-in date, the second column.
            const QString column = columns.at(i == 0 ? 0 : i + 1);
            if (const QString tooLong = textLengthError(column, texts.at(i)); !tooLong.isEmpty()) {
                *error = tooLong;
                return false;
            }
        }
        QVariantList values = {storedText(texts.at(0)),
                               storedDate(dateFromText(row[StockInDateCell]))};
        for (qsizetype i = 1; i < texts.size(); ++i)
            values << storedText(texts.at(i));
        values << QStringLiteral("未审批") << storedDate(changeDay);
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
