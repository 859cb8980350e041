#include "data/bulk_insert.h"

#include "data/database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>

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
{
    // Qt's driver copies every value into a list of its own, converts it through QVariant and
    // looks its type up again for each row: more than SQLite itself spends on the insert. On
    // SQLite the prepared row is bound directly; the store's connection, so its transaction.
    if (sqlite3 *sqlite = sqliteHandle(database.connection())) {
        const QByteArray sql = statement(1).toUtf8();
        if (sqlite3_prepare_v2(sqlite, sql.constData(), int(sql.size()), &m_sqliteRow, nullptr) !=
            SQLITE_OK) {
            // Written through the driver instead, which reports the same error on the first row.
            m_sqliteRow = nullptr;
        }
        m_utf8Values.resize(columns.size());
    }
}

BulkInsert::~BulkInsert()
{
    sqlite3_finalize(m_sqliteRow); // a null statement is a no-op
}

bool BulkInsert::writeSqliteRow(const QVariantList &row, bool *bound)
{
    *bound = true;
    if (row.size() != m_columns.size()) {
        m_lastError =
            QStringLiteral("一行有 %1 个值，表有 %2 列").arg(row.size()).arg(m_columns.size());
        return false;
    }
    for (int i = 0; i < row.size(); ++i) {
        const QVariant value = storableValue(row.at(i));
        const int parameter = i + 1;
        int result = SQLITE_OK;
        // As Qt's driver binds them: a null value (a null text included) as NULL, whole numbers
        // and truth values as integers, texts as UTF-16.
        switch (value.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            result = sqlite3_bind_null(m_sqliteRow, parameter);
            break;
        case QMetaType::QString: {
            const QString &text = *static_cast<const QString *>(value.constData());
            if (text.isNull()) {
                result = sqlite3_bind_null(m_sqliteRow, parameter);
                break;
            }
            // Bound as UTF-8, the ledger's own encoding, from a buffer of the column's that
            // outlives the step: SQLite neither converts nor copies the text then.
            QByteArray &utf8 = m_utf8Values[i];
            utf8.resize(m_utf8Encoder.requiredSpace(text.size()));
            const char *end = m_utf8Encoder.appendToBuffer(utf8.data(), text);
            result = sqlite3_bind_text(m_sqliteRow, parameter, utf8.constData(),
                                       int(end - utf8.constData()), SQLITE_STATIC);
            break;
        }
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Bool:
            result = sqlite3_bind_int64(m_sqliteRow, parameter, value.toLongLong());
            break;
        case QMetaType::Double:
            result = sqlite3_bind_double(m_sqliteRow, parameter, value.toDouble());
            break;
        default:
            *bound = false;
            sqlite3_clear_bindings(m_sqliteRow);
            return false;
        }
        if (result != SQLITE_OK) {
            m_lastError = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_sqliteRow)));
            sqlite3_clear_bindings(m_sqliteRow);
            return false;
        }
    }
    const int stepped = sqlite3_step(m_sqliteRow);
    if (stepped != SQLITE_DONE)
        m_lastError = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_sqliteRow)));
    else if (m_keptIds)
        m_keptIds->append(sqlite3_last_insert_rowid(sqlite3_db_handle(m_sqliteRow)));
    sqlite3_reset(m_sqliteRow);
    sqlite3_clear_bindings(m_sqliteRow);
    return stepped == SQLITE_DONE;
}

bool BulkInsert::add(const QVariantList &row)
{
    if (m_sqliteRow) {
        bool bound = true;
        if (writeSqliteRow(row, &bound))
            return true;
        if (bound)
            return false;
    }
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
    // The rows' IDs come back with the statement where the store can give them (PostgreSQL);
    // SQLite tells the one row's ID after it.
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
               .arg(SqlDialect::quoted(m_table), quotedColumns.join(u", "),
                    QStringList(rows, oneRow).join(u", ")) +
           (m_keptIds ? m_database.dialect().returningIdClause() : QString());
}

bool BulkInsert::takeIds(QSqlQuery &query)
{
    if (!m_keptIds)
        return true;
    if (!query.isSelect()) {
        m_keptIds->append(query.lastInsertId().toLongLong());
        return true;
    }
    while (query.next())
        m_keptIds->append(query.value(0).toLongLong());
    return !query.lastError().isValid();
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
            written = m_fullBatch.exec() && takeIds(m_fullBatch);
        }
        if (!written)
            m_lastError = errorText(m_fullBatch.lastError());
    } else if (m_keptIds) {
        QSqlQuery rest(m_database.connection());
        written = run(rest, statement(m_pendingRows), m_pending) && takeIds(rest);
        if (!written)
            m_lastError = errorText(rest.lastError());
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
