/*
 * Turns a stored table's column definitions into SQL statements, runs them with bound values, and
 * checks values before a write. Every statement quotes its table and column names through
 * SqlDialect and leaves each value as a "?" placeholder. selectEach puts together the SELECT, the
 * condition, an ORDER BY on the key and an optional LIMIT, and select wraps it to collect value
 * lists. insert, update, remove and removeFirst run single statements and report their outcome by
 * the row count the store gives back, with any store error text copied into *error. The
 * record_columns helpers convert texts and dates to and from their stored form.
 */
#include "data/record_table.h"

#include "data/database.h"
#include "data/sql_dialect.h"
#include "data/stored_values.h"
#include "data/text_forms.h"

#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <limits>

namespace cxycg {
namespace {

// The largest magnitude an integer or single column holds; infinity for a double.
double numericLimit(FieldType type)
{
    switch (type) {
    case FieldType::Long:
        return 2147483648.0;
    case FieldType::BigInt:
        return 9223372036854775808.0;
    case FieldType::SmallInt:
        return 32768.0;
    case FieldType::Single:
        return static_cast<double>(std::numeric_limits<float>::max());
    default:
        break;
    }
    return std::numeric_limits<double>::infinity();
}

bool isNumeric(FieldType type)
{
    return type == FieldType::SmallInt || type == FieldType::Long || type == FieldType::BigInt ||
           type == FieldType::Single || type == FieldType::Double;
}

// Always answers false, so a caller can write "return storeFailed(...)" after copying the query's
// error text.
bool storeFailed(const QSqlQuery &query, QString *error)
{
    *error = errorText(query.lastError());
    return false;
}

} // namespace

QString storedValueRefusal(const ColumnDefinition &column, const QVariant &value)
{
    // A NULL fits in any column kind, and date and other non-numeric, non-text columns are never
    // refused here.
    if (value.isNull())
        return {};
    if (column.type == FieldType::Text)
        return textLengthError(column.name, value.toString());
    if (!isNumeric(column.type))
        return {};
    const double number = value.toDouble();
    const double limit = numericLimit(column.type);
    // The upper limit is exclusive and the lower one inclusive. For SmallInt (32768), 32767 and
    // -32768 pass while 32768 is refused. NaN and infinities fail isfinite and are refused even
    // for Double, whose limit is infinity.
    if (std::isfinite(number) && number < limit && number >= -limit)
        return {};
    return QStringLiteral("字段“%1”的数值 %2 超出范围").arg(column.name, plainNumberText(number));
}

StoredTable::StoredTable(QString name, QList<ColumnDefinition> columns)
    : m_definition{std::move(name), std::move(columns)}
{
    // m_allColumns holds every index. m_valueColumns skips every autonumber column, since the
    // store fills those in.
    for (int i = 0; i < columnCount(); ++i) {
        m_allColumns << i;
        if (!column(i).autoNumber)
            m_valueColumns << i;
    }
}

QString StoredTable::columnList(const QList<int> &columns) const
{
    QStringList quoted;
    quoted.reserve(columns.size());
    for (int index : columns)
        quoted << SqlDialect::quoted(columnName(index));
    return quoted.join(QStringLiteral(", "));
}

QString StoredTable::selectStatement(const QList<int> &columns) const
{
    return QStringLiteral("SELECT %1 FROM %2").arg(columnList(columns), SqlDialect::quoted(name()));
}

QString StoredTable::insertStatement(const QList<int> &columns) const
{
    // With no columns to set, DEFAULT VALUES still inserts a row, for example one with only an
    // autonumber key.
    if (columns.isEmpty())
        return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(SqlDialect::quoted(name()));
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(SqlDialect::quoted(name()), columnList(columns),
             QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
}

QString StoredTable::updateStatement(const QList<int> &columns) const
{
    QStringList assignments;
    assignments.reserve(columns.size());
    for (int index : columns)
        assignments << SqlDialect::quoted(columnName(index)) + QStringLiteral(" = ?");
    // The key is always column 0. Its value must be bound after the assigned values, to fill the
    // final placeholder.
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
        .arg(SqlDialect::quoted(name()), assignments.join(QStringLiteral(", ")),
             SqlDialect::quoted(columnName(0)));
}

QString StoredTable::deleteStatement() const
{
    return QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
        .arg(SqlDialect::quoted(name()), SqlDialect::quoted(columnName(0)));
}

QString StoredTable::whereClause(const ColumnConditions &conditions, QVariantList *values) const
{
    if (conditions.isEmpty())
        return {};
    QStringList terms;
    for (const ColumnCondition &condition : conditions) {
        // Equals, and any comparison the switch does not list, falls back to " = ?".
        const auto comparison = [&condition] {
            switch (condition.comparison) {
            case ColumnCondition::Comparison::AtLeast:
                return QStringLiteral(" >= ?");
            case ColumnCondition::Comparison::Before:
                return QStringLiteral(" < ?");
            case ColumnCondition::Comparison::Equals:
                break;
            }
            return QStringLiteral(" = ?");
        };
        terms << SqlDialect::quoted(columnName(condition.column)) + comparison();
        // Values are appended in term order, so each one lines up with its placeholder.
        values->append(condition.value);
    }
    return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

bool StoredTable::select(Database &database, const QList<int> &columns,
                         const ColumnConditions &conditions, QList<QVariantList> *rows,
                         QString *error, int limit) const
{
    rows->clear();
    return selectEach(
        database, columns, conditions,
        [&](const QSqlQuery &query) {
            QVariantList row;
            row.reserve(columns.size());
            for (int i = 0; i < columns.size(); ++i)
                row << query.value(i);
            rows->append(row);
        },
        error, limit);
}

bool StoredTable::selectEach(Database &database, const QList<int> &columns,
                             const ColumnConditions &conditions,
                             const std::function<void(const QSqlQuery &)> &row, QString *error,
                             int limit) const
{
    QVariantList values;
    // The fixed ORDER BY on the key makes a LIMIT of 1 return the first matching row in key order,
    // which is what readFirst relies on.
    QString sql = selectStatement(columns) + whereClause(conditions, &values) +
                  QStringLiteral(" ORDER BY %1").arg(SqlDialect::quoted(columnName(0)));
    if (limit >= 0)
        sql += QStringLiteral(" LIMIT %1").arg(limit);
    QSqlQuery query(database.connection());
    // Rows are read once, front to back, so the query need not keep earlier rows.
    query.setForwardOnly(true);
    if (!run(query, sql, values))
        return storeFailed(query, error);
    while (query.next())
        row(query);
    // A fetch that fails partway makes next() answer false just as the end of the rows does. Only
    // lastError tells the two apart.
    if (query.lastError().isValid())
        return storeFailed(query, error);
    return true;
}

bool StoredTable::insert(Database &database, const QList<int> &columns, const QVariantList &values,
                         qint64 *key, QString *error) const
{
    const bool autoNumbered = column(0).autoNumber;
    QString sql = insertStatement(columns);
    // Only an autonumber key is read back; otherwise *key is left untouched.
    if (autoNumbered)
        sql += database.dialect().returningIdClause();
    QSqlQuery query(database.connection());
    if (!run(query, sql, values))
        return storeFailed(query, error);
    if (autoNumbered)
        *key = query.next() ? query.value(0).toLongLong() : query.lastInsertId().toLongLong();
    return true;
}

RecordLookup StoredTable::update(Database &database, const QList<int> &columns,
                                 const QVariantList &values, const QVariant &key,
                                 QString *error) const
{
    QSqlQuery query(database.connection());
    // The key goes last, matching the WHERE placeholder that comes after the SET list.
    if (!run(query, updateStatement(columns), QVariantList(values) << key)) {
        storeFailed(query, error);
        return RecordLookup::Failed;
    }
    // A count of 0 means no row had the key. A count of -1, where the driver cannot tell, also
    // answers Missing.
    return query.numRowsAffected() > 0 ? RecordLookup::Found : RecordLookup::Missing;
}

RecordLookup StoredTable::remove(Database &database, const QVariant &key, QString *error) const
{
    QSqlQuery query(database.connection());
    if (!run(query, deleteStatement(), {key})) {
        storeFailed(query, error);
        return RecordLookup::Failed;
    }
    return query.numRowsAffected() > 0 ? RecordLookup::Found : RecordLookup::Missing;
}

RecordLookup StoredTable::removeFirst(Database &database, const ColumnConditions &conditions,
                                      QString *error) const
{
    QVariantList values;
    const QString key = SqlDialect::quoted(columnName(0));
    // The condition applies inside the subquery, for example "... (SELECT MIN("ID") FROM t WHERE
    // "a" = ?)". When no row matches, MIN is NULL, "= NULL" matches nothing, and the answer is
    // Missing.
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 = (SELECT MIN(%2) FROM %1%3)")
                            .arg(SqlDialect::quoted(name()), key, whereClause(conditions, &values));
    QSqlQuery query(database.connection());
    if (!run(query, sql, values)) {
        storeFailed(query, error);
        return RecordLookup::Failed;
    }
    return query.numRowsAffected() > 0 ? RecordLookup::Found : RecordLookup::Missing;
}

namespace record_columns {

QVariant boundText(const QString &text)
{
    return storedText(text);
}

QString readText(const QVariant &stored)
{
    // NULL reads back as an empty text, the reverse of how an empty text is stored.
    return stored.isNull() ? QString() : stored.toString();
}

QVariant boundDate(const QDateTime &date)
{
    return storedDate(date);
}

QDateTime readDate(const QVariant &stored)
{
    // NULL reads back as an invalid QDateTime; any other value is parsed by the dialect.
    return stored.isNull() ? QDateTime() : SqlDialect::dateFromStored(stored);
}

} // namespace record_columns

} // namespace cxycg
