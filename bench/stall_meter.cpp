// Whether the windows that read the most stand still: each action is run from the event loop, as
// a click runs it, on the real windows (offscreen), and reported with the longest time the event
// loop stood still, the time until its result shows and the time until every read it started has
// ended. Beside each stands its floor: the same figures by the simplest correct SQL, run alone on
// the same connection. Floor and action are alternated, the floor first, so that neither finds
// the file's pages warmed by the other alone; the first round of each is reported on its own
// (cold), the median of the others beside it.
//
//   stall_meter --run DIRECTORY [--rounds N] [--only TEXT]
//
// The run directory's ledger (made by "cxycg-admin demo") is upgraded as the program upgrades it
// at start, and otherwise only read.

#include "bench_support.h"
#include "cashflow/cash_flow_window.h"
#include "collection/cash_flow_link.h"
#include "collection/collection_model.h"
#include "collection/expense_store.h"
#include "collection/living_expenses_window.h"
#include "collection/payment_collection_window.h"
#include "data/background_read.h"
#include "data/data_components.h"
#include "data/database_backup.h"
#include "data/schema_upgrade.h"
#include "data/session.h"
#include "event_loop_meter.h"
#include "funds/finance_window.h"
#include "funds/remittance_store.h"
#include "goods_names.h"
#include "lists/ledger_list_model.h"
#include "preview/approval_preview_window.h"
#include "purchasing/goods_search.h"
#include "purchasing/line_store.h"
#include "purchasing/purchase_entry_window.h"
#include "purchasing/sales_table_refresh.h"
#include "sales/sales_table_window.h"
#include "silent_outputs.h"
#include "voice/speaker.h"
#include "widgets/scripted_prompter.h"
#include "widgets/sound.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>
#include <memory>

namespace {

using namespace cxycg;
using namespace cxycg::bench;
using namespace Qt::StringLiterals;

// An object with no BackgroundRead children counts as settled, because none_of on an empty list is
// true.
bool readsSettled(const QObject *window)
{
    const QList<BackgroundRead *> reads = window->findChildren<BackgroundRead *>();
    return std::none_of(reads.begin(), reads.end(),
                        [](const BackgroundRead *read) { return read->isRunning(); });
}

// Waits, outside any measurement, until a window's reads have ended.
void settle(const QObject *window)
{
    // An empty step that counts as shown at once, with no event pumping of its own, used only to
    // wait until the window's reads end; the returned figures are discarded.
    runStep([] {}, [] { return true; }, [] {}, [window] { return readsSettled(window); });
}

// Setting the index from code does not emit activated, so it is emitted by hand to reach the
// window's click path. If the entry is not in the list, findText gives -1 and the selection is
// cleared.
void choose(QWidget *window, const QString &listName, const QString &entry)
{
    auto *list = window->findChild<QComboBox *>(listName);
    list->setCurrentIndex(list->findText(entry));
    emit list->activated(list->currentIndex());
}

void click(QWidget *window, const QString &buttonName)
{
    // click emits the button's clicked signal as a real press would.
    window->findChild<QAbstractButton *>(buttonName)->click();
}

// Plain SQL reading every value of every row the statements select.
double plainRead(Database &database, const QList<std::pair<QString, QVariantList>> &reads)
{
    // Every value of every row is fetched, so the floor pays for reading the data as well as for
    // running the query. The statements run one after another inside a single timing.
    return timed([&] {
        for (const auto &[sql, values] : reads) {
            QSqlQuery rows = select(database, sql, values);
            const int columns = rows.record().count();
            while (rows.next()) {
                for (int column = 0; column < columns; ++column)
                    rows.value(column);
            }
        }
    });
}

// One measured action. Its window is kept in a unique_ptr in main, so actions that share a window
// see the state the earlier ones left.
struct Action {
    QString name;
    std::function<void()> prepare; // outside the measurement: opens what the action needs
    // The part that is measured, run as a click would run it.
    std::function<void()> step;
    // Becomes true once the action's result is on screen; it marks the first-screen time.
    std::function<bool()> shown;
    // The floor's statements with their bound values, each read in full by plainRead.
    QList<std::pair<QString, QVariantList>> floor;
};

} // namespace

int main(int argc, char *argv[])
{
    preferOffscreenPlatform();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption run = runDirectoryOption();
    parser.addOption(run);
    const QCommandLineOption roundsOption(u"rounds"_s, u"Rounds of each action (3)."_s, u"N"_s);
    parser.addOption(roundsOption);
    const QCommandLineOption onlyOption(u"only"_s, u"Only the actions whose name holds TEXT."_s,
                                        u"TEXT"_s);
    parser.addOption(onlyOption);
    parser.process(app);
    QTextStream out(stdout);
    return runBench(out, [&] {
        DataComponents data;
        const QString runDirectory = openRunDirectory(parser, run, data.shared);
        // At least 2 rounds, because round 0 is reported alone as cold and the warm median and max
        // need one more round. For example, --rounds 1 runs 2 rounds.
        const int rounds = std::max(2, positiveNumber(parser, roundsOption, 3));
        // The ledger is upgraded before anything is read, with backups written under the run
        // directory.
        const SchemaUpgrade upgrade =
            bringSchemaUpToDate(data.shared, backupDirectory(runDirectory));
        require(upgrade.usable(), u"cannot upgrade the ledger"_s, upgrade.message);
        Database &store = data.shared;
        const QString pending = u"\"采购出入库\""_s;
        const QString approved = u"\"采购出入库的副本\""_s;
        // For one table, the site with the most rows in it; this is where reads cost the most.
        const auto biggestSite = [&](const QString &table) {
            return store
                .scalar(u"SELECT \"仓库名称\" FROM %1 GROUP BY \"仓库名称\" "
                        "ORDER BY COUNT(*) DESC LIMIT 1"_s.arg(table))
                .toString();
        };
        // The approved table's busiest site drives the delivery preview; the pending table's
        // busiest site drives the sales table.
        const QString approvedSite = biggestSite(approved);
        const QString pendingSite = biggestSite(pending);
        out << grouped(store.scalar(u"SELECT COUNT(*) FROM "_s + pending).toLongLong() +
                       store.scalar(u"SELECT COUNT(*) FROM "_s + approved).toLongLong())
            << " ledger lines (SQLite); approved site " << approvedSite << ", pending site "
            << pendingSite << "\n";

        Session session;
        session.runDirectory = runDirectory;
        ScriptedPrompter prompter;
        SilentSound sound;
        SilentSpeaker speaker;
        SalesTableLink salesTable;
        CashFlowLink cashFlowLink;

        std::unique_ptr<PaymentCollectionWindow> collection;
        std::unique_ptr<ApprovalPreviewWindow> preview;
        std::unique_ptr<CashFlowWindow> cashFlow;
        std::unique_ptr<SalesTableWindow> sales;
        std::unique_ptr<LivingExpensesWindow> expenses;
        std::unique_ptr<FinanceWindow> finance;
        std::unique_ptr<PurchaseEntryWindow> entry;

        // A floor statement that sums the given amounts per site over the whole table, with no
        // bound values.
        const auto siteSums = [&](const QString &table, const QString &amounts) {
            return std::pair<QString, QVariantList>{
                u"SELECT \"仓库名称\", %1 FROM %2 GROUP BY \"仓库名称\""_s.arg(amounts, table), {}};
        };
        QList<Action> actions;
        actions << Action{
            u"回款详细预览 查看数据"_s,
            [&] {
                // A new window is made each round; assigning to the unique_ptr destroys the
                // previous one.
                collection = std::make_unique<PaymentCollectionWindow>(session, data, prompter);
                collection->show();
            },
            [&] { click(collection.get(), u"按钮_刷新"_s); },
            [&] { return collection->model().rowCount() > 0; },
            {{u"SELECT \"仓库名称\", \"出款编号\", MIN(\"ID\"), SUM(num(\"销售金额\")), "
              "SUM(num(\"采购金额\")), SUM(CASE WHEN \"变更资产\" = '固定资产' THEN "
              "num(\"采购金额\") END), MIN(\"回款情况\" = '已收款') FROM "_s +
                  approved + u" WHERE \"出款编号\" <> '' GROUP BY \"仓库名称\", \"出款编号\""_s,
              {}}}};
        actions << Action{
            u"送货预览 choose a site"_s,
            [&] {
                preview = std::make_unique<ApprovalPreviewWindow>(session, data, prompter, sound);
                preview->show();
                // Waiting here keeps the reads the window starts on opening out of the measured
                // site choice.
                settle(preview.get());
            },
            [&] { choose(preview.get(), u"组合框_项目"_s, approvedSite); },
            [&] { return preview->findChild<QComboBox *>(u"组合框_材料名称"_s)->count() > 0; },
            {{u"SELECT DISTINCT \"CD单号\" FROM "_s + approved + u" WHERE \"仓库名称\" = ?"_s,
              {approvedSite}},
             {u"SELECT DISTINCT \"商品名称\" FROM "_s + approved + u" WHERE \"仓库名称\" = ?"_s,
              {approvedSite}},
             {u"SELECT DISTINCT \"出款编号\" FROM "_s + approved + u" WHERE \"仓库名称\" = ?"_s,
              {approvedSite}}}};
        // Builds one Action per cash flow tab; the tab number and the tabs lookup are captured by
        // value, so each action keeps its own tab.
        const auto cashFlowTab = [&](int tab, const QString &name,
                                     QList<std::pair<QString, QVariantList>> floor) {
            const auto tabs = [&] {
                return cashFlow->findChild<QTabWidget *>(u"高级选择夹1"_s);
            };
            return Action{name,
                          [&, tabs, tab] {
                              // The window is made only once and then shared by all three tab
                              // actions and the patrol refill.
                              if (!cashFlow) {
                                  cashFlow = std::make_unique<CashFlowWindow>(
                                      session, data, prompter, speaker, cashFlowLink,
                                      std::function<void(QWidget *)>());
                                  cashFlow->show();
                              }
                              settle(cashFlow.get());
                              // Another tab first, so that choosing this one is a change.
                              tabs()->setCurrentIndex(tab == 0 ? 1 : 0);
                              // Waiting after the switch away keeps that tab's reads out of the
                              // measured switch back.
                              settle(cashFlow.get());
                          },
                          [tabs, tab] { tabs()->setCurrentIndex(tab); },
                          [&] { return readsSettled(cashFlow.get()); }, std::move(floor)};
        };
        // Each tab's floor sums, per site, the amounts that tab shows: purchase sums for tabs 1
        // and 2, sales and purchase sums for tab 4.
        actions << cashFlowTab(CashFlowWindow::PendingTab, u"流动资金 tab 1 (pending)"_s,
                               {siteSums(pending, u"SUM(num(\"采购金额\"))"_s)});
        actions << cashFlowTab(CashFlowWindow::ApprovedTab, u"流动资金 tab 2 (approved)"_s,
                               {siteSums(approved, u"SUM(num(\"采购金额\"))"_s)});
        actions << cashFlowTab(CashFlowWindow::SalesTab, u"流动资金 tab 4 (sales)"_s,
                               {siteSums(approved, u"SUM(num(\"销售金额\")), "
                                                   "SUM(num(\"采购金额\"))"_s)});
        // This needs the cash flow window that a tab action's prepare made earlier in the list.
        actions << Action{u"流动资金 patrol refill (tab 1)"_s,
                          [&] {
                              // The pending tab is shown and settled first, so only refill(true)
                              // falls inside the measurement.
                              cashFlow->findChild<QTabWidget *>(u"高级选择夹1"_s)
                                  ->setCurrentIndex(CashFlowWindow::PendingTab);
                              settle(cashFlow.get());
                          },
                          [&] { cashFlow->refill(true); },
                          [&] { return readsSettled(cashFlow.get()); },
                          {siteSums(pending, u"SUM(num(\"采购金额\"))"_s)}};
        actions << Action{
            u"销售表 查历史记录"_s,
            [&] {
                // The window is made and the site chosen only on the first round; later rounds
                // only wait for the reads to end.
                if (!sales) {
                    sales = std::make_unique<SalesTableWindow>(
                        session, data, prompter, sound, salesTable, SalesTableWindow::Hooks{});
                    sales->show();
                    settle(sales.get());
                    // Choosing the busiest pending site means the history click lists the largest
                    // set of rows.
                    choose(sales.get(), u"组合框_项目"_s, pendingSite);
                }
                settle(sales.get());
            },
            [&] { click(sales.get(), u"按钮_查历史记录"_s); },
            [&] { return sales->list().rowCount() > 0; },
            {{u"SELECT \"ID\" FROM "_s + pending + u" WHERE \"仓库名称\" = ? ORDER BY \"ID\""_s,
              {pendingSite}},
             {u"SELECT SUM(num(\"销售金额\")) FROM "_s + pending + u" WHERE \"仓库名称\" = ?"_s,
              {pendingSite}}}};
        // The entry window's goods search, for the name the window bench searches for too.
        const QString goods = goodsNameFinding(store, 50000);
        // One floor statement per table the goods search covers, each bound to the lower-cased
        // name.
        QList<std::pair<QString, QVariantList>> goodsFloor;
        for (LedgerTable table : goodsSearchTables)
            goodsFloor.append({goodsSearchStatement(store, table), {goods.toLower()}});
        actions << Action{
            u"进货 search goods"_s,
            [&] {
                // The window is opened and the name entered once; each round then measures only
                // the click on the search button.
                if (!entry) {
                    entry = std::make_unique<PurchaseEntryWindow>(session, data, prompter, sound,
                                                                  salesTable);
                    entry->resize(1000, 700);
                    entry->show();
                    entry->findChild<QLineEdit *>(u"编辑框_商品名称"_s)->setText(goods);
                    settle(entry.get());
                }
            },
            [&] { click(entry.get(), u"按钮_查找"_s); },
            [&] { return entry->findChild<QTableView *>(u"高级表格1"_s)->model()->rowCount() > 0; },
            goodsFloor};
        // Resetting in prepare makes the step measure building and showing a new window, not
        // reusing an old one.
        actions << Action{u"生活开支 open"_s,
                          [&] { expenses.reset(); },
                          [&] {
                              expenses = std::make_unique<LivingExpensesWindow>(data, prompter,
                                                                                cashFlowLink);
                              expenses->show();
                          },
                          [] { return true; },
                          {{u"SELECT * FROM \"生活开支明细\" ORDER BY \"ID\""_s, {}}}};
        // The two windows' own reads apart from the windows round them, beside the same floor:
        // the records made of the rows are what the windows add to the SELECT.
        actions << Action{u"生活开支 read"_s,
                          [] {},
                          [&] {
                              // The store call on its own, with no window; a failure ends the
                              // program with the error text.
                              QList<Expense> expenses;
                              QString error;
                              if (!listExpenses(store, std::nullopt, &expenses, &error))
                                  qFatal("%s", qPrintable(error));
                          },
                          [] { return true; },
                          {{u"SELECT * FROM \"生活开支明细\" ORDER BY \"ID\""_s, {}}}};
        actions << Action{u"财务管理 read"_s,
                          [] {},
                          [&] {
                              RemittanceListing listing;
                              QString error;
                              if (!listAllRemittances(store, &listing, &error))
                                  qFatal("%s", qPrintable(error));
                          },
                          [] { return true; },
                          {{u"SELECT * FROM \"汇款明细库\" ORDER BY \"ID\""_s, {}}}};
        actions << Action{u"财务管理 open"_s,
                          [&] { finance.reset(); },
                          [&] {
                              finance = std::make_unique<FinanceWindow>(session, data, prompter);
                              finance->show();
                          },
                          [] { return true; },
                          {{u"SELECT * FROM \"汇款明细库\" ORDER BY \"ID\""_s, {}}}};

        // Cold figures come from round 0 alone. Warm figures are the worst stall, and the median
        // of the other figures, over the remaining rounds.
        out << "action                          cold: stall ms  first ms   floor ms | warm: "
               "stall ms  first ms  settled ms   floor ms   ratio\n";
        for (const Action &action : actions) {
            // An absent --only gives an empty text, and every name contains the empty text, so all
            // actions run.
            if (!action.name.contains(parser.value(onlyOption)))
                continue;
            QList<double> stalls, firsts, settles, floors;
            StepFigures cold;
            // This placeholder value is always replaced, because rounds is at least 2 and round 0
            // always runs.
            double coldFloor = -1;
            for (int round = 0; round < rounds; ++round) {
                // The floor runs before prepare and the step in every round, so the two take turns
                // and neither always finds the pages warmed by the other.
                const double floorMs = plainRead(store, action.floor);
                action.prepare();
                const StepFigures figures = runStep(
                    action.step, action.shown, [] { QApplication::processEvents(); },
                    [&] {
                        // Windows that were never opened are null and are skipped. The step counts
                        // as settled only when every open window, and any running goods search, is
                        // idle.
                        const std::initializer_list<const QObject *> windows = {
                            collection.get(), preview.get(),  cashFlow.get(),
                            sales.get(),      expenses.get(), finance.get()};
                        const auto *search = entry ? entry->findChild<GoodsSearch *>() : nullptr;
                        return (!search || !search->isRunning()) &&
                               std::all_of(windows.begin(), windows.end(),
                                           [](const QObject *window) {
                                               return !window || readsSettled(window);
                                           });
                    });
                // Round 0 is kept apart as the cold figures and is left out of the warm medians.
                if (round == 0) {
                    cold = figures;
                    coldFloor = floorMs;
                    continue;
                }
                stalls << figures.worstStallMs;
                firsts << figures.firstScreenMs;
                settles << figures.settledMs;
                floors << floorMs;
            }
            // The ratio divides the warm median settled time by the warm median floor. For
            // example, 120 ms against a 40 ms floor gives a ratio of 3.
            const double settled = median(settles);
            const double floorMs = median(floors);
            out << action.name.leftJustified(30)
                << milliseconds(cold.worstStallMs).rightJustified(16)
                << milliseconds(cold.firstScreenMs).rightJustified(10)
                << milliseconds(coldFloor).rightJustified(11) << " |"
                << milliseconds(*std::max_element(stalls.begin(), stalls.end())).rightJustified(15)
                << milliseconds(median(firsts)).rightJustified(10)
                << milliseconds(settled).rightJustified(12)
                << milliseconds(floorMs).rightJustified(11)
                << ratioText(settled, floorMs).rightJustified(8) << '\n';
            out.flush();
        }
        // Taken at the end, after every selected action's window has been opened.
        out << "peak RSS with every window above open: " << memoryText() << "\n";
    });
}
