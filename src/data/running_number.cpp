/*
 * Gives each of the ledger's four running numbers its next value. runningNumberRule says which
 * table and column hold a number, how long its prefix and counter are, and what the first number
 * is. peekNextRunningNumber reads the column of the row with the highest ID, and nextRunningNumber
 * derives the successor from it. takeNextRunningNumber first runs the dialect's table lock inside
 * the caller's transaction, then peeks.
 */
#include "data/running_number.h"

#include "data/database.h"
#include "data/ledger_records.h"
#include "data/text_forms.h"

namespace cxycg {

QString nextRunningNumber(const QString &last, int prefixLength, int digits, const QString &first)
{
    if (last.isEmpty())
        return first;
    const QString prefix = last.left(prefixLength);
    // A counter damaged into a huge number or infinity ("1e3000") starts again rather than
    // overflowing the conversion.
    const double read = numberFromText(last.right(digits));
    // For example, "CD000123" with prefix 2 and 6 digits keeps "CD" and reads "000123" as 123, so
    // the counter is 124.
    const qint64 counter = (isRecordableNumber(read) ? static_cast<qint64>(read) : 0) + 1;
    // The counter is padded with digits-1 zeros, then cut to its last `digits` characters. 124
    // becomes "00000124" and then "000124". 999999 becomes 1000000, padded to "000001000000",
    // which is cut to "000000", so the number wraps.
    const QString padded = QString(digits - 1, QLatin1Char('0')) + QString::number(counter);
    return prefix + padded.right(digits);
}

const RunningNumberRule &runningNumberRule(RunningNumber number)
{
    static const RunningNumberRule rules[] = {
        {LedgerTable::IssueNumbers, issueRecordTable().columnName(IssueRecordColumn::IssueNumber),
         2, 6, QStringLiteral("CD000001")},
        {LedgerTable::Sites, siteTable().columnName(SiteColumn::Number), 2, 6,
         QStringLiteral("RD000001")},
        {LedgerTable::Remittances, remittanceTable().columnName(RemittanceColumn::Number), 3, 5,
         QStringLiteral("RMB00001")},
        {LedgerTable::Remitters, remitterTable().columnName(RemitterColumn::Number), 1, 3,
         QStringLiteral("D001")},
    };
    // The array is indexed by the enumerator, so its entries must stay in the order of
    // RunningNumber.
    return rules[static_cast<int>(number)];
}

std::optional<QString> peekNextRunningNumber(Database &database, RunningNumber number)
{
    const RunningNumberRule &rule = runningNumberRule(number);
    // The outer SELECT yields one row even when the table is empty: NULL, read as no number yet.
    const QString sql =
        QStringLiteral("SELECT (SELECT %1 FROM %2 ORDER BY \"ID\" DESC LIMIT 1)")
            .arg(SqlDialect::quoted(rule.column), SqlDialect::quoted(tableName(rule.table)));
    // An invalid value means the query failed. A null value means the table has no rows, which
    // yields `first`.
    const QVariant last = database.scalar(sql);
    if (!last.isValid())
        return std::nullopt;
    return nextRunningNumber(last.isNull() ? QString() : last.toString(), rule.prefixLength,
                             rule.digits, rule.first);
}

QString takeNextRunningNumber(Database &database, RunningNumber number)
{
    const QString lock =
        database.dialect().lockTableStatement(tableName(runningNumberRule(number).table));
    // A dialect that gives no lock statement reads the last number without taking a lock.
    if (!lock.isEmpty() && !database.execute(lock))
        return {};
    return peekNextRunningNumber(database, number).value_or(QString());
}

} // namespace cxycg
