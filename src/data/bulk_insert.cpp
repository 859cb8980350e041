#include "data/bulk_insert.h"

#include "data/database.h"

#include <QSqlError>
#include <QSqlQuery>

namespace cxycg {

BulkInsert::BulkInsert(Database &database, const QString &table, const QStringList &columns)
    : m_database(database), m_table(table), m_columns(columns),
      // Both backends cap the values one statement may bind (SQLite at 32,766).
      m_rowsPerStatement(qMax(1, qMin(200, 30000 / qMax<int>(1, columns.size()))))
{
}

bool BulkInsert::add(const QVariantList &row)
{
    m_pending += row;
    if (++m_pendingRows < m_rowsPerStatement)
        return true;
    return flush();
}

bool BulkInsert::flush()
{
    if (m_pendingRows == 0)
        return true;
    QStringList quotedColumns;
    for (const QString &column : std::as_const(m_columns))
        quotedColumns << SqlDialect::quoted(column);
    const QString oneRow =
        QLatin1Char('(') + QStringList(m_columns.size(), QStringLiteral("?")).join(u", ") +
        QLatin1Char(')');
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                            .arg(SqlDialect::quoted(m_table), quotedColumns.join(u", "),
                                 QStringList(m_pendingRows, oneRow).join(u", "));
    const bool written = m_database.execute(sql, m_pending);
    if (!written)
        m_lastError = m_database.lastError();
    m_pending.clear();
    m_pendingRows = 0;
    return written;
}

} // namespace cxycg
