#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The figures of the cash-flow window: what was bought per site (lines waiting for approval and
// approved lines), remitted per remitter, sold per site, and the funds overview that ends in the
// remaining cash. Each figure is one set-based query that reads every amount as the program
// reads a number from its text; no widgets.
namespace cxycg {

class Database;

// What a per-site or per-remitter tab adds up.
enum class SumKind {
    PendingPurchases,  // purchase amounts of the lines waiting for approval
    ApprovedPurchases, // purchase amounts of the approved lines
    Remittances,       // remitted cash per remitter
    ApprovedSales,     // sales (and beside them purchase) amounts of the approved lines
};

// One name's sums: `amount` is what the kind adds up; for approved sales, `cost` is the same
// lines' purchase amount.
struct NameSums {
    double amount = 0;
    double cost = 0;
};

// The names a tab lists, in the order the list table holds them: the registered sites, or for
// remittances the registered remitters. False when the store failed; *error holds its words.
bool readListedNames(Database &database, SumKind kind, QStringList *names, QString *error);

// The sums of every name that has rows, in one grouping query; a name without rows is absent
// (its sums are 0). Lines of a name not in the list are summed too: they simply match no row.
bool readNameSums(Database &database, SumKind kind, QHash<QString, NameSums> *sums, QString *error);

// The funds overview's figures from the store: A, B, C and D. The credit purchases D add up
// both line tables' lines whose remark contains the debt keyword; 0 for an empty keyword, which
// every remark would contain.
struct FundsFigures {
    double remitted = 0;          // A
    double pendingPurchases = 0;  // B
    double approvedPurchases = 0; // C
    double creditPurchases = 0;   // D
};
bool readFundsFigures(Database &database, const QString &debtKeyword, FundsFigures *figures,
                      QString *error);

// The living expenses' total, L.
bool readLivingExpenseTotal(Database &database, double *total, QString *error);

// The remaining cash R = A − B − C − L, plus D when D is over 0.1 (credit purchases were counted
// as bought but not paid from the cash). A remainder under half a fen either way is 0, so it
// shows as 0.00 and "零", not "-0.00" and "负零".
double remainingCash(const FundsFigures &figures, double livingExpenses);

// "￥：" + the two-decimal text + "元".
QString cashAmountText(double amount);
// The gross margin (S − P) ÷ S as a percentage with two decimals and "%"; none when S is 0,
// which has no margin.
std::optional<QString> marginText(double sales, double cost);

// The heading of the window for a tab (0 to 4) and the words spoken before the tab's total.
QString tabHeading(int tab);
QString spokenTotal(int tab, const QString &totalText);

} // namespace cxycg
