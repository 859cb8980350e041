/*
 * Gives each ledger table a record-set handle and adds plain SQL helpers over the shared database.
 * SharedTable opens one table on the shared record set of the data components when it is built and
 * closes that record set when it goes out of scope, so it is meant to live in a narrow scope.
 * addUniqueRow ties the parts together inside one transaction. It takes a running number or locks
 * the table, then asks holdsText whether the unique column's text is already stored, then writes
 * the row through a SharedTable and commits. selectTexts and nextNumberToShow only read.
 */
#include "masterdata/table_access.h"

#include "data/data_components.h"
#include "data/database.h"
#include "data/record_set.h"
#include "data/sql_dialect.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace cxycg {

SharedTable::SharedTable(DataComponents &data, LedgerTable table) : m_records(data.records)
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

// Returns No at once if any wanted text is empty, so an empty value never matches. It returns
// Failed when the table is closed, the filter cannot be set, or the row reached lacks a text. Yes
// leaves the record set on the first matching row.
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
    // Being after the last row once the filter is set means no row matched.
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

// Evaluation stops at the first failing step: nothing is added to a closed table, and writing
// stops at the first field that fails. addUniqueRow follows a success with save().
bool SharedTable::addRow(const QList<ColumnText> &texts)
{
    return isOpen() && m_records.addNew() && writeTexts(texts);
}

// Stops at the first field that cannot be written; the fields before it stay written in the new
// row.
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

// Reads every column of every result row as text, in query order. Any failure puts its words into
// the database's last error and returns false. By then rows may be empty or partly filled.
bool selectTexts(Database &database, const QString &sql, const QVariantList &values,
                 QList<QStringList> *rows)
{
    rows->clear();
    if (!database.isOpen()) {
        database.setLastError(QStringLiteral("数据库未连接"));
        return false;
    }
    QSqlQuery query(database.connection());
    // Rows are read once from first to last, so the query need not keep those already passed.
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
    // An error while stepping also makes next() return false, so only lastError tells it apart
    // from the end of the rows.
    if (query.lastError().isValid()) {
        database.setLastError(errorText(query.lastError()));
        return false;
    }
    return true;
}

// Has three answers: nullopt when the query failed, false for an empty text without asking the
// store, otherwise whether any row holds the text.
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

// Only shows the next number, read from the row with the highest ID; it reserves nothing. An empty
// table passes an empty last number to nextRunningNumber.
bool nextNumberToShow(Database &database, RunningNumber number, QString *next)
{
    const RunningNumberRule &rule = runningNumberRule(number);
    QList<QStringList> last;
    if (!selectTexts(
            database,
            QStringLiteral("SELECT %1 FROM %2 ORDER BY \"ID\" DESC LIMIT 1")
                .arg(SqlDialect::quoted(rule.column), SqlDialect::quoted(tableName(rule.table))),
            {}, &last)) {
        return false;
    }
    *next = nextRunningNumber(last.isEmpty() ? QString() : last.first().first(), rule.prefixLength,
                              rule.digits, rule.first);
    return true;
}

namespace {

// An empty statement from the dialect means there is nothing to run, and it counts as success.
bool lockTable(Database &database, LedgerTable table)
{
    const QString lock = database.dialect().lockTableStatement(tableName(table));
    return lock.isEmpty() || database.execute(lock);
}

// Gives an empty text when the column is not among the texts; holdsText then answers false without
// a query.
QString textOf(const QList<ColumnText> &texts, const QString &column)
{
    for (const ColumnText &text : texts) {
        if (text.first == column)
            return text.second;
    }
    return {};
}

} // namespace

// Failed puts the words in *error. Taken means the unique text is already stored and nothing was
// written. Stored means the row is written and committed.
UniqueRowOutcome addUniqueRow(DataComponents &data, const UniqueRow &row, QString *error)
{
    Database &database = data.shared;
    const auto failed = [error](const QString &words) {
        *error = words;
        return UniqueRowOutcome::Failed;
    };
    // Every return before commit() leaves this transaction uncommitted.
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
    // The unique text is looked up in row.texts, not in the running number added above. The check
    // comes after the lock, so no other writer can store the same text between the check and the
    // insert.
    const std::optional<bool> taken =
        holdsText(database, row.table, row.uniqueColumn, textOf(row.texts, row.uniqueColumn));
    if (!taken)
        return failed(database.lastError());
    if (*taken)
        return UniqueRowOutcome::Taken;
    {
        SharedTable table(data, row.table);
        if (!table.addRow(texts) || !table.save())
            return failed(table.lastError());
    }
    if (!transaction.commit())
        return failed(database.lastError());
    return UniqueRowOutcome::Stored;
}

} // namespace cxycg
