#pragma once

#include "data/ledger_records.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The living expenses (`生活开支明细`): listed whole or searched by dates and item, added,
// corrected and deleted by ID, with the texts the window shows. The amount is stored as typed
// (any text), and read as a number wherever it is added up. No widgets.
namespace cxycg {

class Database;

// Which expenses a listing shows: all, or those from the first to the last day (both included)
// and, when the item is not empty, of that item.
struct ExpenseSearch {
    QDate from;
    QDate to;
    QString item;
};

// In table order. False when the store failed; *error holds its words.
bool listExpenses(Database &database, const std::optional<ExpenseSearch> &search,
                  QList<Expense> *expenses, QString *error);

// Each non-empty item once, in table order of first appearance.
bool listExpenseItems(Database &database, QStringList *items, QString *error);

enum class ExpenseChange { Done, Missing, Refused, Failed };

// Why a new expense cannot be stored, or an empty text when it can: it needs an item or an
// amount, and an amount must pass the money entry rule of every entry window
// (amountEntryRefusal). A correction is held to the amount rule alone.
QString newExpenseRefusal(const Expense &expense);
QString correctedExpenseRefusal(const Expense &expense);

// Stores a new expense; *id receives its ID. Refused (with the reason in *error) when the entry
// breaks newExpenseRefusal or a text is longer than the table holds; nothing is stored then.
ExpenseChange addExpense(Database &database, const Expense &expense, qint64 *id, QString *error);
// Overwrites the four columns of the expense with the given ID; Missing when there is none.
// Refused as a new expense is, by correctedExpenseRefusal and the texts' lengths.
ExpenseChange correctExpense(Database &database, qint64 id, const Expense &expense, QString *error);
ExpenseChange deleteExpense(Database &database, qint64 id, QString *error);
// The expense with the ID as stored, for the entry bar; Missing when there is none.
ExpenseChange readExpense(Database &database, qint64 id, Expense *expense, QString *error);

// "￥：" + the two-decimal text of the amount read as a number + "元".
QString expenseAmountText(const QString &amount);
// "总费用：" + the two-decimal text of the total + "元----大写：" + its Chinese capitals.
QString expenseTotalCaption(double total);
// The sum of the amounts read as numbers.
double expenseTotal(const QList<Expense> &expenses);

} // namespace cxycg
