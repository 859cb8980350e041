#include "collection/collection_batches.h"

#include "data/database.h"
#include "data/ledger_records.h"
#include "data/purchase_line.h"
#include "data/sql_dialect.h"
#include "data/text_forms.h"

#include <QSqlError>
#include <QSqlQuery>
#include <cmath>

namespace cxycg {
namespace {

QString column(LineColumn line)
{
    return SqlDialect::quoted(lineColumnName(line));
}

// A sum of 0 has nothing to collect; sums of two-decimal amounts are never closer to 0 than
// half a cent unless they are 0.
bool isZeroSum(double sum)
{
    return std::fabs(sum) < 0.005;
}

// One pass over the approved lines groups them by site and 出款编号; each group brings its first
// line's ID, its sales per class (consumables, fixed assets, neither: each line's amount is read
// once), its purchases and, per class, how many of its lines are not yet paid. The sites come
// from their own table, earliest registration first; the first line's dates are read by its ID.
// The (site, 出款编号) index of the approved lines holds every column the grouping reads, in the
// grouping's order: the store reads that index alone, with no sort.
// Bound values: the two asset classes (for the sums, again for "neither" and again for the
// unpaid counts, each with the paid state), then the approved state.
QString batchesStatement()
{
    const QString site = column(LineColumn::Site);
    const QString remark = column(LineColumn::PaymentRemark);
    const QString sale = QStringLiteral("num(%1)").arg(column(LineColumn::SaleAmount));
    const QString asset = column(LineColumn::Asset);
    const QString payment = column(LineColumn::Payment);
    const QString lines = SqlDialect::quoted(tableName(LedgerTable::ApprovedLines));
    const QString sites = SqlDialect::quoted(tableName(LedgerTable::Sites));
    const QString siteName = SqlDialect::quoted(siteTable().columnName(SiteColumn::Name));
    return QStringLiteral(
               "SELECT g.site, g.remark, g.first_id, g.o, g.p, g.c, g.f, g.c_open, g.f_open, "
               "l.%1, l.%2 FROM ("
               "SELECT %3 AS site, %4 AS remark, MIN(\"ID\") AS first_id, "
               "SUM(num(%6)) AS p, "
               "SUM(CASE WHEN %7 = ? THEN %5 ELSE 0 END) AS c, "
               "SUM(CASE WHEN %7 = ? THEN %5 ELSE 0 END) AS f, "
               "SUM(CASE WHEN %7 IS NULL OR (%7 <> ? AND %7 <> ?) THEN %5 ELSE 0 END) AS o, "
               "SUM(CASE WHEN %7 = ? AND (%8 IS NULL OR %8 <> ?) THEN 1 ELSE 0 END) AS c_open, "
               "SUM(CASE WHEN %7 = ? AND (%8 IS NULL OR %8 <> ?) THEN 1 ELSE 0 END) AS f_open "
               "FROM %9 WHERE %10 = ? AND %4 IS NOT NULL AND %4 <> '' GROUP BY %3, %4) g "
               "JOIN (SELECT %12 AS name, MIN(\"ID\") AS position FROM %11 "
               "WHERE %12 IS NOT NULL AND %12 <> '' GROUP BY %12) r "
               "ON r.name = g.site "
               "JOIN %9 l ON l.\"ID\" = g.first_id "
               "ORDER BY r.position, g.first_id")
        .arg(column(LineColumn::IssueDate), column(LineColumn::PaymentDate), site, remark, sale,
             column(LineColumn::PurchaseAmount), asset, payment, lines,
             column(LineColumn::Approval), sites, siteName);
}

} // namespace

bool readCollectionBatches(Database &database, QList<CollectionBatch> *batches, QString *error)
{
    batches->clear();
    const QString consumable = stateText(AssetClass::Consumable);
    const QString fixed = stateText(AssetClass::FixedAsset);
    const QString paid = stateText(PaymentState::Paid);
    QSqlQuery query(database.connection());
    query.setForwardOnly(true);
    if (!run(query, batchesStatement(),
             {consumable, fixed, consumable, fixed, consumable, paid, fixed, paid,
              stateText(ApprovalState::Approved)})) {
        *error = errorText(query.lastError());
        return false;
    }
    while (query.next()) {
        CollectionBatch batch;
        batch.site = query.value(0).toString();
        batch.paymentRemark = query.value(1).toString();
        batch.firstLineId = query.value(2).toLongLong();
        batch.purchases = query.value(4).toDouble();
        batch.consumables = query.value(5).toDouble();
        batch.fixedAssets = query.value(6).toDouble();
        batch.sales = batch.consumables + batch.fixedAssets + query.value(3).toDouble();
        batch.consumablesPaid = isZeroSum(batch.consumables) || query.value(7).toLongLong() == 0;
        batch.fixedAssetsPaid = isZeroSum(batch.fixedAssets) || query.value(8).toLongLong() == 0;
        batch.issueDate = SqlDialect::dateFromStored(query.value(9));
        batch.paymentDate = SqlDialect::dateFromStored(query.value(10));
        batches->append(batch);
    }
    if (query.lastError().isValid()) {
        *error = errorText(query.lastError());
        return false;
    }
    return true;
}

QString paidMark(bool paid)
{
    return paid ? QStringLiteral("√") : QStringLiteral("X");
}

namespace {
bool isMissingDate(const QDateTime &date)
{
    return !date.isValid() || date.date() == emptyDate().date();
}
} // namespace

QString batchDateText(const QDateTime &date)
{
    return isMissingDate(date) ? QString() : dateText(date);
}

std::optional<qint64> daysRemaining(const QDateTime &paymentDate, const QDate &today)
{
    if (isMissingDate(paymentDate))
        return std::nullopt;
    return today.daysTo(paymentDate.date());
}

QString remainingText(const CollectionBatch &batch, const QDate &today)
{
    if (batch.fullyPaid())
        return paidBackText();
    const std::optional<qint64> days = daysRemaining(batch.paymentDate, today);
    return days ? QString::number(*days) + QStringLiteral(" 天") : QString();
}

bool collectionPrintTitle(Database &database, const QString &headerName, QString *title,
                          QString *error)
{
    title->clear();
    // The first header of the name, as every list of headers shows them; an empty name names
    // none.
    PrintHeaderRow header;
    const RecordLookup found =
        headerName.isEmpty()
            ? RecordLookup::Missing
            : printHeaderTable().readFirst(
                  database, {{at(PrintHeaderColumn::StatementName), headerName}}, &header, error);
    if (found == RecordLookup::Failed)
        return false;
    if (found == RecordLookup::Found)
        *title = header.deliverer + QStringLiteral("（回款明细）");
    return true;
}

} // namespace cxycg
