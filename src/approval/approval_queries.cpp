/*
 * Builds and runs the SQL reads behind the approval grids, with every value bound. One condition
 * builder narrows a site's lines by the query's optional state, numbers and goods-name text. It
 * serves both the full read in ID order and the lighter ID-and-numbers selection that
 * SlicedLineRead steps through. Pages are then read back by ID list and put in the order of the
 * IDs. IdListStatement prepares a statement on its first run and binds the ID list as its last
 * value; LineStateRead uses it to read states lineIdsPerStatement IDs at a time, and the drop-down
 * look-ups pass straight to the table helpers.
 */
#include "approval/approval_queries.h"

#include "approval/sliced_line_read.h"
#include "data/database.h"
#include "data/sql_dialect.h"
#include "data/table_access.h"
#include "data/text_forms.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace cxycg {

// This order fixes the grid's columns 1 to 17 and the indexes ApprovalGrid reads them by.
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

// The column's stored name, quoted for SQL by the dialect.
QString quotedColumn(LineColumn lineColumn)
{
    return SqlDialect::quoted(lineColumnName(lineColumn));
}

// The query's condition, after " WHERE ", with its values.
QString lineCondition(const Database &database, const LineQuery &query, QVariantList *values)
{
    // The site is always the first condition and the first value. Each other condition appends its
    // placeholder and its value together, so the ? marks and the values stay in the same order.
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
        // The search text is bound as it stands; the dialect's condition decides how it is
        // matched.
        conditions << database.dialect().containsCondition(quotedColumn(LineColumn::GoodsName));
        *values << *query.goodsNameContains;
    }
    return conditions.join(QStringLiteral(" AND "));
}

// " WHERE "ID" is one of the IDs", whose list it adds to the values.
QString idsCondition(const Database &database, const QList<qint64> &ids, QVariantList *values)
{
    *values << database.dialect().idListText(ids);
    return QStringLiteral(" WHERE ") +
           database.dialect().idListCondition(quotedColumn(LineColumn::Id));
}

bool readRows(Database &database, LedgerTable table, const QString &sql, const QVariantList &values,
              QList<PurchaseLine> *lines, QString *error)
{
    const LineColumns &shown = approvalGridColumns();
    QSqlQuery rows(database.connection());
    // Forward only: the rows are read once, in order.
    rows.setForwardOnly(true);
    if (!run(rows, sql, values)) {
        *error = errorText(rows.lastError());
        return false;
    }
    while (rows.next())
        lines->append(lineFromQuery(rows, table, shown));
    // A failure while stepping through the rows is caught after the loop; the lines read before it
    // stay in *lines.
    if (rows.lastError().isValid()) {
        *error = errorText(rows.lastError());
        return false;
    }
    return true;
}

QString idOrder()
{
    return QStringLiteral(" ORDER BY ") + quotedColumn(LineColumn::Id);
}

} // namespace

bool readLines(Database &database, const LineQuery &query, QList<PurchaseLine> *lines,
               QString *error)
{
    // Cleared first, so that after a failure *lines holds only the rows read before it.
    lines->clear();
    QVariantList values;
    const QString sql = selectLinesStatement(query.table, approvalGridColumns()) +
                        QStringLiteral(" WHERE ") + lineCondition(database, query, &values) +
                        idOrder();
    return readRows(database, query.table, sql, values, lines, error);
}

QString lineIdsSelection(const Database &database, const LineQuery &query, QVariantList *values)
{
    // Only the ID and the three numbers the totals add are selected, with no ORDER BY;
    // startLineNumbersRead reads them back at positions 0 to 3.
    return selectLinesStatement(query.table, {LineColumn::Id, LineColumn::Quantity,
                                              LineColumn::PurchaseAmount, LineColumn::SaleAmount}) +
           QStringLiteral(" WHERE ") + lineCondition(database, query, values);
}

LineTotals &LineTotals::operator+=(const LineTotals &other)
{
    quantity += other.quantity;
    purchaseAmount += other.purchaseAmount;
    saleAmount += other.saleAmount;
    return *this;
}

void startLineNumbersRead(SlicedLineRead &read, const Database &database, const LineQuery &query,
                          LineNumbersTaker take)
{
    QVariantList values;
    const QString selection = lineIdsSelection(database, query, &values);
    read.start(selection, values, [take = std::move(take)](const QSqlQuery &row) {
        // The numbers are read from their text by numberFromText, the same reading
        // ApprovalGrid::totals uses for cells.
        take(row.value(0).toLongLong(),
             {numberFromText(row.value(1).toString()), numberFromText(row.value(2).toString()),
              numberFromText(row.value(3).toString())});
    });
}

bool readLinesById(Database &database, LedgerTable table, const QList<qint64> &ids,
                   QList<PurchaseLine> *lines, QString *error)
{
    lines->clear();
    // With no IDs, no statement runs.
    if (ids.isEmpty())
        return true;
    QVariantList values;
    QList<PurchaseLine> found;
    if (!readRows(database, table,
                  selectLinesStatement(table, approvalGridColumns()) +
                      idsCondition(database, ids, &values),
                  values, &found, error)) {
        return false;
    }
    // The rows come back in the store's order; the hash restores the order of ids, and an ID given
    // twice gets the same line twice.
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

IdListStatement::IdListStatement(Database &database, const QString &sql)
    : m_database(database), m_sql(sql)
{}

IdListStatement::~IdListStatement() = default;

bool IdListStatement::exec(const QVariantList &values, const QList<qint64> &ids, QSqlError *failure)
{
    // Prepared on the first run and kept for later runs; a failed prepare is dropped, so the next
    // exec tries again.
    if (!m_query) {
        m_query.emplace(m_database.connection());
        m_query->setForwardOnly(true);
        if (!m_query->prepare(m_sql)) {
            *failure = m_query->lastError();
            m_query.reset();
            return false;
        }
    }
    // The values take positions 0 onward and the ID list the position after them; with two values,
    // the IDs are bound at 2.
    int at = 0;
    for (const QVariant &value : values)
        m_query->bindValue(at++, storableValue(value));
    m_query->bindValue(at, m_database.dialect().idListText(ids));
    if (m_query->exec())
        return true;
    *failure = m_query->lastError();
    return false;
}

namespace {

const LineColumns &stateReadColumns()
{
    static const LineColumns columns = {LineColumn::Id, LineColumn::Approval, LineColumn::Asset,
                                        LineColumn::Payment};
    return columns;
}

} // namespace

LineStateRead::LineStateRead(Database &database, LedgerTable table)
    : m_table(table),
      m_statement(database, selectLinesStatement(table, stateReadColumns()) +
                                QStringLiteral(" WHERE ") +
                                database.dialect().idListCondition(quotedColumn(LineColumn::Id)))
{}

bool LineStateRead::read(const QList<qint64> &ids, QHash<qint64, LineState> *states,
                         QSqlError *failure)
{
    // IDs go in chunks of lineIdsPerStatement, so 1200 IDs run as 500, 500 and 200; an empty list
    // runs nothing and returns true.
    for (qsizetype first = 0; first < ids.size(); first += lineIdsPerStatement) {
        if (!m_statement.exec({}, ids.mid(first, lineIdsPerStatement), failure))
            return false;
        QSqlQuery &rows = m_statement.query();
        while (rows.next()) {
            const PurchaseLine line = lineFromQuery(rows, m_table, stateReadColumns());
            // An ID with no row adds nothing to *states.
            states->insert(line.id, line.state);
        }
        if (rows.lastError().isValid()) {
            *failure = rows.lastError();
            return false;
        }
    }
    return true;
}

bool readLineValues(Database &database, LedgerTable table, const QString &site, LineColumn column,
                    QStringList *values, QString *error)
{
    // The values come only from lines whose site equals the given site.
    if (distinctValues(database, table, lineColumnName(column),
                       {{lineColumnName(LineColumn::Site), site}}, values)) {
        return true;
    }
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
