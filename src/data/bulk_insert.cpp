#include "data/bulk_insert.h"

#include "data/database.h"

#include <QSqlError>
#include <QSqlQuery>

namespace cxycg {

BulkInsert::BulkInsert(Database &database, const QString &table, const QStringList &columns)
    : m_database(database), m_table(table), m_columns(columns),
      // SQLite looks each bound parameter up by walking the list of them, so a statement of many
      // rows costs more than it saves: one prepared row at a time is fastest there. PostgreSQL
      // pays a round trip per statement, so it gets many rows at once.
      m_rowsPerStatement(database.dialect().backend() == Backend::Sqlite
                             ? 1
                             : qMax(1, qMin(100, 30000 / qMax<int>(1, columns.size())))),
      m_fullBatch(database.connection())
{}

bool BulkInsert::add(const QVariantList &row)
{
    m_pending += row;
    if (++m_pendingRows < m_rowsPerStatement)
        return true;
    return flush();
}

QString BulkInsert::statement(int rows) const
{
    QStringList quotedColumns;
    for (const QString &column : std::as_const(m_columns))
        quotedColumns << SqlDialect::quoted(column);
    const QString oneRow = QLatin1Char('(') +
                           QStringList(m_columns.size(), QStringLiteral("?")).join(u", ") +
                           QLatin1Char(')');
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(SqlDialect::quoted(m_table), quotedColumns.join(u", "),
             QStringList(rows, oneRow).join(u", "));
}

bool BulkInsert::flush()
{
    if (m_pendingRows == 0)
        return true;
    bool written = false;
    if (m_pendingRows == m_rowsPerStatement) {
        // Full batches all have the same text: prepare it once and only bind the values.
        if (!m_fullBatchPrepared)
            m_fullBatchPrepared = m_fullBatch.prepare(statement(m_rowsPerStatement));
        if (m_fullBatchPrepared) {
            for (int i = 0; i < m_pending.size(); ++i)
                m_fullBatch.bindValue(i, storableValue(m_pending.at(i)));
            written = m_fullBatch.exec();
        }
        if (!written)
            m_lastError = errorText(m_fullBatch.lastError());
    } else {
        written = m_database.execute(statement(m_pendingRows), m_pending);
        if (!written)
            m_lastError = m_database.lastError();
    }
    m_pending.clear();
    m_pendingRows = 0;
    return written;
}

} // namespace cxycg
