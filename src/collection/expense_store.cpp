/*
 * Stores the living expenses through the shared table access. Every change first builds the stored
 * form of the entry, with its ID set and its date cut to midnight, and checks it against the entry
 * rule and the columns' lengths; only then does it go through the audited insert, update or
 * remove, which also records an audit event. The Found, Missing and Failed results of the lookups
 * are mapped by changeOutcome onto ExpenseChange, so callers see one kind of outcome. A listing
 * turns the optional search into column conditions, and the totals and captions read the amount
 * text as a number each time they need it.
 */
#include "collection/expense_store.h"

#include "data/audited_change.h"
#include "data/database.h"
#include "data/table_access.h"
#include "data/text_forms.h"

namespace cxycg {
namespace {

// Turns the result of an audited update, an audited remove or a keyed read into the caller's
// outcome. A value outside the three cases ends up as Failed, the same as Failed itself.
ExpenseChange changeOutcome(RecordLookup lookup)
{
    switch (lookup) {
    case RecordLookup::Found:
        return ExpenseChange::Done;
    case RecordLookup::Missing:
        return ExpenseChange::Missing;
    case RecordLookup::Failed:
        break;
    }
    return ExpenseChange::Failed;
}

// The expense as it is stored: its day at midnight.
Expense storedForm(const Expense &expense, qint64 id)
{
    Expense stored = expense;
    stored.id = id;
    // A valid time such as half past two on some day becomes that day's 00:00, so the whole-day
    // search bounds in listExpenses take it in. An invalid date stays a null QDateTime instead of
    // being cut.
    stored.date = expense.date.isValid() ? expense.date.date().startOfDay() : QDateTime();
    return stored;
}

// Why the entry cannot be stored: the rule's refusal, or a text longer than its column holds.
QString storeRefusal(const Expense &expense, const QString &ruleRefusal)
{
    // The entry rule is checked first and its refusal wins. The bound values are built only to see
    // whether binding fails, and are then thrown away.
    if (!ruleRefusal.isEmpty())
        return ruleRefusal;
    QVariantList values;
    QString error;
    if (!expenseTable().boundValues(expense, expenseTable().stored().valueColumns(), &values,
                                    &error))
        return error;
    return {};
}

} // namespace

bool listExpenses(Database &database, const std::optional<ExpenseSearch> &search,
                  QList<Expense> *expenses, QString *error)
{
    expenses->clear();
    ColumnConditions conditions;
    // With no search, every expense is read with no condition at all.
    if (search) {
        // Whole days: from the first day's midnight to the midnight after the last day.
        using Comparison = ColumnCondition::Comparison;
        const int date = at(ExpenseColumn::Date);
        // A search from day 1 to day 31 gives "at least day 1 at 00:00" and "before day 32 at
        // 00:00". An expense stored at 00:00 on day 31 is therefore kept, and one on the next day
        // is not.
        conditions << ColumnCondition{date, record_columns::boundDate(search->from.startOfDay()),
                                      Comparison::AtLeast}
                   << ColumnCondition{date,
                                      record_columns::boundDate(search->to.addDays(1).startOfDay()),
                                      Comparison::Before};
        // Only a non-empty item adds a condition on the item column. An empty one lets every item
        // through.
        if (!search->item.isEmpty())
            conditions << ColumnCondition{at(ExpenseColumn::Item), search->item};
    }
    return expenseTable().readAll(database, expenses, error, conditions);
}

bool listExpenseItems(Database &database, QStringList *items, QString *error)
{
    // No conditions are given, so the whole table is read. On failure the database's last error
    // becomes the reason.
    if (distinctValues(database, LedgerTable::LivingExpenses,
                       expenseTable().columnName(ExpenseColumn::Item), {}, items))
        return true;
    *error = database.lastError();
    return false;
}

QString newExpenseRefusal(const Expense &expense)
{
    // Only an entry with neither an item nor an amount is refused here. Either one alone passes on
    // to the amount rule.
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
    // A new entry gets ID 0. The real ID is read back from added after the audited insert has run.
    const Expense stored = storedForm(expense, 0);
    *error = storeRefusal(stored, newExpenseRefusal(expense));
    if (!error->isEmpty())
        return ExpenseChange::Refused;
    Expense added = stored;
    if (!insertAudited(database, expenseTable(), &added, actionEvent(AuditAction::ExpenseAdded),
                       error))
        return ExpenseChange::Failed;
    *id = added.id;
    return ExpenseChange::Done;
}

ExpenseChange correctExpense(Database &database, qint64 id, const Expense &expense, QString *error)
{
    const Expense stored = storedForm(expense, id);
    *error = storeRefusal(stored, correctedExpenseRefusal(expense));
    if (!error->isEmpty())
        return ExpenseChange::Refused;
    // The row is found by ID, replaced whole by the stored form and its value columns are written.
    // When no row has the ID, the result is Missing and nothing is written.
    return changeOutcome(updateAudited<Expense>(
        database, expenseTable(), {{at(ExpenseColumn::Id), id}},
        [&stored](Expense *expense) { *expense = stored; }, expenseTable().stored().valueColumns(),
        actionEvent(AuditAction::ExpenseCorrected), error));
}

ExpenseChange deleteExpense(Database &database, qint64 id, QString *error)
{
    Expense removed;
    // removed receives the deleted row. Only the outcome is passed on to the caller.
    return changeOutcome(removeAudited(database, expenseTable(), {{at(ExpenseColumn::Id), id}},
                                       actionEvent(AuditAction::ExpenseDeleted), &removed, error));
}

ExpenseChange readExpense(Database &database, qint64 id, Expense *expense, QString *error)
{
    return changeOutcome(expenseTable().readByKey(database, id, expense, error));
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
    // Each amount text is read as a number. An empty list gives 0.
    double total = 0;
    for (const Expense &expense : expenses)
        total += numberFromText(expense.amount);
    return total;
}

} // namespace cxycg
