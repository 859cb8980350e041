/*
 * Serves every audit row that meets a filter to a table, first counted and then read in ID order
 * through one forward-only query, both inside one transaction snapshot so the count and the rows
 * agree. The constructor opens the snapshot, counts, then runs the select. m_ready and m_error
 * tell how that went. text() moves the query forward to the row asked for and keeps that row's
 * shown texts, so rows must be asked for in rising order.
 */
#include "audit/audit_rows.h"

#include "data/sql_dialect.h"

#include <QSqlError>

namespace cxycg {

using namespace record_columns;
using namespace Qt::StringLiterals;

AuditRows::AuditRows(Database &database, const AuditFilter &filter)
    : m_snapshot(database), m_query(database.connection())
{
    // SQLite keeps one snapshot for a transaction's reads by itself; PostgreSQL's default gives
    // each statement its own, so a row committed between the count and the rows would be read
    // without being counted.
    const bool ownSnapshot = database.dialect().backend() == Backend::Sqlite ||
                             database.execute(u"SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"_s);
    // Any failure leaves m_ready false, with the store's words in m_error.
    if (!m_snapshot.isActive() || !ownSnapshot) {
        m_error = database.lastError();
        return;
    }
    qint64 count = 0;
    if (!countAuditRecords(database, filter, &count, &m_error))
        return;
    const StoredTable &stored = auditTable().stored();
    QVariantList values;
    const QString sql =
        stored.selectStatement(stored.allColumns()) +
        stored.whereClause(filter.conditions(), &values) +
        u" ORDER BY %1"_s.arg(SqlDialect::quoted(stored.columnName(at(AuditColumn::Id))));
    m_query.setForwardOnly(true);
    if (!run(m_query, sql, values)) {
        m_error = errorText(m_query.lastError());
        return;
    }
    // The count is capped at int, the table's row type.
    m_rows = int(qMin<qint64>(count, std::numeric_limits<int>::max()));
    m_ready = true;
}

QString AuditRows::caption(int column) const
{
    return auditColumnCaption(AuditShownColumn(column));
}

int AuditRows::columnWidth(int column) const
{
    // The changes column holds a JSON list of fields, so it gets three times the width of the
    // others.
    return AuditShownColumn(column) == AuditShownColumn::Changes ? 300 : 100;
}

QString AuditRows::text(int row, int column) const
{
    // The query only moves forward: every row between the current one and the one asked for is
    // read and dropped.
    while (m_current < row) {
        ++m_current;
        m_texts.clear();
        // If the rows end before the count, m_texts stays empty and those cells read empty.
        if (!m_query.next())
            continue;
        AuditRecord record;
        const QList<int> &columns = auditTable().stored().allColumns();
        for (qsizetype i = 0; i < columns.size(); ++i)
            auditTable().readValue(&record, columns.at(i), m_query.value(int(i)));
        for (int shown = 0; shown < auditShownColumnCount; ++shown)
            m_texts << auditStoredText(record, AuditShownColumn(shown));
    }
    // A row before the current one, or a column outside the shown ones, gives empty text.
    return row == m_current ? m_texts.value(column) : QString();
}

} // namespace cxycg
