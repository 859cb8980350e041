#include "data/running_number.h"

#include "data/database.h"
#include "data/text_forms.h"

namespace cxycg {

QString nextRunningNumber(const QString &last, int prefixLength, int digits, const QString &first)
{
    if (last.isEmpty())
        return first;
    const QString prefix = last.left(prefixLength);
    const auto counter = static_cast<qint64>(numberFromText(last.right(digits))) + 1;
    const QString padded = QString(digits - 1, QLatin1Char('0')) + QString::number(counter);
    return prefix + padded.right(digits);
}

const RunningNumberRule &runningNumberRule(RunningNumber number)
{
    static const RunningNumberRule rules[] = {
        {LedgerTable::IssueNumbers, QStringLiteral("CD编号"), 2, 6, QStringLiteral("CD000001")},
        {LedgerTable::Sites, QStringLiteral("RD单号"), 2, 6, QStringLiteral("RD000001")},
        {LedgerTable::Remittances, QStringLiteral("人民币编号"), 3, 5, QStringLiteral("RMB00001")},
        {LedgerTable::Remitters, QStringLiteral("序号"), 1, 3, QStringLiteral("D001")},
    };
    return rules[static_cast<int>(number)];
}

QString takeNextRunningNumber(Database &database, RunningNumber number)
{
    const RunningNumberRule &rule = runningNumberRule(number);
    const QString table = tableName(rule.table);
    const QString lock = database.dialect().lockTableStatement(table);
    if (!lock.isEmpty() && !database.execute(lock))
        return {};
    const QString sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY \"ID\" DESC LIMIT 1")
                            .arg(SqlDialect::quoted(rule.column), SqlDialect::quoted(table));
    const QVariant last = database.scalar(sql);
    if (!last.isValid() && database.lastError() != QStringLiteral("查询没有结果"))
        return {};
    return nextRunningNumber(last.toString(), rule.prefixLength, rule.digits, rule.first);
}

} // namespace cxycg
