#include "approval/approval_queries.h"

#include "data/database.h"
#include "data/sql_dialect.h"
#include "data/table_access.h"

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

bool readLines(Database &database, const LineQuery &query, QList<PurchaseLine> *lines,
               QString *error)
{
    lines->clear();
    const auto column = [](LineColumn lineColumn) {
        return SqlDialect::quoted(lineColumnName(lineColumn));
    };
    QStringList conditions = {column(LineColumn::Site) + QStringLiteral(" = ?")};
    QVariantList values = {query.site};
    const auto equals = [&](LineColumn lineColumn, const QString &value) {
        conditions << column(lineColumn) + QStringLiteral(" = ?");
        values << value;
    };
    if (query.state)
        equals(LineColumn::Approval, stateText(*query.state));
    if (query.deliveryNumber)
        equals(LineColumn::DeliveryNumber, *query.deliveryNumber);
    if (query.issueNumber)
        equals(LineColumn::IssueNumber, *query.issueNumber);
    // An empty text to look for filters nothing.
    if (query.goodsNameContains && !query.goodsNameContains->isEmpty()) {
        conditions << database.dialect().containsCondition(column(LineColumn::GoodsName));
        values << *query.goodsNameContains;
    }
    const LineColumns &shown = approvalGridColumns();
    const QString sql = selectLinesStatement(query.table, shown) + QStringLiteral(" WHERE ") +
                        conditions.join(QStringLiteral(" AND ")) +
                        QStringLiteral(" ORDER BY \"ID\"");
    QSqlQuery rows(database.connection());
    rows.setForwardOnly(true);
    if (!run(rows, sql, values)) {
        *error = errorText(rows.lastError());
        return false;
    }
    while (rows.next())
        lines->append(lineFromQuery(rows, query.table, shown));
    if (rows.lastError().isValid()) {
        *error = errorText(rows.lastError());
        return false;
    }
    return true;
}

bool readLineValues(Database &database, LedgerTable table, LineColumn column, const QString &site,
                    QStringList *values, QString *error)
{
    QList<ColumnText> equals;
    if (!site.isNull())
        equals << ColumnText(lineColumnName(LineColumn::Site), site);
    if (distinctValues(database, table, lineColumnName(column), equals, values))
        return true;
    *error = database.lastError();
    return false;
}

bool readSitesWithLines(Database &database, LedgerTable table, QStringList *sites, QString *error)
{
    if (indexedDistinctValues(database, table, lineColumnName(LineColumn::Site), sites))
        return true;
    *error = database.lastError();
    return false;
}

} // namespace cxycg
