/*
 * Holds the generic reads and the guarded insert on a Database. selectTexts() turns any statement
 * into rows of texts and leaves failures in lastError(), and both distinct-value lists run through
 * it and then through a DistinctFilter. addUniqueRow() takes the running number or the table lock,
 * checks with holdsText() and inserts, all in one Transaction, so the check and the insert see the
 * same locked table.
 */
#include "data/table_access.h"

#include "data/database.h"
#include "data/distinct_filter.h"
#include "data/sql_dialect.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace cxycg {

bool selectTexts(Database &database, const QString &sql, const QVariantList &values,
                 QList<QStringList> *rows)
{
    // Cleared before any check, so a failed read leaves the caller an empty list, never rows of an
    // earlier call.
    rows->clear();
    if (!database.isOpen()) {
        database.setLastError(QStringLiteral("数据库未连接"));
        return false;
    }
    QSqlQuery query(database.connection());
    query.setForwardOnly(true);
    if (!run(query, sql, values)) {
        database.setLastError(errorText(query.lastError()));
        return false;
    }
    const int columns = query.record().count();
    while (query.next()) {
        QStringList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row << query.value(i).toString();
        rows->append(row);
    }
    // next() gives false both at the end and on a failed step; only a valid lastError() marks the
    // failure.
    if (query.lastError().isValid()) {
        database.setLastError(errorText(query.lastError()));
        return false;
    }
    return true;
}

std::optional<bool> holdsText(Database &database, LedgerTable table, const QString &column,
                              const QString &text)
{
    return holdsText(database, tableName(table), column, text);
}

std::optional<bool> holdsText(Database &database, const QString &table, const QString &column,
                              const QString &text)
{
    // An empty text never reaches the store: empty cells are NULL, which no = comparison matches.
    if (text.isEmpty())
        return false;
    const QVariant held =
        database.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE %2 = ?)")
                            .arg(SqlDialect::quoted(table), SqlDialect::quoted(column)),
                        {text});
    // An invalid result from scalar() is read as the store's failure, not as false.
    if (!held.isValid())
        return std::nullopt;
    return held.toBool();
}

bool distinctValues(Database &database, LedgerTable table, const QString &column,
                    const QList<ColumnText> &equals, QStringList *values)
{
    values->clear();
    const QString quotedColumn = SqlDialect::quoted(column);
    QString sql =
        QStringLiteral("SELECT %1 FROM %2").arg(quotedColumn, SqlDialect::quoted(tableName(table)));
    QStringList conditions;
    QVariantList bound;
    for (const ColumnText &equal : equals) {
        conditions << SqlDialect::quoted(equal.first) + QStringLiteral(" = ?");
        bound << equal.second;
    }
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    // Grouping gives one row per value, and ordering by each group's smallest ID puts the values
    // in order of first appearance: with rows 1 "B", 2 "A", 3 "B" the list is B, A.
    sql += QStringLiteral(" GROUP BY %1 ORDER BY MIN(\"ID\")").arg(quotedColumn);
    QList<QStringList> rows;
    if (!selectTexts(database, sql, bound, &rows))
        return false;
    // The filter keeps the rule of which values a list offers (each non-empty one once) in one
    // place, whatever the store's grouping considers equal.
    DistinctFilter filter;
    for (const QStringList &row : std::as_const(rows)) {
        const QString passed = filter.pass(row.first());
        // An empty text from the filter means the value is not offered.
        if (!passed.isEmpty())
            values->append(passed);
    }
    return true;
}

bool indexedDistinctValues(Database &database, LedgerTable table, const QString &column,
                           QStringList *values)
{
    values->clear();
    // Each step seeks the next larger value: with values A, B, C it yields A, B, C, then NULL,
    // where the recursion stops and which the outer select drops.
    const QString sql =
        QStringLiteral("WITH RECURSIVE found(value) AS ("
                       "SELECT MIN(%1) FROM %2 UNION ALL "
                       "SELECT (SELECT MIN(%1) FROM %2 WHERE %1 > found.value) "
                       "FROM found WHERE found.value IS NOT NULL) "
                       "SELECT value FROM found WHERE value IS NOT NULL "
                       "ORDER BY (SELECT MIN(\"ID\") FROM %2 WHERE %1 = found.value)")
            .arg(SqlDialect::quoted(column), SqlDialect::quoted(tableName(table)));
    QList<QStringList> rows;
    if (!selectTexts(database, sql, {}, &rows))
        return false;
    DistinctFilter filter;
    for (const QStringList &row : std::as_const(rows)) {
        const QString passed = filter.pass(row.first());
        if (!passed.isEmpty())
            values->append(passed);
    }
    return true;
}

bool lockTable(Database &database, const QString &table)
{
    const QString lock = database.dialect().lockTableStatement(table);
    // An empty statement means the dialect needs no lock, which counts as success.
    return lock.isEmpty() || database.execute(lock);
}

UniqueRowOutcome
addUniqueRow(Database &database, const StoredTable &table, const ColumnCondition &unique,
             std::optional<RunningNumber> number,
             const std::function<bool(const QString &number, QString *error)> &insert,
             QString *error)
{
    const auto failed = [error](const QString &words) {
        *error = words;
        return UniqueRowOutcome::Failed;
    };
    // Every return before commit() leaves the transaction uncommitted, so neither the number taken
    // nor the row is committed.
    Transaction transaction(database);
    if (!transaction.isActive())
        return failed(database.lastError());
    QString given;
    if (number) {
        // Taking the number locks the table as well.
        given = takeNextRunningNumber(database, *number);
        if (given.isEmpty())
            return failed(database.lastError());
    } else if (!lockTable(database, table.name())) {
        return failed(database.lastError());
    }
    // An empty value is stored as NULL, which no other row's NULL equals.
    const QString uniqueText = unique.value.isNull() ? QString() : unique.value.toString();
    const std::optional<bool> taken =
        holdsText(database, table.name(), table.columnName(unique.column), uniqueText);
    if (!taken)
        return failed(database.lastError());
    // Taken returns before insert(), leaving the transaction uncommitted.
    if (*taken)
        return UniqueRowOutcome::Taken;
    QString insertError;
    if (!insert(given, &insertError))
        return failed(insertError);
    if (!transaction.commit())
        return failed(database.lastError());
    return UniqueRowOutcome::Stored;
}

} // namespace cxycg
