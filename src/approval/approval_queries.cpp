#include "approval/approval_queries.h"

#include "data/database.h"
#include "data/sql_dialect.h"
#include "data/table_access.h"
#include "data/text_forms.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace cxycg {

const LineColumns &approvalGridColumns()
{
    static const LineColumns columns = {
        LineColumn::Site,           LineColumn::StockInDate,
        LineColumn::IssueDate,      LineColumn::GoodsName,
        LineColumn::Specification,  LineColumn::Unit,
        LineColumn::Quantity,       LineColumn::PurchasePrice,
        LineColumn::SalePrice,      LineColumn::PurchaseAmount,
        LineColumn::SaleAmount,     LineColumn::Remark,
        LineColumn::Approval,       LineColumn::Id,
        LineColumn::PaymentRemark,  LineColumn::PaymentDate,
        LineColumn::DeliveryNumber,
    };
    return columns;
}

namespace {

QString quotedColumn(LineColumn lineColumn)
{
    return SqlDialect::quoted(lineColumnName(lineColumn));
}

// The query's condition, after " WHERE ", with its values.
QString lineCondition(const Database &database, const LineQuery &query, QVariantList *values)
{
    QStringList conditions = {quotedColumn(LineColumn::Site) + QStringLiteral(" = ?")};
    *values = {query.site};
    const auto equals = [&](LineColumn lineColumn, const QString &value) {
        conditions << quotedColumn(lineColumn) + QStringLiteral(" = ?");
        *values << value;
    };
    if (query.state)
        equals(LineColumn::Approval, stateText(*query.state));
    if (query.deliveryNumber)
        equals(LineColumn::DeliveryNumber, *query.deliveryNumber);
    if (query.issueNumber)
        equals(LineColumn::IssueNumber, *query.issueNumber);
    // An empty text to look for filters nothing.
    if (query.goodsNameContains && !query.goodsNameContains->isEmpty()) {
        conditions << database.dialect().containsCondition(quotedColumn(LineColumn::GoodsName));
        *values << *query.goodsNameContains;
    }
    return conditions.join(QStringLiteral(" AND "));
}

bool readRows(Database &database, LedgerTable table, const QString &sql, const QVariantList &values,
              QList<PurchaseLine> *lines, QString *error)
{
    const LineColumns &shown = approvalGridColumns();
    QSqlQuery rows(database.connection());
    rows.setForwardOnly(true);
    if (!run(rows, sql, values)) {
        *error = errorText(rows.lastError());
        return false;
    }
    while (rows.next())
        lines->append(lineFromQuery(rows, table, shown));
    if (rows.lastError().isValid()) {
        *error = errorText(rows.lastError());
        return false;
    }
    return true;
}

} // namespace

bool readLines(Database &database, const LineQuery &query, QList<PurchaseLine> *lines,
               QString *error)
{
    lines->clear();
    QVariantList values;
    const QString sql = selectLinesStatement(query.table, approvalGridColumns()) +
                        QStringLiteral(" WHERE ") + lineCondition(database, query, &values) +
                        QStringLiteral(" ORDER BY \"ID\"");
    return readRows(database, query.table, sql, values, lines, error);
}

QString lineIdsSelection(const Database &database, const LineQuery &query, QVariantList *values)
{
    return QStringLiteral("SELECT \"ID\", %1, %2, %3 FROM %4 WHERE ")
               .arg(quotedColumn(LineColumn::Quantity), quotedColumn(LineColumn::PurchaseAmount),
                    quotedColumn(LineColumn::SaleAmount),
                    SqlDialect::quoted(tableName(query.table))) +
           lineCondition(database, query, values);
}

void addLineNumbers(const QSqlQuery &row, LineTotals *totals)
{
    totals->quantity += numberFromText(row.value(1).toString());
    totals->purchaseAmount += numberFromText(row.value(2).toString());
    totals->saleAmount += numberFromText(row.value(3).toString());
}

bool readLinesById(Database &database, LedgerTable table, const QList<qint64> &ids,
                   QList<PurchaseLine> *lines, QString *error)
{
    lines->clear();
    if (ids.isEmpty())
        return true;
    QVariantList values;
    QStringList marks;
    for (qint64 id : ids) {
        values << id;
        marks << QStringLiteral("?");
    }
    QList<PurchaseLine> found;
    if (!readRows(database, table,
                  selectLinesStatement(table, approvalGridColumns()) +
                      QStringLiteral(" WHERE \"ID\" IN (") + marks.join(u", ") + u')',
                  values, &found, error)) {
        return false;
    }
    QHash<qint64, PurchaseLine> byId;
    for (const PurchaseLine &line : std::as_const(found))
        byId.insert(line.id, line);
    lines->reserve(ids.size());
    for (qint64 id : ids) {
        // A line gone meanwhile shows empty but keeps its ID, so nothing acts on another line.
        PurchaseLine line = byId.value(id);
        line.id = id;
        lines->append(line);
    }
    return true;
}

QString lineValuesSelection(LedgerTable table, const QList<LineColumn> &columns)
{
    QStringList selected = {QStringLiteral("\"ID\"")};
    for (LineColumn column : columns)
        selected << quotedColumn(column);
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
        .arg(selected.join(u", "), SqlDialect::quoted(tableName(table)),
             quotedColumn(LineColumn::Site));
}

bool readSitesWithLines(Database &database, LedgerTable table, QStringList *sites, QString *error)
{
    if (indexedDistinctValues(database, table, lineColumnName(LineColumn::Site), sites))
        return true;
    *error = database.lastError();
    return false;
}

} // namespace cxycg
