/*
 * Runs one statement on a raw SQLite connection and hands its rows out one at a time. The
 * constructor checks the values' types, prepares the SQL and binds each value through
 * storableValue, keeping the first failure in m_error. isReady() then says whether next() may
 * step. The destructor finalizes any statement that was prepared, including one whose binding
 * failed.
 */
#include "data/sqlite_read.h"

#include "data/database.h"

#include <QByteArray>
#include <algorithm>
#include <sqlite3.h>

namespace cxycg {

namespace {

// The accepted types are the ones bind() below handles. An invalid QVariant (UnknownType) passes
// this check and is bound as NULL by bind()'s default branch.
bool isBindable(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Bool:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// Parameters are numbered from 1. A null QString binds NULL, not an empty text. SQLITE_TRANSIENT
// makes SQLite copy the UTF-16 bytes, so the text need not outlive the call. The length is in
// bytes: 3 characters give 6.
int bind(sqlite3_stmt *statement, int parameter, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString &text = *static_cast<const QString *>(value.constData());
        if (text.isNull())
            return sqlite3_bind_null(statement, parameter);
        return sqlite3_bind_text16(statement, parameter, text.utf16(),
                                   int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        return sqlite3_bind_int64(statement, parameter, value.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(statement, parameter, value.toDouble());
    default:
        return sqlite3_bind_null(statement, parameter);
    }
}

} // namespace

SqliteRead::SqliteRead(sqlite3 *connection, const QString &sql, const QVariantList &values)
{
    if (!binds(values)) {
        m_error = QStringLiteral("a value of type %1 cannot be bound")
                      .arg(QString::fromLatin1(values.first().typeName()));
        return;
    }
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(connection, utf8.constData(), int(utf8.size()), &m_statement, nullptr) !=
        SQLITE_OK) {
        m_error = QString::fromUtf8(sqlite3_errmsg(connection));
        // A failed prepare may still leave a statement behind. Finalizing it and nulling the
        // pointer keeps isReady() false and keeps the destructor harmless.
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        return;
    }
    for (int at = 0; at < values.size(); ++at) {
        // After a failed bind the statement is kept, but the error that takeError() sets makes
        // isReady() false, so next() never steps it.
        if (bind(m_statement, at + 1, storableValue(values.at(at))) != SQLITE_OK) {
            takeError();
            return;
        }
    }
}

SqliteRead::~SqliteRead()
{
    sqlite3_finalize(m_statement); // a null statement is a no-op
}

bool SqliteRead::binds(const QVariantList &values)
{
    return std::all_of(values.cbegin(), values.cend(), isBindable);
}

bool SqliteRead::next()
{
    if (!isReady())
        return false;
    const int stepped = sqlite3_step(m_statement);
    if (stepped == SQLITE_ROW)
        return true;
    // SQLITE_DONE ends the rows without an error. Any other code is recorded, after which
    // isReady() is false and every later call returns false.
    if (stepped != SQLITE_DONE)
        takeError();
    return false;
}

qint64 SqliteRead::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

QVariant SqliteRead::value(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_INTEGER:
        return sqlite3_column_int64(m_statement, column);
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_statement, column);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(m_statement, column)),
                          sqlite3_column_bytes(m_statement, column));
    default: {
        // The text first, then its length: asked the other way round, SQLite may convert twice.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column));
    }
    }
}

// The message comes from the statement's own connection. The fallback keeps m_error non-empty,
// which isReady() relies on to report the failure.
void SqliteRead::takeError()
{
    m_error = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_statement)));
    if (m_error.isEmpty())
        m_error = QStringLiteral("SQLite error");
}

} // namespace cxycg
