#include "approval/split_store.h"

#include "data/audit_trail.h"
#include "data/database.h"
#include "data/line_trail.h"
#include "data/purchase_line.h"
#include "data/text_forms.h"

#include <QRegularExpression>
#include <cmath>

namespace cxycg {
namespace {

// The amount of the missing quantity at the price; no price, no amount.
QString missingAmount(double missing, const QString &price)
{
    return price.isEmpty() ? QString() : twoDecimalText(missing * numberFromText(price));
}

// A row recorded without a site is no line to write back: it is passed over and dropped with
// the next settled ones.
bool writesBack(const PurchaseLine &missingPart)
{
    return !missingPart.site.isEmpty();
}

// The missing quantity and its amounts at the line's prices (empty where a price is empty).
void setMissingQuantity(PurchaseLine *line, double missing)
{
    line->quantity = plainNumberText(missing);
    line->purchaseAmount = missingAmount(missing, line->purchasePrice);
    line->saleAmount = missingAmount(missing, line->salePrice);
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

bool SplitStore::record(const PurchaseLine &lowered, double missing)
{
    if (m_rows.size() >= rowCount)
        return false;
    PurchaseLine part;
    part.site = lowered.site;
    part.stockInDate = lowered.stockInDate;
    part.deliveryNumber = lowered.deliveryNumber;
    part.goodsName = lowered.goodsName;
    part.specification = lowered.specification;
    part.unit = lowered.unit;
    part.purchasePrice = lowered.purchasePrice;
    part.salePrice = lowered.salePrice;
    part.remark = lowered.remark;
    setMissingQuantity(&part, missing);
    m_rows.append({lowered.id, part});
    ++m_splitCount;
    m_reinsertionDue = true;
    return true;
}

namespace {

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
    setMissingQuantity(&line, missing);
    return line;
}

} // namespace

bool SplitStore::reinsert(Database &database, const QList<PurchaseLine> &approved,
                          const QDateTime &changeDate, const QString &issueNumber,
                          Reinsertion *done, QString *error) const
{
    *done = {};
    if (!m_reinsertionDue)
        return true;
    // The lines written back are all or none; inside an approval run's transaction this is a
    // savepoint of it.
    Transaction transaction(database);
    if (!transaction.isActive()) {
        *error = database.lastError();
        return false;
    }
    const LineColumns readColumns = {LineColumn::Site, LineColumn::StockInDate,
                                     LineColumn::DeliveryNumber, LineColumn::Unit,
                                     LineColumn::Quantity};
    QList<PurchaseLine> added;
    for (const PurchaseLine &line : approved) {
        QList<int> rows;
        double recorded = 0;
        for (int i = 0; i < m_rows.size(); ++i) {
            const Row &row = m_rows.at(i);
            if (row.lineId == line.id && line.id > 0 && writesBack(row.missingPart)) {
                rows << i;
                recorded += numberFromText(row.missingPart.quantity);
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
                added << m_rows.at(i).missingPart;
        } else {
            added << lineOfRemainder(line, stored, missing);
        }
    }
    const QDateTime changeDay(changeDate.date(), QTime(0, 0));
    AuditEvent event;
    event.action = AuditAction::Split;
    event.table = tableName(LedgerTable::PendingLines);
    event.issueNumber = issueNumber;
    QList<QString> sites;
    for (PurchaseLine &line : added) {
        line.changeDate = changeDay;
        qint64 id = 0;
        if (!insertLine(database, LedgerTable::PendingLines, line, enteredLineColumns(), &id,
                        error))
            return false;
        event.recordIds << id;
        sites << line.site;
    }
    event.site = sharedText(sites);
    if (!added.isEmpty() && !recordAuditEvent(database, event, error))
        return false;
    if (!transaction.commit()) {
        *error = database.lastError();
        return false;
    }
    done->linesAdded = static_cast<int>(added.size());
    return true;
}

void SplitStore::forget(const QList<int> &rows)
{
    QList<Row> kept;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (!rows.contains(i) && writesBack(m_rows.at(i).missingPart))
            kept << m_rows.at(i);
    }
    m_rows = kept;
    m_splitCount = int(kept.size());
    m_reinsertionDue = !kept.isEmpty();
}

} // namespace cxycg
