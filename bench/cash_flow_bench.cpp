// How the cash-flow window behaves on a big ledger: each tab's figures from its one grouping
// query, against the pattern of one query per site or remitter (and, for the overview, one per
// figure); and the window itself, from choosing a tab to its first screen, with the process's
// memory.
//
//   cash_flow_bench --run DIR [--debt TEXT] [--as-is]   (a run directory made by cxycg-admin demo)

#include "bench_support.h"
#include "cashflow/cash_flow_figures.h"
#include "cashflow/cash_flow_window.h"
#include "data/data_components.h"
#include "data/database_backup.h"
#include "data/purchase_line.h"
#include "data/schema_upgrade.h"
#include "data/session.h"
#include "data/sql_dialect.h"
#include "data/text_forms.h"
#include "silent_outputs.h"
#include "voice/speaker.h"
#include "widgets/scripted_prompter.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTabWidget>
#include <QTextStream>
#include <algorithm>
#include <cmath>

namespace {

using namespace cxycg;
using namespace cxycg::bench;
using namespace Qt::StringLiterals;

// The fastest of three runs of a step; the first run reads the file, the others the cache.
double fastest(const std::function<void()> &step)
{
    // Run 0 sets best outright and later runs keep the smaller time, so a starting 0 never wins;
    // runs of 12.0, 4.1 and 4.3 ms give 4.1.
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        step();
        const double elapsed = elapsedMs(timer);
        best = run == 0 ? elapsed : std::min(best, elapsed);
    }
    return best;
}

// A tab's figures the way the window reads them: the names, then one grouping query.
void groupedTab(Database &database, SumKind kind)
{
    // The names and sums are thrown away; only the time of the two reads counts, and either read
    // failing throws through require() and ends the bench.
    QStringList names;
    QHash<QString, NameSums> sums;
    QString error;
    require(readListedNames(database, kind, &names, &error), u"names"_s, error);
    require(readNameSums(database, kind, &sums, &error), u"sums"_s, error);
}

// The same figures a name at a time: for each listed name its rows' amounts, read and added up
// by the program.
void perNameTab(Database &database, SumKind kind)
{
    QStringList names;
    QString error;
    require(readListedNames(database, kind, &names, &error), u"names"_s, error);
    // Remittances read the remittance table, pending purchases the pending lines, and both
    // approved purchases and approved sales the approved lines.
    const bool remittances = kind == SumKind::Remittances;
    const bool pending = kind == SumKind::PendingPurchases;
    const QString table = SqlDialect::quoted(tableName(
        remittances ? LedgerTable::Remittances
                    : (pending ? LedgerTable::PendingLines : LedgerTable::ApprovedLines)));
    // The summed column is "现金" for remittances, "销售金额" for approved sales and "采购金额" for both
    // purchase kinds.
    const QString column = remittances                      ? u"\"现金\""_s
                           : kind == SumKind::ApprovedSales ? u"\"销售金额\""_s
                                                            : u"\"采购金额\""_s;
    // Remittances are picked by remitter alone, one bound value; the other kinds by site and
    // approval state, the two values bound below in that order.
    const QString sql =
        remittances
            ? u"SELECT %1 FROM %2 WHERE \"汇款人\" = ?"_s.arg(column, table)
            : u"SELECT %1 FROM %2 WHERE \"仓库名称\" = ? AND \"审批签名\" = ?"_s.arg(column, table);
    // Worked out for every kind, but bound only when the kind is not remittances.
    const QString state = stateText(pending ? ApprovalState::Pending : ApprovalState::Approved);
    for (const QString &name : std::as_const(names)) {
        QSqlQuery query =
            select(database, sql, remittances ? QVariantList{name} : QVariantList{name, state});
        double sum = 0;
        // Each amount comes back as text and is parsed and added here, one row at a time, which
        // the grouping query does inside the statement.
        while (query.next())
            sum += numberFromText(query.value(0).toString());
        // A name whose rows add up to an infinite or NaN sum fails the run.
        require(std::isfinite(sum), name, u"no finite sum"_s);
    }
}

void groupedOverview(Database &database, const QString &keyword)
{
    // As with the tabs, the figures are read only to be timed and are then discarded.
    FundsFigures figures;
    double living = 0;
    QString error;
    require(readLivingExpenseTotal(database, &living, &error), u"living"_s, error);
    require(readFundsFigures(database, keyword, &figures, &error), u"funds"_s, error);
}

// The overview a figure at a time: A, B, C, both halves of D and L each on its own.
void perFigureOverview(Database &database, const QString &keyword)
{
    const QString pending = SqlDialect::quoted(tableName(LedgerTable::PendingLines));
    const QString approved = SqlDialect::quoted(tableName(LedgerTable::ApprovedLines));
    // The condition that matches the keyword in "备注", from the dialect, is used for both halves of
    // D, on the pending and on the approved lines.
    const QString credit = database.dialect().containsCondition(u"\"备注\""_s);
    // In order: A the remittance cash, B the unapproved pending purchases, C the approved
    // purchases, the two halves of D, and L the living-expense cash.
    const QStringList sums{
        u"SELECT SUM(num(\"现金\")) FROM \"汇款明细库\""_s,
        u"SELECT SUM(num(\"采购金额\")) FROM %1 WHERE \"审批签名\" = '未审批'"_s.arg(pending),
        u"SELECT SUM(num(\"采购金额\")) FROM %1 WHERE \"审批签名\" = '已审批'"_s.arg(approved),
        u"SELECT SUM(num(\"采购金额\")) FROM %1 WHERE %2"_s.arg(pending, credit),
        u"SELECT SUM(num(\"采购金额\")) FROM %1 WHERE %2"_s.arg(approved, credit),
        u"SELECT SUM(num(\"生活开支现金\")) FROM \"生活开支明细\""_s};
    for (const QString &sql : sums) {
        QSqlQuery query =
            select(database, sql, sql.contains(u'?') ? QVariantList{keyword} : QVariantList{});
        // Each statement answers one row of one SUM; stepping onto it is the whole read, its value
        // is never taken.
        query.next();
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Before the application is made, since that is when Qt reads QT_QPA_PLATFORM.
    preferOffscreenPlatform();
    QApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption runOption = runDirectoryOption();
    const QCommandLineOption keywordOption(u"debt"_s, u"debt keyword (欠)"_s, u"TEXT"_s);
    parser.addOption(runOption);
    const QCommandLineOption asIsOption(
        u"as-is"_s,
        u"leave the store as it is (the program upgrades one made by an older version)"_s);
    parser.addOption(keywordOption);
    parser.addOption(asIsOption);
    parser.addHelpOption();
    parser.process(application);
    QTextStream out(stdout);
    return runBench(out, [&] {
        // Without --debt the keyword is 欠.
        const QString keyword = parser.isSet(keywordOption) ? parser.value(keywordOption) : u"欠"_s;
        Session session;
        // The window below is built from this session, so it filters by the same keyword the
        // overview timings use.
        session.printTexts.debtKeywords[0] = keyword;
        DataComponents data;
        session.runDirectory = openRunDirectory(parser, runOption, data.shared);
        // Unless --as-is is given, the store is upgraded before any timing, with backups in the
        // run directory's backup directory; an unusable upgrade ends the run.
        if (!parser.isSet(asIsOption)) {
            QElapsedTimer indexing;
            indexing.start();
            const SchemaUpgrade upgrade =
                bringSchemaUpToDate(data.shared, backupDirectory(session.runDirectory));
            require(upgrade.usable(), u"upgrade"_s, upgrade.message);
            out << "schema brought up to date in " << milliseconds(elapsedMs(indexing)) << " ms\n";
        }
        // One row of three counts: the pending lines, the approved lines in "采购出入库的副本", and the
        // sites.
        QSqlQuery count = select(data.shared, u"SELECT (SELECT COUNT(*) FROM \"采购出入库\"), "
                                              u"(SELECT COUNT(*) FROM \"采购出入库的副本\"), "
                                              "(SELECT COUNT(*) FROM \"仓库添加名称\")"_s);
        count.next();
        out << grouped(count.value(0).toLongLong()) << " pending and "
            << grouped(count.value(1).toLongLong()) << " approved lines, "
            << grouped(count.value(2).toLongLong()) << " sites; " << memoryText() << "\n";

        const struct {
            const char *name;
            SumKind kind;
        } tabs[] = {{"0 pending purchases", SumKind::PendingPurchases},
                    {"1 approved purchases", SumKind::ApprovedPurchases},
                    {"2 remittances", SumKind::Remittances},
                    {"3 approved sales", SumKind::ApprovedSales}};
        // Each tab is timed both ways at its fastest of three; the ratio is the per-name time over
        // the grouped one, so 120 ms against 8 ms prints 15.0x.
        for (const auto &tab : tabs) {
            const double one = fastest([&] { groupedTab(data.shared, tab.kind); });
            const double each = fastest([&] { perNameTab(data.shared, tab.kind); });
            out << "tab " << tab.name << ": one query " << milliseconds(one)
                << " ms; a query per name " << milliseconds(each) << " ms ("
                << QString::number(each / one, 'f', 1) << "x)\n";
        }
        const double one = fastest([&] { groupedOverview(data.shared, keyword); });
        const double each = fastest([&] { perFigureOverview(data.shared, keyword); });
        out << "tab 4 overview: one query per table " << milliseconds(one)
            << " ms; a query per figure " << milliseconds(each) << " ms ("
            << QString::number(each / one, 'f', 1) << "x)\n";

        // The window: opening (tab 0 filled) and each tab chosen, to the first screen painted.
        ScriptedPrompter prompter;
        SilentSpeaker speaker;
        CashFlowLink link;
        QElapsedTimer timer;
        timer.start();
        // The timer spans building the window, showing it, one repaint and one pass of the event
        // loop.
        CashFlowWindow window(session, data, prompter, speaker, link, {});
        window.show();
        window.repaint();
        QApplication::processEvents();
        out << "window open to first screen: " << milliseconds(elapsedMs(timer)) << " ms; "
            << memoryText() << "\n";
        auto *tabsControl = window.findChild<QTabWidget *>(u"高级选择夹1"_s);
        // Tab 0 comes last, so it is also timed when chosen again after the others, not only as
        // filled at opening.
        for (int tab : {1, 2, 3, 4, 0}) {
            timer.restart();
            tabsControl->setCurrentIndex(tab);
            window.repaint();
            QApplication::processEvents();
            out << "window tab " << tab << " to first screen: " << milliseconds(elapsedMs(timer))
                << " ms\n";
        }
        // Any prompt the prompter recorded during opening or the tab changes fails the run.
        require(prompter.prompts().isEmpty(), u"window"_s, u"a message was shown"_s);
        // Memory again after every tab has been filled once.
        out << memoryText() << "\n";
    });
}
