#include "collection/expense_store.h"

#include "data/database.h"
#include "data/schema.h"
#include "data/sql_dialect.h"
#include "data/stored_values.h"
#include "data/table_access.h"
#include "data/text_forms.h"

#include <QSqlError>
#include <QSqlQuery>

namespace cxycg {
namespace {

const QString dateColumn = QStringLiteral("生活开支日期");
const QString itemColumn = QStringLiteral("开支事项");
const QString amountColumn = QStringLiteral("生活开支现金");
const QString remarkColumn = QStringLiteral("生活备注");

QString table()
{
    return SqlDialect::quoted(tableName(LedgerTable::LivingExpenses));
}

QString columnList()
{
    QStringList quoted;
    for (const QString &column : {dateColumn, itemColumn, amountColumn, remarkColumn})
        quoted << SqlDialect::quoted(column);
    return quoted.join(QStringLiteral(", "));
}

QVariantList boundValues(const Expense &expense)
{
    return {storedDate(expense.date.isValid() ? expense.date.date().startOfDay() : QDateTime()),
            storedText(expense.item), storedText(expense.amount), storedText(expense.remark)};
}

QString lengthError(const Expense &expense)
{
    for (const auto &[column, text] :
         {std::pair{itemColumn, expense.item}, std::pair{amountColumn, expense.amount},
          std::pair{remarkColumn, expense.remark}}) {
        const QString error = textLengthError(column, text);
        if (!error.isEmpty())
            return error;
    }
    return {};
}

Expense expenseFromQuery(const QSqlQuery &query)
{
    Expense expense;
    expense.id = query.value(0).toLongLong();
    expense.date = SqlDialect::dateFromStored(query.value(1));
    expense.item = query.value(2).toString();
    expense.amount = query.value(3).toString();
    expense.remark = query.value(4).toString();
    return expense;
}

ExpenseChange changeById(Database &database, const QString &sql, const QVariantList &values,
                         QString *error)
{
    QSqlQuery query(database.connection());
    if (!run(query, sql, values)) {
        *error = errorText(query.lastError());
        return ExpenseChange::Failed;
    }
    return query.numRowsAffected() > 0 ? ExpenseChange::Done : ExpenseChange::Missing;
}

} // namespace

bool listExpenses(Database &database, const std::optional<ExpenseSearch> &search,
                  QList<Expense> *expenses, QString *error)
{
    expenses->clear();
    QString sql = QStringLiteral("SELECT \"ID\", %1 FROM %2").arg(columnList(), table());
    QVariantList values;
    if (search) {
        // Whole days: from the first day's midnight to the midnight after the last day.
        sql += QStringLiteral(" WHERE %1 >= ? AND %1 < ?").arg(SqlDialect::quoted(dateColumn));
        values << storedDate(search->from.startOfDay())
               << storedDate(search->to.addDays(1).startOfDay());
        if (!search->item.isEmpty()) {
            sql += QStringLiteral(" AND %1 = ?").arg(SqlDialect::quoted(itemColumn));
            values << search->item;
        }
    }
    sql += QStringLiteral(" ORDER BY \"ID\"");
    QSqlQuery query(database.connection());
    query.setForwardOnly(true);
    if (!run(query, sql, values)) {
        *error = errorText(query.lastError());
        return false;
    }
    while (query.next())
        expenses->append(expenseFromQuery(query));
    return true;
}

bool listExpenseItems(Database &database, QStringList *items, QString *error)
{
    if (distinctValues(database, LedgerTable::LivingExpenses, itemColumn, {}, items))
        return true;
    *error = database.lastError();
    return false;
}

QString newExpenseRefusal(const Expense &expense)
{
    if (expense.item.isEmpty() && expense.amount.isEmpty())
        return QStringLiteral("请完整的填入内容！！");
    return correctedExpenseRefusal(expense);
}

QString correctedExpenseRefusal(const Expense &expense)
{
    return amountEntryRefusal(expense.amount);
}

ExpenseChange addExpense(Database &database, const Expense &expense, qint64 *id, QString *error)
{
    *error = newExpenseRefusal(expense);
    if (error->isEmpty())
        *error = lengthError(expense);
    if (!error->isEmpty())
        return ExpenseChange::Refused;
    QSqlQuery query(database.connection());
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (?, ?, ?, ?)%3")
                            .arg(table(), columnList(), database.dialect().returningIdClause());
    if (!run(query, sql, boundValues(expense))) {
        *error = errorText(query.lastError());
        return ExpenseChange::Failed;
    }
    *id = query.next() ? query.value(0).toLongLong() : query.lastInsertId().toLongLong();
    return ExpenseChange::Done;
}

ExpenseChange correctExpense(Database &database, qint64 id, const Expense &expense, QString *error)
{
    *error = correctedExpenseRefusal(expense);
    if (error->isEmpty())
        *error = lengthError(expense);
    if (!error->isEmpty())
        return ExpenseChange::Refused;
    QVariantList values = boundValues(expense);
    values << id;
    return changeById(
        database,
        QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, %4 = ?, %5 = ? WHERE \"ID\" = ?")
            .arg(table(), SqlDialect::quoted(dateColumn), SqlDialect::quoted(itemColumn),
                 SqlDialect::quoted(amountColumn), SqlDialect::quoted(remarkColumn)),
        values, error);
}

ExpenseChange deleteExpense(Database &database, qint64 id, QString *error)
{
    return changeById(database, QStringLiteral("DELETE FROM %1 WHERE \"ID\" = ?").arg(table()),
                      {id}, error);
}

ExpenseChange readExpense(Database &database, qint64 id, Expense *expense, QString *error)
{
    QSqlQuery query(database.connection());
    if (!run(
            query,
            QStringLiteral("SELECT \"ID\", %1 FROM %2 WHERE \"ID\" = ?").arg(columnList(), table()),
            {id})) {
        *error = errorText(query.lastError());
        return ExpenseChange::Failed;
    }
    if (!query.next())
        return ExpenseChange::Missing;
    *expense = expenseFromQuery(query);
    return ExpenseChange::Done;
}

QString expenseAmountText(const QString &amount)
{
    return QStringLiteral("￥：") + twoDecimalText(numberFromText(amount)) + QStringLiteral("元");
}

QString expenseTotalCaption(double total)
{
    return QStringLiteral("总费用：") + twoDecimalText(total) + QStringLiteral("元----大写：") +
           chineseCapitalText(total);
}

double expenseTotal(const QList<Expense> &expenses)
{
    double total = 0;
    for (const Expense &expense : expenses)
        total += numberFromText(expense.amount);
    return total;
}

} // namespace cxycg
