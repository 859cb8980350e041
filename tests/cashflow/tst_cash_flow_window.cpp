/*
 * Drives CashFlowWindow through its widgets as a user would. It checks the grid texts, the bottom
 * total, the spoken texts, the printout and the error prompts. Workstation bundles one window with
 * a RecordingSpeaker and a CashFlowLink, and CashFlowFixture stores a small ledger and opens
 * workstations on it. Every action that starts a background read is followed by
 * waitForBackgroundReads, so each check sees finished reads. A store reaches the windows only
 * through storeAndAnnounce and each window's patrol.
 */
#include "background_reads.h"
#include "cashflow/cash_flow_window.h"
#include "collection/grid_report.h"
#include "data/purchase_change.h"
#include "purchasing_fixture.h"
#include "voice/speaker.h"
#include "widgets/advanced_grid.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <memory>

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

namespace {

// Keeps every spoken text in order, so a test can check what a window said and how many times.
class RecordingSpeaker : public Speaker {
public:
    void say(const QString &text) override { said << text; }
    QStringList said;
};

// A cash-flow window with what it needs around it.
struct Workstation {
    // The window takes speaker and link in its constructor, so both must be declared above it.
    // Members are built in declaration order, and moving window up would hand it unbuilt objects.
    Workstation(Session &session, DataComponents &data, Prompter &prompter)
        : window(session, data, prompter, speaker, link, {})
    {}

    QString total() { return control<QLabel>(&window, u"透明标签_数据金额显示"_s)->text(); }
    // Returns one text per grid row, with row 0 being the header. Cells are joined by '|', and
    // columns of width 0 are left out, so the texts hold only what a user sees.
    QStringList rows(int tab) const
    {
        const AdvancedGrid *grid = window.grid(tab);
        QStringList texts;
        for (int row = 0; row < grid->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < grid->columnCount(); ++column) {
                if (grid->columnWidth(column) > 0)
                    cells << grid->text(row, column);
            }
            texts << cells.join(u'|');
        }
        return texts;
    }
    // Each waits, as a person would, for what the window reads in the background to show.
    void choose(int tab)
    {
        control<QTabWidget>(&window, u"高级选择夹1"_s)->setCurrentIndex(tab);
        waitForBackgroundReads(&window);
    }
    void patrol()
    {
        // patrol looks for an announced change. The wait lets any refill and speech it started
        // finish.
        window.patrol();
        waitForBackgroundReads(&window);
    }
    void chooseProfitView()
    {
        // The second radio button switches the sales tab to its cost, profit and margin columns.
        QTest::mouseClick(control<QRadioButton>(&window, u"单选框2"_s), Qt::LeftButton);
        waitForBackgroundReads(&window);
    }
    void expensesChanged()
    {
        // The link hands the call to the attached window, just as an edit in the expenses does.
        link.expensesChanged();
        waitForBackgroundReads(&window);
    }

    RecordingSpeaker speaker;
    CashFlowLink link;
    CashFlowWindow window;
};

// Sites 甲 (with lines) and 乙 (none); 张三 remitted 500; a living expense of 12.5.
class CashFlowFixture : public PurchasingFixture {
public:
    // Every expected figure below starts here: pending 15.5 on 甲, an approved sale of 100 with a
    // purchase of 40, a remittance of 500 and an expense of 12.5. Together they leave 500 − 15.5 −
    // 40 − 12.5 = 432 of cash.
    explicit CashFlowFixture(Backend backend = Backend::Sqlite) : PurchasingFixture(backend)
    {
        for (const QString &site : {u"甲"_s, u"乙"_s})
            insert(LedgerTable::Sites, {u"仓库名称B"_s}, {site});
        insert(LedgerTable::Remitters, {u"姓名"_s}, {u"张三"_s});
        insert(LedgerTable::Remittances, {u"汇款人"_s, u"现金"_s}, {u"张三"_s, u"500"_s});
        insert(LedgerTable::LivingExpenses, {u"生活开支现金"_s}, {u"12.5"_s});
        storeLine(u"15.5"_s);
        insertLine(LedgerTable::ApprovedLines,
                   {u"仓库名称=甲"_s, u"销售金额=100"_s, u"采购金额=40"_s, u"审批签名=已审批"_s});
    }

    void storeLine(const QString &amount)
    {
        insertLine(LedgerTable::PendingLines,
                   {u"仓库名称=甲"_s, u"采购金额="_s + amount, u"审批签名=未审批"_s});
    }
    // A line stored as the purchase entry stores it: the line, then the announcement.
    void storeAndAnnounce(const QString &amount)
    {
        storeLine(amount);
        QString error;
        QVERIFY2(announcePurchaseChange(session, data.shared, &error), qPrintable(error));
    }
    std::unique_ptr<Workstation> open()
    {
        // Each call builds another window on the fixture's session and data. The window is shown
        // and its first reads are finished before it is returned.
        auto workstation = std::make_unique<Workstation>(session, data, prompter);
        showWindow(&workstation->window);
        waitForBackgroundReads(&workstation->window);
        return workstation;
    }
};

} // namespace

class CashFlowWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Each tab lists its names in table order with their sums, the heading and the total.
    void tabs()
    {
        CashFlowFixture fixture;
        const auto station = fixture.open();
        // The window opens on the pending tab, so its heading and rows are checked without
        // choosing it.
        QLabel *heading = control<QLabel>(&station->window, u"标签1"_s);
        QCOMPARE(heading->text(), u"采购支出(未对账)总金额"_s);
        // 乙 has no lines but is still listed, with 0.00 and the capital for zero, because the rows
        // follow the registered sites.
        QCOMPARE(station->rows(CashFlowWindow::PendingTab),
                 (QStringList{u"序号|工地仓名称|金额/资金|人民币大写"_s,
                              u"1|甲|￥：15.50元|壹拾伍元伍角整"_s, u"2|乙|￥：0.00元|零"_s}));
        QCOMPARE(station->total(), u"￥：15.50元"_s);

        station->choose(CashFlowWindow::RemittanceTab);
        QCOMPARE(heading->text(), u"汇款明细"_s);
        QCOMPARE(
            station->rows(CashFlowWindow::RemittanceTab),
            (QStringList{u"序号|姓名|金额/资金|人民币大写"_s, u"1|张三|￥：500.00元|伍佰元整"_s}));

        station->choose(CashFlowWindow::SalesTab);
        QCOMPARE(station->rows(CashFlowWindow::SalesTab).at(1), u"1|甲|￥：100.00元|壹佰元整"_s);
        station->chooseProfitView();
        // The profit view adds the cost, the gross profit 100 − 40 = 60 and the margin 60 / 100 =
        // 60.00%. 乙 has no sales, so its margin is a dash.
        QCOMPARE(station->rows(CashFlowWindow::SalesTab),
                 (QStringList{u"序号|工地仓名称|销售金额|成本金额|毛利润|利润率"_s,
                              u"1|甲|￥：100.00元|￥：40.00元|￥：60.00元|60.00%"_s,
                              u"2|乙|￥：0.00元|￥：0.00元|￥：0.00元|—"_s}));
        QCOMPARE(station->total(), u"销售金额：100.00元  成本金额：40.00元  毛利润：60.00元"_s);
        // grandTotal follows the view, giving the gross profit here rather than the sales.
        QCOMPARE(station->window.grandTotal(), 60.0);
        // Choosing the tab again fills it in the view chosen.
        station->choose(CashFlowWindow::PendingTab);
        station->choose(CashFlowWindow::SalesTab);
        // Fields from index 5 on hold only the margin, so this shows the profit view came back.
        QCOMPARE(station->rows(CashFlowWindow::SalesTab).at(1).section(u'|', 5), u"60.00%"_s);

        station->choose(CashFlowWindow::OverviewTab);
        QCOMPARE(heading->text(), u"总资金详细表"_s);
        QCOMPARE(control<QLabel>(&station->window, u"标签_私人开支金额"_s)->text(),
                 u"开支金额：12.5元"_s);
        // 500 − 15.5 − 40 − 12.5
        QCOMPARE(station->rows(CashFlowWindow::OverviewTab).mid(1),
                 (QStringList{u"1|总汇款【金额】|￥：500.00元|伍佰元整"_s,
                              u"2|现金材料【未审批】|￥：15.50元|壹拾伍元伍角整"_s,
                              u"3|现金材料【已审批】|￥：40.00元|肆拾元整"_s,
                              u"4|赊账材料【已欠款】|￥：0.00元|零"_s,
                              u"5|剩余现金【卡余额】|￥：432.00元|肆佰叁拾贰元整"_s}));
        QCOMPARE(station->total(), u"￥：432.00元"_s);
        QVERIFY(fixture.prompter.prompts().isEmpty());
    }

    // Every window reacts once to each stored line, whichever looked first; what was stored
    // before it opened, a round without a store and a closing program's reset are silence.
    void patrol()
    {
        CashFlowFixture fixture;
        // This store is announced before any window exists. Windows opened afterwards treat it as
        // already seen, so the patrols below stay silent.
        fixture.storeAndAnnounce(u"1"_s); // before the windows open
        const auto first = fixture.open();
        const auto second = fixture.open();
        // The second window shows the remittance tab, so its announcement speaks that tab's total
        // instead of the pending one.
        second->choose(CashFlowWindow::RemittanceTab);
        first->patrol();
        second->patrol();
        QVERIFY(first->speaker.said.isEmpty());
        QVERIFY(second->speaker.said.isEmpty());

        fixture.storeAndAnnounce(u"100"_s);
        // Each window patrols twice after one store, yet speaks exactly once. The first speaks the
        // pending total 15.5 + 1 + 100 = 116.5.
        first->patrol();
        second->patrol();
        first->patrol();
        second->patrol();
        QCOMPARE(first->speaker.said, QStringList{u"采购支出(未对账)总金额￥：116.50元"_s});
        QCOMPARE(second->speaker.said, QStringList{u"总汇款金额￥：500.00元"_s});
        QCOMPARE(first->rows(CashFlowWindow::PendingTab).at(1),
                 u"1|甲|￥：116.50元|壹佰壹拾陆元伍角整"_s);

        SettingsFile settings = SettingsFile::inRunDirectory(fixture.session.runDirectory);
        // A counter of 0 in the file must not count as a new store, so the first window stays at
        // one announcement.
        settings.write(u"自动巡查"_s, u"位置"_s, u"0"_s);
        first->patrol();
        QCOMPARE(first->speaker.said.size(), 1);
    }

    // A refill keeps the view of the sales tab that was chosen.
    void refillKeepsProfitView()
    {
        CashFlowFixture fixture;
        const auto station = fixture.open();
        station->choose(CashFlowWindow::SalesTab);
        station->chooseProfitView();
        // Announcing after the profit view is chosen makes the patrol refill the sales tab. The
        // header must still be the profit view's, and the speech must be the profit total.
        fixture.storeAndAnnounce(u"1"_s);
        station->patrol();
        QCOMPARE(station->rows(CashFlowWindow::SalesTab).at(0),
                 u"序号|工地仓名称|销售金额|成本金额|毛利润|利润率"_s);
        QCOMPARE(station->speaker.said,
                 QStringList{u"销售金额：100.00元  成本金额：40.00元  毛利润：60.00元"_s});
    }

    // Two workstations with settings files of their own on one server: a line stored on one
    // makes both windows refresh and speak once.
    void workstationsOnServer()
    {
        // Without a server the test is skipped. If the environment demands PostgreSQL, it fails
        // instead.
        if (!postgresAvailable()) {
            QVERIFY2(!qEnvironmentVariableIsSet("CXYCG_REQUIRE_POSTGRESQL"),
                     "CXYCG_TEST_PG_HOST is not set");
            QSKIP("no PostgreSQL server for this test");
        }
        CashFlowFixture fixture(Backend::PostgreSql);
        const auto here = fixture.open();
        // The second workstation has its own run directory, and so its own settings file. Only the
        // server's database connects the two.
        QTemporaryDir otherDirectory;
        Session otherSession;
        otherSession.runDirectory = otherDirectory.path();
        DataComponents otherData;
        QVERIFY(otherData.shared.open(fixture.store.config()));
        Workstation there(otherSession, otherData, fixture.prompter);
        showWindow(&there.window);
        waitForBackgroundReads(&there.window);

        fixture.storeAndAnnounce(u"4.5"_s);
        // The comma expression patrols on every retry and yields the speech count. It retries for
        // up to 5 seconds, until the other station notices the store.
        QTRY_COMPARE_WITH_TIMEOUT((there.patrol(), there.speaker.said.size()), 1, 5000);
        here->patrol();
        // Both stations speak 15.5 + 4.5 = 20.
        QCOMPARE(here->speaker.said, QStringList{u"采购支出(未对账)总金额￥：20.00元"_s});
        QCOMPARE(there.speaker.said, QStringList{u"采购支出(未对账)总金额￥：20.00元"_s});
        // After a pause, further patrols on both stations must stay silent about the same store.
        QTest::qWait(200);
        here->patrol();
        there.patrol();
        QCOMPARE(here->speaker.said.size(), 1);
        QCOMPARE(there.speaker.said.size(), 1);
    }

    // A changed living expense reaches the overview; the bottom total changes only where the
    // overview is the tab shown.
    void livingExpenses()
    {
        CashFlowFixture fixture;
        const auto station = fixture.open();
        fixture.insert(LedgerTable::LivingExpenses, {u"生活开支现金"_s}, {u"7.5"_s});
        station->expensesChanged();
        // On the pending tab the bottom total stays 15.50, but the overview grid is still
        // recomputed. Row index 5 (row 0 is the header) holds 500 − 15.5 − 40 − 20 = 424.5.
        QCOMPARE(station->total(), u"￥：15.50元"_s);
        QCOMPARE(station->rows(CashFlowWindow::OverviewTab).at(5),
                 u"5|剩余现金【卡余额】|￥：424.50元|肆佰贰拾肆元伍角整"_s);
        station->choose(CashFlowWindow::OverviewTab);
        // With the overview shown, the expenses reach 12.5 + 7.5 + 4.5 = 24.5. The bottom total
        // becomes 500 − 15.5 − 40 − 24.5 = 420.
        fixture.insert(LedgerTable::LivingExpenses, {u"生活开支现金"_s}, {u"4.5"_s});
        station->expensesChanged();
        QCOMPARE(control<QLabel>(&station->window, u"标签_私人开支金额"_s)->text(),
                 u"开支金额：24.5元"_s);
        QCOMPARE(station->total(), u"￥：420.00元"_s);
    }

    // The printout carries the total row; the grid stays as it was.
    void print()
    {
        CashFlowFixture fixture;
        const auto station = fixture.open();
        for (int tab : {int(CashFlowWindow::PendingTab), int(CashFlowWindow::OverviewTab)}) {
            station->choose(tab);
            const QStringList before = station->rows(tab);
            // The first button opens a preview. The reference dynamic_cast throws std::bad_cast if
            // the preview's document is not a GridReport.
            QTest::mouseClick(control<QPushButton>(&station->window, u"按钮1"_s), Qt::LeftButton);
            QVERIFY(station->window.preview());
            const auto &report =
                dynamic_cast<const GridReport &>(station->window.preview()->document());
            QCOMPARE(station->rows(tab), before);
            // The grid texts include the header row, so the printout has one row fewer. The total
            // goes into closingRow instead of a grid row.
            QCOMPARE(report.printout().rows.size(), before.size() - 1);
            QCOMPARE(
                report.printout().closingRow,
                tab == CashFlowWindow::PendingTab
                    ? u"  合计金额：￥：15.50元       （大写：壹拾伍元伍角整)"_s
                    : u"  合计银行卡金额：￥：432.00元  （大写：肆佰叁拾贰元整) @：开支金额：12.5元"_s);
            station->window.preview()->close();
        }
    }

    // A table the store cannot read: one message, and "—" where the figures would be.
    void failedRead()
    {
        CashFlowFixture fixture;
        const auto station = fixture.open();
        // Renaming the remittance table makes that tab's sum read fail. The remitter list still
        // reads, so the name stays listed with dashes for its figures.
        QVERIFY(fixture.data.shared.execute(u"ALTER TABLE \"汇款明细库\" RENAME TO \"别处\""_s));
        station->choose(CashFlowWindow::RemittanceTab);
        QCOMPARE(station->rows(CashFlowWindow::RemittanceTab).at(1), u"1|张三|—|—"_s);
        QCOMPARE(station->total(), u"—"_s);
        QCOMPARE(fixture.prompter.texts(PromptKind::Message).size(), 1);
    }
};

QTEST_MAIN(CashFlowWindowTest)
#include "tst_cash_flow_window.moc"
