#include "data/sql_dialect.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <array>
#include <sqlite3.h>

namespace cxycg {
namespace {

struct TypeNames {
    FieldType type;
    const char *sqlite;
    const char *postgres;
    int postgresOid;
};

// SQLite keeps the declared type of each column, so the declared names below are how a result
// column of an SQL text is later recognised as a date, a yes/no or a number.
constexpr TypeNames typeNames[] = {
    {FieldType::SmallInt, "SMALLINT", "smallint", 21},
    {FieldType::Long, "INTEGER", "integer", 23},
    {FieldType::Single, "FLOAT", "real", 700},
    {FieldType::Double, "DOUBLE", "double precision", 701},
    {FieldType::Date, "DATETIME", "timestamp without time zone", 1114},
    {FieldType::YesNo, "BOOLEAN", "boolean", 16},
    {FieldType::Text, "VARCHAR(255)", "character varying", 1043},
    {FieldType::Memo, "TEXT", "text", 25},
};

const TypeNames &namesOf(FieldType type)
{
    for (const TypeNames &names : typeNames) {
        if (names.type == type)
            return names;
    }
    return typeNames[std::size(typeNames) - 1];
}

FieldType typeFromMetaType(int metaTypeId)
{
    switch (metaTypeId) {
    case QMetaType::Short:
    case QMetaType::UShort:
        return FieldType::SmallInt;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return FieldType::Long;
    case QMetaType::Float:
        return FieldType::Single;
    case QMetaType::Double:
        return FieldType::Double;
    case QMetaType::Bool:
        return FieldType::YesNo;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return FieldType::Date;
    default:
        return FieldType::Text;
    }
}

// PostgreSQL's text form of numbers that are not one of the catalogue's column types.
FieldType typeFromPostgresOid(int oid)
{
    for (const TypeNames &names : typeNames) {
        if (names.postgresOid == oid)
            return names.type;
    }
    switch (oid) {
    case 20: // bigint, as counts come back
        return FieldType::Long;
    case 1700: // numeric, as sums of integers come back
        return FieldType::Double;
    case 1082: // date
        return FieldType::Date;
    default:
        return FieldType::Text;
    }
}

} // namespace

// Written by hand for the years of four digits: a generated or imported ledger binds several
// dates a row, and the general date formatter costs microseconds each. Other years, and a
// value that holds no date, take the general form's padding and signs.
QString storedDateText(const QDateTime &value)
{
    const QDate date = value.date();
    if (!value.isValid() || date.year() < 1000 || date.year() > 9999)
        return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QTime time = value.time();
    std::array<char16_t, 19> text{};
    const auto put = [&text](std::size_t at, int number, int digits) {
        for (int i = digits - 1; i >= 0; --i, number /= 10)
            text[at + static_cast<std::size_t>(i)] = static_cast<char16_t>(u'0' + number % 10);
    };
    put(0, date.year(), 4);
    text[4] = u'-';
    put(5, date.month(), 2);
    text[7] = u'-';
    put(8, date.day(), 2);
    text[10] = u' ';
    put(11, time.hour(), 2);
    text[13] = u':';
    put(14, time.minute(), 2);
    text[16] = u':';
    put(17, time.second(), 2);
    return QString(reinterpret_cast<const QChar *>(text.data()), text.size());
}

namespace {

QDateTime parseStoredDateText(QStringView text)
{
    const auto number = [&](qsizetype from, qsizetype length, int *value) {
        if (from + length > text.size())
            return false;
        int result = 0;
        for (qsizetype i = from; i < from + length; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            result = result * 10 + (c - u'0');
        }
        *value = result;
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!number(0, 4, &year) || !number(5, 2, &month) || !number(8, 2, &day))
        return {};
    if (text.size() >= 19 &&
        !(number(11, 2, &hour) && number(14, 2, &minute) && number(17, 2, &second))) {
        return {};
    }
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

} // namespace

// Reads "yyyy-MM-dd HH:mm:ss" (or its date alone) by hand: a walk over a million lines reads
// several dates a row, and the general date parser costs several microseconds each. Rows read
// in key order mostly share the day of the row before, and a local date and time costs as much
// again as the parsing, so the last text read on this thread is answered from memory.
QDateTime parseStoredDate(QStringView text)
{
    thread_local QString lastText;
    thread_local QDateTime lastDate;
    if (!lastText.isNull() && text == lastText)
        return lastDate;
    lastDate = parseStoredDateText(text);
    lastText = text.toString();
    return lastDate;
}

QString SqlDialect::quoted(const QString &identifier)
{
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString SqlDialect::columnDeclaration(const ColumnDefinition &column) const
{
    QString declaration = quoted(column.name) + QLatin1Char(' ');
    if (column.autoNumber) {
        // AUTOINCREMENT: a deleted row's ID is never handed out again, as with the AutoNumber
        // keys the ledger's rows have always had.
        return declaration + QLatin1String(m_backend == Backend::Sqlite
                                               ? "INTEGER PRIMARY KEY AUTOINCREMENT"
                                               : "integer GENERATED BY DEFAULT AS IDENTITY "
                                                 "PRIMARY KEY");
    }
    if (column.type == FieldType::Text && m_backend == Backend::PostgreSql)
        return declaration + QStringLiteral("varchar(%1)").arg(maximumTextLength);
    const TypeNames &names = namesOf(column.type);
    return declaration +
           QLatin1String(m_backend == Backend::Sqlite ? names.sqlite : names.postgres);
}

QString SqlDialect::createTableStatement(const TableDefinition &table) const
{
    QStringList columns;
    for (const ColumnDefinition &column : table.columns)
        columns << columnDeclaration(column);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(table.name), columns.join(u", "));
}

QStringList SqlDialect::numFunctionStatements() const
{
    if (m_backend == Backend::Sqlite)
        return {}; // registered on the connection handle instead
    // The same reading as numberFromText: fold the full-width characters that can be part of a
    // number, take the leading decimal number, and read 0 when there is none. A number past the
    // range of a double reads as 0, as in the program, so one amount like "1e400" cannot make a
    // sum infinite; one too small to hold reads as 0 as well. Catching that error opens a
    // subtransaction, which a parallel query cannot, so the function keeps sums over a large
    // table out of parallel plans. The server's own reading of "inf" or "NaN" is never asked:
    // both patterns want digits. A change of either body is a step of the schema's versions, so a
    // store made by an older version is given today's functions when it is upgraded.
    //
    // Nearly every stored amount is a plain decimal such as "123.45", which PostgreSQL's own
    // reading of a double takes exactly as the general one does (both round correctly); num()
    // sends only the other texts to the general reading. Written in SQL, num() is inlined into
    // the query, so a sum over a million plain amounts costs 0.3 s instead of 4 s of function
    // calls. Forty characters cannot overflow a double.
    return {QStringLiteral(R"SQL(
CREATE OR REPLACE FUNCTION num_general(t text) RETURNS double precision
LANGUAGE plpgsql IMMUTABLE PARALLEL UNSAFE AS $body$
DECLARE
    matched text[];
BEGIN
    IF t IS NULL THEN
        RETURN 0;
    END IF;
    matched := regexp_match(
        translate(t, '０１２３４５６７８９．＋－ｅＥ　', '0123456789.+-eE '),
        '^[ \t\n\r\f\v]*([+-]?)([0-9]+\.?[0-9]*|\.[0-9]+)(([eE][+-]?)[0-9]+)?');
    IF matched IS NULL THEN
        RETURN 0;
    END IF;
    BEGIN
        RETURN (matched[1] || matched[2] || coalesce(matched[3], ''))::double precision;
    EXCEPTION WHEN numeric_value_out_of_range THEN
        RETURN 0;
    END;
END
$body$)SQL"),
            QStringLiteral(R"SQL(
CREATE OR REPLACE FUNCTION num(t text) RETURNS double precision
LANGUAGE sql IMMUTABLE PARALLEL UNSAFE AS $body$
    SELECT CASE WHEN t ~ '^-?[0-9]+\.?[0-9]*$' AND length(t) <= 40 THEN t::double precision
                ELSE num_general(t) END
$body$)SQL")};
}

QString SqlDialect::beginTransactionStatement() const
{
    return QLatin1String(m_backend == Backend::Sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
}

QString SqlDialect::schemaUpgradeLockStatement() const
{
    if (m_backend == Backend::Sqlite)
        return {};
    // A lock of the program's own, held until the transaction ends: the key spells "cxycg".
    return QStringLiteral("SELECT pg_advisory_xact_lock(427222983527)");
}

QString SqlDialect::lockTableStatement(const QString &table) const
{
    return lockTablesStatement({table});
}

QString SqlDialect::lockTablesStatement(const QStringList &tables) const
{
    if (m_backend == Backend::Sqlite)
        return {};
    QStringList quotedTables;
    for (const QString &table : tables)
        quotedTables << quoted(table);
    return QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(quotedTables.join(u", "));
}

QString SqlDialect::containsCondition(const QString &quotedColumn) const
{
    return QStringLiteral("%1(%2, ?) > 0")
        .arg(QLatin1String(m_backend == Backend::Sqlite ? "instr" : "strpos"), quotedColumn);
}

QString SqlDialect::castTo(FieldType type, const QString &expression) const
{
    if (m_backend == Backend::Sqlite)
        return expression;
    return QStringLiteral("CAST(%1 AS %2)").arg(expression, QLatin1String(namesOf(type).postgres));
}

QString SqlDialect::idListCondition(const QString &quotedColumn) const
{
    return quotedColumn + (m_backend == Backend::Sqlite
                               ? QStringLiteral(" IN (SELECT value FROM json_each(?))")
                               : QStringLiteral(" IN (SELECT unnest(CAST(? AS bigint[])))"));
}

QString SqlDialect::idListText(const QList<qint64> &ids, Backend backend)
{
    QStringList numbers;
    numbers.reserve(ids.size());
    for (qint64 id : ids)
        numbers << QString::number(id);
    const QString list = numbers.join(u',');
    return backend == Backend::Sqlite ? u'[' + list + u']' : u'{' + list + u'}';
}

QString SqlDialect::returningIdClause() const
{
    return m_backend == Backend::Sqlite ? QString() : QStringLiteral(" RETURNING \"ID\"");
}

QString SqlDialect::rowLockClause() const
{
    return m_backend == Backend::Sqlite ? QString() : QStringLiteral(" FOR UPDATE");
}

QVariant SqlDialect::boundValue(FieldType type, const QVariant &value) const
{
    if (value.isNull())
        return QVariant(QString()); // NULL
    switch (type) {
    case FieldType::Date:
        return storedDateText(value.toDateTime());
    case FieldType::YesNo:
        if (m_backend == Backend::Sqlite)
            return value.toBool() ? 1 : 0;
        return value.toBool();
    default:
        return value;
    }
}

QDateTime SqlDialect::dateFromStored(const QVariant &stored)
{
    if (stored.isNull())
        return {};
    if (stored.typeId() == QMetaType::QDateTime)
        return stored.toDateTime();
    return parseStoredDate(stored.toString());
}

FieldType SqlDialect::resultColumnType(const QSqlQuery &query, int column) const
{
    if (m_backend == Backend::PostgreSql)
        return typeFromPostgresOid(query.record().field(column).typeID());
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    auto *statement =
        handle.isValid() ? *static_cast<sqlite3_stmt *const *>(handle.constData()) : nullptr;
    if (statement) {
        if (const char *declared = sqlite3_column_decltype(statement, column)) {
            const QByteArray name = QByteArray(declared).toUpper();
            for (const TypeNames &names : typeNames) {
                if (name == names.sqlite)
                    return names.type;
            }
            if (name.startsWith("VARCHAR"))
                return FieldType::Text;
        }
    }
    return typeFromMetaType(query.record().field(column).metaType().id());
}

QString SqlDialect::catalogueTypeName(const ColumnDefinition &column) const
{
    if (column.autoNumber)
        return QLatin1String(m_backend == Backend::Sqlite ? "INTEGER" : "integer");
    const TypeNames &names = namesOf(column.type);
    return QLatin1String(m_backend == Backend::Sqlite ? names.sqlite : names.postgres);
}

} // namespace cxycg
