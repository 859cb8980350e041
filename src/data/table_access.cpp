#include "data/table_access.h"

#include "data/database.h"
#include "data/sql_dialect.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace cxycg {

SharedTable::SharedTable(Database &database, LedgerTable table) : m_records(&database)
{
    m_records.openTable(table);
}

SharedTable::~SharedTable()
{
    m_records.close();
}

bool SharedTable::isOpen() const
{
    return m_records.isOpen();
}

QString SharedTable::lastError() const
{
    return m_records.lastError();
}

SharedTable::Found SharedTable::findFirst(const QList<ColumnText> &texts)
{
    if (!isOpen())
        return Found::Failed;
    Criteria criteria;
    for (const ColumnText &text : texts) {
        if (text.second.isEmpty())
            return Found::No;
        criteria << Criterion::equals(text.first, text.second);
    }
    if (!m_records.setFilter(criteria))
        return Found::Failed;
    if (m_records.isAfterLast())
        return Found::No;
    // A move that failed in the store leaves the record set where it was; only a row that holds
    // the texts is the one asked for.
    for (const ColumnText &text : texts) {
        if (m_records.readField(text.first) != text.second)
            return Found::Failed;
    }
    return Found::Yes;
}

bool SharedTable::addRow(const QList<ColumnText> &texts)
{
    return isOpen() && m_records.addNew() && writeTexts(texts);
}

bool SharedTable::writeTexts(const QList<ColumnText> &texts)
{
    for (const ColumnText &text : texts) {
        if (!m_records.writeField(text.first, text.second))
            return false;
    }
    return true;
}

bool SharedTable::save()
{
    return m_records.save();
}

bool SharedTable::deleteCurrent()
{
    return m_records.deleteCurrent();
}

bool selectTexts(Database &database, const QString &sql, const QVariantList &values,
                 QList<QStringList> *rows)
{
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
    if (query.lastError().isValid()) {
        database.setLastError(errorText(query.lastError()));
        return false;
    }
    return true;
}

std::optional<bool> holdsText(Database &database, LedgerTable table, const QString &column,
                              const QString &text)
{
    if (text.isEmpty())
        return false;
    const QVariant held =
        database.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE %2 = ?)")
                            .arg(SqlDialect::quoted(tableName(table)), SqlDialect::quoted(column)),
                        {text});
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
    sql += QStringLiteral(" GROUP BY %1 ORDER BY MIN(\"ID\")").arg(quotedColumn);
    QList<QStringList> rows;
    if (!selectTexts(database, sql, bound, &rows))
        return false;
    // The filter keeps the rule of which values a list offers (each non-empty one once) in one
    // place, whatever the store's grouping considers equal.
    DistinctFilter filter;
    for (const QStringList &row : std::as_const(rows)) {
        const QString passed = filter.pass(row.first());
        if (!passed.isEmpty())
            values->append(passed);
    }
    return true;
}

bool indexedDistinctValues(Database &database, LedgerTable table, const QString &column,
                           QStringList *values)
{
    values->clear();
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

namespace {

bool lockTable(Database &database, LedgerTable table)
{
    const QString lock = database.dialect().lockTableStatement(tableName(table));
    return lock.isEmpty() || database.execute(lock);
}

QString textOf(const QList<ColumnText> &texts, const QString &column)
{
    for (const ColumnText &text : texts) {
        if (text.first == column)
            return text.second;
    }
    return {};
}

} // namespace

UniqueRowOutcome addUniqueRow(Database &database, const UniqueRow &row, QString *error)
{
    const auto failed = [error](const QString &words) {
        *error = words;
        return UniqueRowOutcome::Failed;
    };
    Transaction transaction(database);
    if (!transaction.isActive())
        return failed(database.lastError());
    QList<ColumnText> texts = row.texts;
    if (row.number) {
        // Taking the number locks the table as well.
        const QString number = takeNextRunningNumber(database, *row.number);
        if (number.isEmpty())
            return failed(database.lastError());
        texts << ColumnText(runningNumberRule(*row.number).column, number);
    } else if (!lockTable(database, row.table)) {
        return failed(database.lastError());
    }
    const std::optional<bool> taken =
        holdsText(database, row.table, row.uniqueColumn, textOf(row.texts, row.uniqueColumn));
    if (!taken)
        return failed(database.lastError());
    if (*taken)
        return UniqueRowOutcome::Taken;
    {
        SharedTable table(database, row.table);
        if (!table.addRow(texts) || !table.save())
            return failed(table.lastError());
    }
    if (!transaction.commit())
        return failed(database.lastError());
    return UniqueRowOutcome::Stored;
}

} // namespace cxycg
