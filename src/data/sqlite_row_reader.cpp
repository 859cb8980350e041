#include "data/sqlite_row_reader.h"

#include "data/database.h"

#include <sqlite3.h>

namespace cxycg {

SqliteRowReader::SqliteRowReader(Database &database, const QString &sql, const QVariantList &values)
{
    sqlite3 *sqlite = sqliteHandle(database.connection());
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
    return QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_statement)));
}

bool SqliteRowReader::bind(const QVariantList &values)
{
    m_boundTexts.reserve(values.size());
    for (int i = 0; i < values.size(); ++i) {
        const QVariant value = storableValue(values.at(i));
        const int parameter = i + 1;
        int result = SQLITE_OK;
        // As Qt's driver binds them: a null value (a null text included) as NULL, whole numbers
        // and truth values as integers.
        if (value.isNull()) {
            result = sqlite3_bind_null(m_statement, parameter);
        } else {
            switch (value.typeId()) {
            case QMetaType::QString:
                m_boundTexts << value.toString().toUtf8();
                result = sqlite3_bind_text(m_statement, parameter, m_boundTexts.last().constData(),
                                           int(m_boundTexts.last().size()), SQLITE_STATIC);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::Bool:
                result = sqlite3_bind_int64(m_statement, parameter, value.toLongLong());
                break;
            case QMetaType::Double:
                result = sqlite3_bind_double(m_statement, parameter, value.toDouble());
                break;
            default:
                m_error = QStringLiteral("无法绑定 %1 类型的值")
                              .arg(QString::fromLatin1(value.typeName()));
                return false;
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
    return {static_cast<const char *>(data), sqlite3_column_bytes(m_statement, column)};
}

qint64 SqliteRowReader::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

bool SqliteRowReader::isWellFormedText(int column) const
{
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
    const auto *utf16 = static_cast<const QChar *>(sqlite3_column_text16(m_statement, column));
    return QString(utf16, sqlite3_column_bytes16(m_statement, column) / qsizetype(sizeof(QChar)));
}

} // namespace cxycg
