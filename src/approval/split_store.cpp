#include "approval/split_store.h"

#include "data/bulk_insert.h"
#include "data/database.h"
#include "data/purchase_line.h"
#include "data/text_forms.h"

#include <QRegularExpression>
#include <cmath>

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

bool isQuantityText(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("^\\+?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    return number.match(foldFullWidth(text).trimmed()).hasMatch();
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
    m_lineIds[static_cast<std::size_t>(m_usedRowCount - 1)] = source.lineId;
    ++m_splitCount;
    m_reinsertionDue = true;
    return true;
}

namespace {

// The pending line a split row writes back: the missing quantity as a line of its own.
PurchaseLine lineOfRow(const SplitStore::Row &row)
{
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
    return line;
}

// The pending line of a missing quantity the split rows do not account for, from the approved
// line's cells and read back from the store for what the grid does not show.
PurchaseLine lineOfRemainder(const PurchaseLine &approved, const PurchaseLine &stored,
                             double missing)
{
    PurchaseLine line = stored;
    line.goodsName = approved.goodsName;
    line.specification = approved.specification;
    line.purchasePrice = approved.purchasePrice;
    line.salePrice = approved.salePrice;
    line.remark = approved.remark;
    line.quantity = plainNumberText(missing);
    line.purchaseAmount = missingAmount(missing, approved.purchasePrice);
    line.saleAmount = missingAmount(missing, approved.salePrice);
    return line;
}

} // namespace

bool SplitStore::reinsert(Database &database, const QList<PurchaseLine> &approved,
                          const QDateTime &changeDate, Reinsertion *done, QString *error) const
{
    *done = {};
    if (!m_reinsertionDue)
        return true;
    const LineColumns readColumns = {LineColumn::Site, LineColumn::StockInDate,
                                     LineColumn::DeliveryNumber, LineColumn::Unit,
                                     LineColumn::Quantity};
    QList<PurchaseLine> added;
    for (const PurchaseLine &line : approved) {
        QList<int> rows;
        double recorded = 0;
        for (int i = 0; i < m_usedRowCount; ++i) {
            if (m_lineIds[static_cast<std::size_t>(i)] == line.id && line.id > 0 &&
                !m_rows[static_cast<std::size_t>(i)][SiteCell].isEmpty()) {
                rows << i;
                recorded +=
                    numberFromText(m_rows[static_cast<std::size_t>(i)][MissingQuantityCell]);
            }
        }
        if (rows.isEmpty())
            continue;
        PurchaseLine stored;
        switch (readLineById(database, LedgerTable::PendingLines, line.id, readColumns, &stored,
                             error)) {
        case LineLookup::Failed:
            return false;
        case LineLookup::Missing:
            continue; // not approved after all; its rows wait
        case LineLookup::Found:
            break;
        }
        done->settledRows << rows;
        const double missing = missingQuantity(stored.quantity, line.quantity);
        if (!(missing > reductionThreshold))
            continue;
        if (std::abs(recorded - missing) <= reductionThreshold) {
            for (int i : std::as_const(rows))
                added << lineOfRow(m_rows[static_cast<std::size_t>(i)]);
        } else {
            added << lineOfRemainder(line, stored, missing);
        }
    }
    const LedgerTable table = LedgerTable::PendingLines;
    BulkInsert insert(database, tableName(table), lineColumnNames(enteredLineColumns()));
    const QDateTime changeDay(changeDate.date(), QTime(0, 0));
    for (PurchaseLine &line : added) {
        line.changeDate = changeDay;
        QVariantList values;
        if (!boundLineValues(line, table, enteredLineColumns(), &values, error))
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
    done->linesAdded = static_cast<int>(added.size());
    return true;
}

void SplitStore::forget(const QList<int> &rows)
{
    int kept = 0;
    for (int i = 0; i < m_usedRowCount; ++i) {
        const auto from = static_cast<std::size_t>(i);
        if (rows.contains(i) || m_rows[from][SiteCell].isEmpty())
            continue;
        const auto to = static_cast<std::size_t>(kept++);
        m_rows[to] = m_rows[from];
        m_lineIds[to] = m_lineIds[from];
    }
    for (int i = kept; i < m_usedRowCount; ++i) {
        m_rows[static_cast<std::size_t>(i)] = Row{};
        m_lineIds[static_cast<std::size_t>(i)] = 0;
    }
    m_usedRowCount = kept;
    m_splitCount = kept;
    m_reinsertionDue = kept > 0;
}

} // namespace cxycg
