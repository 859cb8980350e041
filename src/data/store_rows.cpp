/*
 * Reads a statement's rows through one of two paths, chosen once in the constructor. It uses an
 * SqliteRowReader when Path::Fastest is asked, sqliteHandle() gives a handle and every value binds
 * there, and a QSqlQuery otherwise. Each later call checks m_sqlite first, and errors come from
 * the reader or from m_error.
 */
#include "data/store_rows.h"

#include "data/database.h"

#include <QSqlError>

namespace cxycg {

StoreRows::StoreRows(Database &database, const QString &sql, const QVariantList &values,
                     Reading reading, Path path)
{
    if (path == Path::Fastest && sqliteHandle(database.connection()) &&
        SqliteRowReader::binds(values)) {
        m_sqlite = std::make_unique<SqliteRowReader>(database, sql, values);
        return;
    }
    m_query = QSqlQuery(database.connection());
    m_query.setForwardOnly(reading == Reading::ForwardOnly);
    if (!run(m_query, sql, values))
        m_error = errorText(m_query.lastError());
}

bool StoreRows::next()
{
    if (m_sqlite)
        return m_sqlite->next();
    if (!m_error.isEmpty())
        return false;
    if (m_query.next())
        return true;
    // A false next() is both the end and a failure; only a valid lastError() tells them apart.
    if (m_query.lastError().isValid())
        m_error = errorText(m_query.lastError());
    return false;
}

qint64 StoreRows::integer(int column) const
{
    return m_sqlite ? m_sqlite->integer(column) : m_query.value(column).toLongLong();
}

QVariant StoreRows::value(int column) const
{
    return m_sqlite ? m_sqlite->value(column) : m_query.value(column);
}

bool StoreRows::text(int column, QByteArrayView *utf8)
{
    if (m_sqlite) {
        if (m_sqlite->type(column) != SqliteRowReader::Type::Text)
            return false;
        *utf8 = m_sqlite->bytes(column);
        return utf8->isValidUtf8();
    }
    const QVariant stored = m_query.value(column);
    if (stored.typeId() != QMetaType::QString || stored.isNull())
        return false;
    // Kept in m_utf8 so the view outlives this call, until the next text().
    m_utf8 = stored.toString().toUtf8();
    *utf8 = m_utf8;
    return true;
}

QString StoreRows::error() const
{
    return m_sqlite ? m_sqlite->error() : m_error;
}

} // namespace cxycg
