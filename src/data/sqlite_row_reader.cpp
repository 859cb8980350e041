/*
 * Steps through the rows of one statement on the SQLite connection beneath a Database, reading
 * each column by the type SQLite stored it as. The constructor prepares the SQL, counts its
 * columns and binds the values. Any failure leaves m_statement null and m_error set, so next()
 * returns false at once. On each row, callers ask type(), bytes(), integer(), value() or
 * isWellFormedText() of a column. Texts are decoded from the UTF-8 SQLite keeps, with SQLite's own
 * UTF-16 conversion as the fallback for bytes that are not valid UTF-8.
 */
#include "data/sqlite_row_reader.h"

#include "data/database.h"

#include <algorithm>
#include <sqlite3.h>

namespace cxycg {

SqliteRowReader::SqliteRowReader(Database &database, const QString &sql, const QVariantList &values)
{
    sqlite3 *sqlite = sqliteHandle(database.connection());
    // A connection that yields no SQLite handle stops here, with m_statement still null.
    if (!sqlite) {
        m_error = QStringLiteral("不是 SQLite 数据库");
        return;
    }
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(sqlite, text.constData(), int(text.size()), &m_statement, nullptr) !=
        SQLITE_OK) {
        m_error = QString::fromUtf8(sqlite3_errmsg(sqlite));
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        return;
    }
    m_columns = sqlite3_column_count(m_statement);
    // A binding failure drops the statement so that next() returns false. bind() has already set
    // m_error by then.
    if (!bind(values)) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

SqliteRowReader::~SqliteRowReader()
{
    sqlite3_finalize(m_statement); // a null statement is a no-op
}

QString SqliteRowReader::connectionError() const
{
    // This needs a live statement, because the message is taken from the statement's connection.
    return QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_statement)));
}

bool SqliteRowReader::binds(const QVariantList &values)
{
    return std::all_of(values.cbegin(), values.cend(), [](const QVariant &value) {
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
    });
}

bool SqliteRowReader::bind(const QVariantList &values)
{
    if (!binds(values)) {
        // Finds the first value that cannot be bound so the message can name its type: for {1, a
        // QDate} it names QDate.
        const auto unbound = std::find_if_not(values.cbegin(), values.cend(),
                                              [](const QVariant &value) { return binds({value}); });
        m_error =
            QStringLiteral("无法绑定 %1 类型的值").arg(QString::fromLatin1(unbound->typeName()));
        return false;
    }
    for (int i = 0; i < values.size(); ++i) {
        const QVariant value = storableValue(values.at(i));
        const int parameter = i + 1;
        int result = SQLITE_OK;
        // As Qt's driver binds them: a null value and a null text as NULL, texts as their
        // UTF-16 (a lone surrogate converted by SQLite as the driver has it converted), whole
        // numbers and truth values as integers.
        if (value.isNull()) {
            result = sqlite3_bind_null(m_statement, parameter);
        } else {
            switch (value.typeId()) {
            case QMetaType::QString: {
                const QString &text = *static_cast<const QString *>(value.constData());
                if (text.isNull()) {
                    result = sqlite3_bind_null(m_statement, parameter);
                    break;
                }
                result = sqlite3_bind_text16(m_statement, parameter, text.utf16(),
                                             int(text.size() * qsizetype(sizeof(QChar))),
                                             SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::Double:
                result = sqlite3_bind_double(m_statement, parameter, value.toDouble());
                break;
            default:
                // Int, UInt, LongLong and Bool values arrive here. A true Bool binds as 1 and a
                // false one as 0.
                result = sqlite3_bind_int64(m_statement, parameter, value.toLongLong());
                break;
            }
        }
        if (result != SQLITE_OK) {
            m_error = connectionError();
            return false;
        }
    }
    return true;
}

bool SqliteRowReader::next()
{
    if (!m_statement)
        return false;
    const int stepped = sqlite3_step(m_statement);
    if (stepped == SQLITE_ROW)
        return true;
    // SQLITE_DONE ends the rows quietly. Any other result keeps SQLite's message in m_error.
    if (stepped != SQLITE_DONE)
        m_error = connectionError();
    return false;
}

SqliteRowReader::Type SqliteRowReader::type(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return Type::Integer;
    case SQLITE_FLOAT:
        return Type::Real;
    case SQLITE_TEXT:
        return Type::Text;
    case SQLITE_BLOB:
        return Type::Blob;
    default:
        return Type::Null;
    }
}

QByteArrayView SqliteRowReader::bytes(int column) const
{
    // The bytes first, then their count: asked the other way round SQLite could convert a value
    // twice.
    const void *data = type(column) == Type::Blob ? sqlite3_column_blob(m_statement, column)
                                                  : sqlite3_column_text(m_statement, column);
    // For a NULL column this is an empty view. An integer or real is turned into its text by
    // SQLite, so 42 gives the two bytes "42". The view points into SQLite's memory and lasts only
    // until the next step or the next conversion of that column.
    return {static_cast<const char *>(data), sqlite3_column_bytes(m_statement, column)};
}

qint64 SqliteRowReader::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

bool SqliteRowReader::isWellFormedText(int column) const
{
    // Returns false for any column that is not stored as text, even when its text form would be
    // valid UTF-8.
    return type(column) == Type::Text && bytes(column).isValidUtf8();
}

QVariant SqliteRowReader::value(int column) const
{
    switch (type(column)) {
    case Type::Null:
        return QVariant(QMetaType::fromType<QString>());
    case Type::Integer:
        return qlonglong(sqlite3_column_int64(m_statement, column));
    case Type::Real:
        return sqlite3_column_double(m_statement, column);
    case Type::Blob:
        return bytes(column).toByteArray();
    case Type::Text:
        break;
    }
    const QByteArrayView utf8 = bytes(column);
    // Most texts take this path and are decoded only once.
    if (utf8.isValidUtf8())
        return QString::fromUtf8(utf8);
    // Invalid UTF-8 is handed to SQLite's own UTF-16 conversion, so the result matches what Qt's
    // driver, which reads texts as UTF-16, would give. The byte count is halved into characters:
    // 10 bytes make 5.
    const auto *utf16 = static_cast<const QChar *>(sqlite3_column_text16(m_statement, column));
    return QString(utf16, sqlite3_column_bytes16(m_statement, column) / qsizetype(sizeof(QChar)));
}

} // namespace cxycg
