/*
 * Builds and runs the set-based SQL behind the cash-flow figures, and formats the results. Names
 * are quoted through SqlDialect, and every summed amount is wrapped in num(). groupingOf picks,
 * for each SumKind, the table, the grouping column, the two summed expressions and any
 * approval-state filter, and readNameSums turns that choice into one GROUP BY query.
 * readFundsFigures gathers A to D in one UNION ALL query, readLivingExpenseTotal reads L, and
 * remainingCash combines them. Each reader clears its output first and returns false with *error
 * set when the store fails. The remaining functions only format figures or pick texts for a tab.
 */
#include "cashflow/cash_flow_figures.h"

#include "data/database.h"
#include "data/ledger_records.h"
#include "data/purchase_line.h"
#include "data/sql_dialect.h"
#include "data/text_forms.h"

#include <QSqlError>
#include <QSqlQuery>
#include <array>
#include <cmath>
#include <optional>

namespace cxycg {

namespace {

QString quotedTable(LedgerTable table)
{
    return SqlDialect::quoted(tableName(table));
}

QString lineColumn(LineColumn column)
{
    return SqlDialect::quoted(lineColumnName(column));
}

QString remittanceColumn(RemittanceColumn column)
{
    return SqlDialect::quoted(remittanceTable().columnName(column));
}

// Sums are taken over num(column), not the raw column. The SQL therefore relies on the store
// providing a num function.
QString numberOf(const QString &quotedColumn)
{
    return QStringLiteral("num(%1)").arg(quotedColumn);
}

// What one kind groups and adds up: the table, the grouping column, the two summed values (the
// second 0 where the kind has none) and, for the line tables, the approval state the lines must
// carry.
struct Grouping {
    LedgerTable table;
    QString group;
    QString amount;
    QString cost;
    std::optional<ApprovalState> state;
};

// Pending and approved purchases group by site and remittances by remitter, with no state filter
// on remittances. A SumKind without a case here ends at the fall-through return.
Grouping groupingOf(SumKind kind)
{
    const QString purchase = numberOf(lineColumn(LineColumn::PurchaseAmount));
    switch (kind) {
    case SumKind::PendingPurchases:
        return {LedgerTable::PendingLines, lineColumn(LineColumn::Site), purchase,
                QStringLiteral("0"), ApprovalState::Pending};
    case SumKind::ApprovedPurchases:
        return {LedgerTable::ApprovedLines, lineColumn(LineColumn::Site), purchase,
                QStringLiteral("0"), ApprovalState::Approved};
    case SumKind::Remittances:
        return {LedgerTable::Remittances, remittanceColumn(RemittanceColumn::Remitter),
                numberOf(remittanceColumn(RemittanceColumn::Amount)), QStringLiteral("0"),
                std::nullopt};
    case SumKind::ApprovedSales:
        break;
    }
    // This covers ApprovedSales and any other value: it sums the sales amount as amount and the
    // purchase amount of the same lines as cost.
    return {LedgerTable::ApprovedLines, lineColumn(LineColumn::Site),
            numberOf(lineColumn(LineColumn::SaleAmount)), purchase, ApprovalState::Approved};
}

// After a next() loop ends, only lastError tells a finished result set from one that broke off
// partway.
bool failed(const QSqlQuery &query, QString *error)
{
    if (!query.lastError().isValid())
        return false;
    *error = errorText(query.lastError());
    return true;
}

} // namespace

bool readListedNames(Database &database, SumKind kind, QStringList *names, QString *error)
{
    names->clear();
    // Remittances list the remitters; every other kind lists the sites.
    if (kind == SumKind::Remittances) {
        QList<Remitter> remitters;
        if (!remitterTable().readAll(database, &remitters, error))
            return false;
        for (const Remitter &remitter : std::as_const(remitters))
            names->append(remitter.name);
        return true;
    }
    QList<Site> sites;
    if (!siteTable().readAll(database, &sites, error))
        return false;
    for (const Site &site : std::as_const(sites))
        names->append(site.name);
    return true;
}

bool readNameSums(Database &database, SumKind kind, QHash<QString, NameSums> *sums, QString *error)
{
    sums->clear();
    const Grouping grouping = groupingOf(kind);
    // For pending purchases, for example, the statement reads SELECT site, SUM(num(purchase)),
    // SUM(0) FROM the pending table WHERE approval = ? GROUP BY site.
    QString sql =
        QStringLiteral("SELECT %1, SUM(%2), SUM(%3) FROM %4")
            .arg(grouping.group, grouping.amount, grouping.cost, quotedTable(grouping.table));
    QVariantList values;
    if (grouping.state) {
        sql += QStringLiteral(" WHERE %1 = ?").arg(lineColumn(LineColumn::Approval));
        values << stateText(*grouping.state);
    }
    sql += QStringLiteral(" GROUP BY ") + grouping.group;
    QSqlQuery query(database.connection());
    query.setForwardOnly(true);
    if (!run(query, sql, values)) {
        *error = errorText(query.lastError());
        return false;
    }
    while (query.next())
        sums->insert(query.value(0).toString(),
                     {query.value(1).toDouble(), query.value(2).toDouble()});
    return !failed(query, error);
}

bool readFundsFigures(Database &database, const QString &debtKeyword, FundsFigures *figures,
                      QString *error)
{
    *figures = {};
    // One pass over each table: each line table gives its state's purchases and its credit
    // purchases together. The rows are told apart by their first column, not by their order.
    const QString purchase = numberOf(lineColumn(LineColumn::PurchaseAmount));
    // With an empty keyword the credit column is the constant 0 and has no placeholder. Otherwise
    // containsCondition's text takes its keyword as a bound value, which is why the keyword is
    // added to the values after each table's state below.
    const QString credit =
        debtKeyword.isEmpty()
            ? QStringLiteral("0")
            : QStringLiteral("SUM(CASE WHEN %1 THEN %2 ELSE 0 END)")
                  .arg(database.dialect().containsCondition(lineColumn(LineColumn::Remark)),
                       purchase);
    const QString lines = QStringLiteral("SELECT %1, SUM(CASE WHEN %2 = ? THEN %3 ELSE 0 END), "
                                         "%4 FROM %5");
    const QString approval = lineColumn(LineColumn::Approval);
    // The first column tags each row with 1 for pending lines, 2 for approved lines and 3 for
    // remittances.
    const QString sql = lines.arg(QStringLiteral("1"), approval, purchase, credit,
                                  quotedTable(LedgerTable::PendingLines)) +
                        QStringLiteral(" UNION ALL ") +
                        lines.arg(QStringLiteral("2"), approval, purchase, credit,
                                  quotedTable(LedgerTable::ApprovedLines)) +
                        QStringLiteral(" UNION ALL SELECT 3, SUM(%1), 0 FROM %2")
                            .arg(numberOf(remittanceColumn(RemittanceColumn::Amount)),
                                 quotedTable(LedgerTable::Remittances));
    // The bound values follow the placeholders in order: pending state, keyword, approved state,
    // keyword. The remittance part has no placeholders.
    QVariantList values{stateText(ApprovalState::Pending)};
    if (!debtKeyword.isEmpty())
        values << debtKeyword;
    values << stateText(ApprovalState::Approved);
    if (!debtKeyword.isEmpty())
        values << debtKeyword;
    QSqlQuery query(database.connection());
    query.setForwardOnly(true);
    if (!run(query, sql, values)) {
        *error = errorText(query.lastError());
        return false;
    }
    // D adds both line tables' credit sums. The remittance row's third column is always 0 and is
    // ignored.
    while (query.next()) {
        const double sum = query.value(1).toDouble();
        const double creditSum = query.value(2).toDouble();
        // Any tag other than 1 or 2, which here can only be 3, is the remitted total.
        switch (query.value(0).toInt()) {
        case 1:
            figures->pendingPurchases = sum;
            figures->creditPurchases += creditSum;
            break;
        case 2:
            figures->approvedPurchases = sum;
            figures->creditPurchases += creditSum;
            break;
        default:
            figures->remitted = sum;
            break;
        }
    }
    return !failed(query, error);
}

bool readLivingExpenseTotal(Database &database, double *total, QString *error)
{
    *total = 0;
    QSqlQuery query(database.connection());
    // A single-row SUM: an empty table gives a NULL that reads as 0, while a missing row counts as
    // a failure.
    if (!run(
            query,
            QStringLiteral("SELECT SUM(%1) FROM %2")
                .arg(numberOf(SqlDialect::quoted(expenseTable().columnName(ExpenseColumn::Amount))),
                     quotedTable(LedgerTable::LivingExpenses)),
            {}) ||
        !query.next()) {
        *error = errorText(query.lastError());
        return false;
    }
    *total = query.value(0).toDouble();
    return true;
}

double remainingCash(const FundsFigures &figures, double livingExpenses)
{
    double remaining =
        figures.remitted - figures.pendingPurchases - figures.approvedPurchases - livingExpenses;
    // D is added only when it exceeds 0.1 by more than 1e-7. For example, A=1000, B=200, C=300,
    // L=100 and D=50 give 400 + 50 = 450, while D=0.1 is left out.
    if (figures.creditPurchases - 0.1 > 0.0000001)
        remaining += figures.creditPurchases;
    // For example, -0.004 becomes 0.0, but 0.005 stays as it is.
    return std::fabs(remaining) < 0.005 ? 0.0 : remaining;
}

QString cashAmountText(double amount)
{
    return QStringLiteral("￥：") + twoDecimalText(amount) + QStringLiteral("元");
}

std::optional<QString> marginText(double sales, double cost)
{
    // For example, S=200 and P=150 give "25.00%". S=0 gives no margin, and callers show "—" in its
    // place.
    if (sales == 0)
        return std::nullopt;
    return QString::number((sales - cost) / sales * 100, 'f', 2) + u'%';
}

QString tabHeading(int tab)
{
    static const std::array<QString, 5> headings{
        QStringLiteral("采购支出(未对账)总金额"), QStringLiteral("采购支出(已对账)总金额"),
        QStringLiteral("汇款明细"), QStringLiteral("已出款毛利润明细"),
        QStringLiteral("总资金详细表")};
    // The tab is clamped, so -1 gives the first heading and 7 the last.
    return headings.at(static_cast<size_t>(qBound(0, tab, 4)));
}

QString spokenTotal(int tab, const QString &totalText)
{
    static const std::array<QString, 5> leads{
        QStringLiteral("采购支出(未对账)总金额"), QStringLiteral("采购支出(已对账)总金额"),
        QStringLiteral("总汇款金额"), QString(), QStringLiteral("剩余现金")};
    // Tab 3 has an empty lead, so its spoken text is the total text alone.
    return leads.at(static_cast<size_t>(qBound(0, tab, 4))) + totalText;
}

} // namespace cxycg
