/*
 * Tests two ledger windows, a payment-collection overview and a living-expenses window, through
 * one driver class for each. A driver builds a PurchasingFixture, seeds its ledger tables with
 * rows dated relative to today, and opens and shows the window. It then finds the window's
 * controls by object name and reads back model or grid texts. Test slots press buttons or trigger
 * actions and wait for background reads where a click starts one. They then compare the visible
 * texts, ticks, colours, stored table rows, prompter balloons and print previews. The expense
 * driver attaches a RecordingCashFlow to its CashFlowLink, so tests can count the recompute calls
 * that expense writes send.
 */
#include "background_reads.h"
#include "collection/cash_flow_link.h"
#include "collection/collection_model.h"
#include "collection/grid_report.h"
#include "collection/living_expenses_window.h"
#include "collection/payment_collection_window.h"
#include "data/session.h"
#include "data/text_forms.h"
#include "purchasing_fixture.h"
#include "widgets/advanced_grid.h"
#include "widgets/app_style.h"
#include "widgets/date_box.h"

#include <QAction>
#include <QBrush>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <memory>

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

namespace {

// Counts each recomputeAfterExpenses call, so a test can tell how many expense writes reached the
// cash-flow side through the link, and that none did after detaching.
class RecordingCashFlow : public CashFlowRecompute {
public:
    void recomputeAfterExpenses() override { ++recomputed; }
    int recomputed = 0;
};

// Dates relative to today keep the remaining-days texts the same on any run day; for example
// day(3) is three days ahead, at midnight, in the stored text format.
QString day(int fromToday)
{
    return QDate::currentDate().addDays(fromToday).toString(u"yyyy-MM-dd 00:00:00"_s);
}

// Returns the first child action whose text matches exactly; if none matches, qFatal stops the
// whole run, so a renamed menu entry fails loudly instead of handing back null.
QAction *action(QWidget *window, const QString &text)
{
    for (QAction *candidate : window->findChildren<QAction *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    qFatal("no action %s", qPrintable(text));
}

// A click, and the wait for what it read in the background to show.
void click(QWidget *window, const QString &button)
{
    // Waiting after the click matters because the buttons load their rows in the background;
    // comparing right away would see the grid before the rows arrive.
    QTest::mouseClick(control<QPushButton>(window, button), Qt::LeftButton);
    testing::waitForBackgroundReads(window);
}

// The overview over three sites' batches: 甲/一 paid back, 甲/二 with consumables paid in part,
// 乙/一 paid back, 乙/二 due in three days.
class CollectionDriver {
public:
    // The sites and the print header go in before the window is built. The session's statement
    // header matches the header option, which gives the printout title checked by the printing
    // test. Worked totals from the five lines: 甲 sales 10+20+5 = 35, 乙 sales 7+1.5 = 8.5, all
    // sales 43.5.
    CollectionDriver() : fixture(Backend::Sqlite)
    {
        for (const QString &site : {u"甲"_s, u"乙"_s})
            fixture.insert(LedgerTable::Sites, {u"仓库名称B"_s}, {site});
        fixture.insert(LedgerTable::PrintHeaders, {u"抬头选项"_s, u"送货单位"_s},
                       {u"澄溪苑送货单"_s, u"合肥五金"_s});
        fixture.session.printTexts.statementHeader = u"澄溪苑送货单"_s;
        line(u"甲"_s, u"一"_s, u"10"_s, u"已收款"_s, day(-10));
        line(u"甲"_s, u"二"_s, u"20"_s, u"已收款"_s, day(0));
        line(u"甲"_s, u"二"_s, u"5"_s, u"未收款"_s, day(9));
        line(u"乙"_s, u"一"_s, u"7"_s, u"已收款"_s, day(-3));
        line(u"乙"_s, u"二"_s, u"1.5"_s, u"未收款"_s, day(3));
        window = std::make_unique<PaymentCollectionWindow>(fixture.session, fixture.data,
                                                           fixture.prompter);
        showWindow(window.get());
    }

    // Every line is approved, counts as consumables and has a purchase amount of 1. So the
    // purchase total is the line count (5), the consumables total equals the sales total (43.5),
    // and the fixed-assets total is 0.
    void line(const QString &site, const QString &batch, const QString &sales,
              const QString &payment, const QString &paymentDate)
    {
        fixture.insertLine(LedgerTable::ApprovedLines,
                           {u"仓库名称="_s + site, u"出款编号="_s + batch, u"销售金额="_s + sales,
                            u"采购金额=1"_s, u"审批签名=已审批"_s, u"变更资产=耗材资产"_s,
                            u"回款情况="_s + payment, u"收款日期="_s + paymentDate});
    }

    CollectionModel &model() { return window->model(); }
    QTableView *grid() { return control<QTableView>(window.get(), u"高级表格_明细表"_s); }
    // Each row's 序号, site, batch and days remaining.
    QStringList rows()
    {
        QStringList texts;
        for (int row = 0; row < model().rowCount(); ++row) {
            texts << QStringList{model().text(row, CollectionModel::Number),
                                 model().text(row, CollectionModel::Site),
                                 model().text(row, CollectionModel::PaymentRemark),
                                 model().text(row, CollectionModel::Remaining)}
                         .join(u'|');
        }
        return texts;
    }
    // Right after a refresh the paid-back rows come ticked, which is what the delete button acts
    // on.
    QList<bool> ticks()
    {
        QList<bool> ticked;
        for (int row = 0; row < model().rowCount(); ++row)
            ticked << model().isTicked(row);
        return ticked;
    }

    PurchasingFixture fixture;
    std::unique_ptr<PaymentCollectionWindow> window;
};

class ExpenseDriver {
public:
    // The backend can be chosen so one test runs on each backend. The seeds are an amount with
    // three decimals 40 days back, one today, and a non-numeric amount with no remark yesterday.
    // They are listed as 12.35, 12.50 and 0.00, total 12.345+12.5 = 24.845, shown as 24.85. The
    // link is attached before the window is built, so writes made from the start are counted.
    explicit ExpenseDriver(Backend backend = Backend::Sqlite) : fixture(backend)
    {
        add(day(-40), u"伙食费"_s, u"12.345"_s, u"甲"_s);
        add(day(0), u"车辆加油"_s, u"12.5"_s, u"乙"_s);
        add(day(-1), u"伙食费"_s, u"abc"_s, QString());
        link.attach(&cashFlow);
        window = std::make_unique<LivingExpensesWindow>(fixture.data, fixture.prompter, link);
        showWindow(window.get());
    }

    void add(const QString &date, const QString &item, const QString &amount, const QString &remark)
    {
        fixture.insert(LedgerTable::LivingExpenses,
                       {u"生活开支日期"_s, u"开支事项"_s, u"生活开支现金"_s, u"生活备注"_s},
                       {date, item, amount, remark});
    }

    AdvancedGrid *grid() { return control<AdvancedGrid>(window.get(), u"高级表格1"_s); }
    QComboBox *item() { return control<QComboBox>(window.get(), u"组合框_开支事项"_s); }
    QLineEdit *amount() { return control<QLineEdit>(window.get(), u"编辑框_开支金额"_s); }
    QLineEdit *remark() { return control<QLineEdit>(window.get(), u"编辑框_开支备注"_s); }
    QPushButton *store() { return control<QPushButton>(window.get(), u"按钮_开支添加"_s); }
    QString caption() { return control<QGroupBox>(window.get(), u"分组框1"_s)->title(); }
    QStringList balloons() { return fixture.prompter.texts(PromptKind::Balloon); }
    // Reads the stored rows as item|amount|remark, so a test sees the amount text exactly as it
    // was typed, not as it is listed.
    QStringList stored()
    {
        return fixture.rows(LedgerTable::LivingExpenses,
                            {u"开支事项"_s, u"生活开支现金"_s, u"生活备注"_s});
    }
    // The listed rows' date, item, amount and capitals, or a column of them.
    QStringList listed(int column = -1)
    {
        // Starts at grid row 1 because row 0 holds no expense; a grid with three expenses has four
        // rows.
        QStringList rows;
        for (int row = 1; row < grid()->rowCount(); ++row) {
            if (column >= 0) {
                rows << grid()->text(row, column);
                continue;
            }
            QStringList texts;
            // Six columns are read because a printed page shows exactly six.
            for (int c = 0; c < 6; ++c)
                texts << grid()->text(row, c);
            rows << texts.join(u'|');
        }
        return rows;
    }
    // A click on a data row (from 1), twice for a double click.
    void clickRow(int row, bool twice = false)
    {
        // Data rows are counted from 1 here, while the view counts from 0, hence row - 1.
        testing::clickRow(grid()->view(), row - 1, twice);
    }

    PurchasingFixture fixture;
    RecordingCashFlow cashFlow;
    CashFlowLink link;
    std::unique_ptr<LivingExpensesWindow> window;
};

} // namespace

class CollectionWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void overviewShowsMarksDaysAndTicks();
    void deleteRemovesExactlyThePaidBackRows();
    void cellsShowTotals_data();
    void cellsShowTotals();
    void deletingShowsTheTotalOfTheRowsLeft_data();
    void deletingShowsTheTotalOfTheRowsLeft();
    void printingLeavesTheViewAsItWas();
    void expensesListedWithTheirTotal();
    void correctionGoesToTheDoubleClickedRow_data() { addBackendRows(); }
    void correctionGoesToTheDoubleClickedRow();
    void correctionWithNothingLoadedWritesNothing();
    void addAndDeleteTellTheCashFlowWindow();
    void amountsFollowTheMoneyEntryRule_data();
    void amountsFollowTheMoneyEntryRule();
    void emptyItemSearchesTheWholeRange();
    void expensePrintoutHasTheTotalRow();
    void searchBarKeepsTheWindowsWidth();
    void numberColumnHoldsFiveDigits();
};

// Row 1 is 甲/二, whose consumables are partly unpaid, and row 0 is a paid-back row.
void CollectionWindowsTest::overviewShowsMarksDaysAndTicks()
{
    CollectionDriver driver;
    // The window loads nothing until the refresh button is pressed.
    QCOMPARE(driver.model().rowCount(), 0); // nothing before "查看数据"
    click(driver.window.get(), u"按钮_刷新"_s);
    QCOMPARE(driver.rows(), (QStringList{u"1|甲|一|款已回"_s, u"2|甲|二|0 天"_s,
                                         u"3|乙|一|款已回"_s, u"4|乙|二|3 天"_s}));
    // After loading, exactly the paid-back rows are ticked.
    QCOMPARE(driver.ticks(), (QList<bool>{true, false, true, false}));
    const CollectionModel &model = driver.model();
    // The consumables paid in part are not paid: X in blue; paid back rows are grey.
    QCOMPARE(model.text(1, CollectionModel::ConsumablesMark), u"X"_s);
    QCOMPARE(model.index(1, CollectionModel::Consumables)
                 .data(Qt::ForegroundRole)
                 .value<QBrush>()
                 .color(),
             QColor(0, 0, 255));
    QCOMPARE(model.text(1, CollectionModel::FixedAssetsMark), u"√"_s);
    QCOMPARE(model.index(1, CollectionModel::FixedAssets)
                 .data(Qt::ForegroundRole)
                 .value<QBrush>()
                 .color(),
             QColor(255, 0, 0));
    QCOMPARE(model.index(0, CollectionModel::Site).data(Qt::BackgroundRole).value<QBrush>().color(),
             QColor(192, 192, 192));
    // Only paid-back rows get a grey background; other rows return no background at all.
    QVERIFY(!model.index(1, CollectionModel::Site).data(Qt::BackgroundRole).isValid());
}

void CollectionWindowsTest::deleteRemovesExactlyThePaidBackRows()
{
    CollectionDriver driver;
    // Deleting on a grid that was never loaded must neither fail nor add rows.
    click(driver.window.get(), u"按钮_删除"_s); // an empty grid: nothing happens
    click(driver.window.get(), u"按钮_刷新"_s);
    click(driver.window.get(), u"按钮_删除"_s);
    // The two paid-back rows go and the 序号 column is numbered again from 1.
    QCOMPARE(driver.rows(), (QStringList{u"1|甲|二|0 天"_s, u"2|乙|二|3 天"_s}));
    // A tick by hand removes that row too; the database keeps every line.
    driver.model().setData(driver.model().index(1, CollectionModel::Choice), Qt::Checked,
                           Qt::CheckStateRole);
    click(driver.window.get(), u"按钮_删除"_s);
    QCOMPARE(driver.rows(), (QStringList{u"1|甲|二|0 天"_s}));
    // Deleting only clears rows from the view: the five ledger lines remain in the table.
    QCOMPARE(driver.fixture.rows(LedgerTable::ApprovedLines, {u"ID"_s}).size(), 5);
}

void CollectionWindowsTest::cellsShowTotals_data()
{
    // Each QPoint holds the column in x and the row in y. For example {1, 3} is the site cell of
    // row 3 (乙), giving 7 + 1.5 = 8.5.
    QTest::addColumn<QList<QPoint>>("cells"); // (column, row) clicked in turn
    QTest::addColumn<QString>("shown");
    QTest::newRow("a site's sales") << QList<QPoint>{{1, 0}} << u"甲总销售金额：35元整"_s;
    QTest::newRow("the other site") << QList<QPoint>{{1, 0}, {1, 3}} << u"乙总销售金额：8.5元整"_s;
    // Whole-column totals do not depend on the clicked row: any sales cell shows 10+20+5+7+1.5 =
    // 43.5.
    QTest::newRow("sales") << QList<QPoint>{{5, 2}} << u"销售总金额：43.5元整"_s;
    QTest::newRow("purchases") << QList<QPoint>{{6, 0}} << u"采购总金额：5元整"_s;
    QTest::newRow("consumables") << QList<QPoint>{{7, 1}} << u"耗材资产总金额：43.5元整"_s;
    QTest::newRow("fixed assets") << QList<QPoint>{{9, 1}} << u"固定资产总金额：0元整"_s;
    // Clicking another column and then the site column again brings back the site's sales total.
    QTest::newRow("the site again after a column")
        << QList<QPoint>{{1, 0}, {5, 0}, {1, 1}} << u"甲总销售金额：35元整"_s;
    // Column 2 has no total, so clicking it leaves the purchase text from the click before.
    QTest::newRow("another column keeps the text")
        << QList<QPoint>{{6, 0}, {2, 0}} << u"采购总金额：5元整"_s;
}

void CollectionWindowsTest::cellsShowTotals()
{
    QFETCH(QList<QPoint>, cells);
    QFETCH(QString, shown);
    CollectionDriver driver;
    click(driver.window.get(), u"按钮_刷新"_s);
    QTableView *grid = driver.grid();
    for (const QPoint &cell : cells) {
        const QModelIndex index = driver.model().index(cell.y(), cell.x());
        // Scrolling first keeps visualRect inside the viewport, so the click lands on the wanted
        // cell even for wide columns.
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    }
    QCOMPARE(control<QLineEdit>(driver.window.get(), u"编辑框1"_s)->text(), shown);
}

// Each row lists the clicked cell and the label the totals box must start with; an empty label
// means no total is shown.
void CollectionWindowsTest::deletingShowsTheTotalOfTheRowsLeft_data()
{
    QTest::addColumn<QPoint>("cell"); // (column, row) clicked before deleting
    QTest::addColumn<QString>("label");
    // The paid-back rows 0 and 2 go: the current cell on row 2 moves while row 0 is still there.
    QTest::newRow("sales, on a row that goes") << QPoint(5, 2) << u"销售总金额："_s;
    QTest::newRow("sales, on a row that stays") << QPoint(5, 1) << u"销售总金额："_s;
    QTest::newRow("purchases") << QPoint(6, 2) << u"采购总金额："_s;
    QTest::newRow("consumables") << QPoint(7, 0) << u"耗材资产总金额："_s;
    QTest::newRow("a site's sales") << QPoint(1, 2) << u"乙总销售金额："_s;
    QTest::newRow("nothing shown") << QPoint(2, 2) << QString();
}

// After "删除选中项" the total shown is the one of the grid as it is now, added up here from
// the grid's own texts.
void CollectionWindowsTest::deletingShowsTheTotalOfTheRowsLeft()
{
    QFETCH(QPoint, cell);
    QFETCH(QString, label);
    CollectionDriver driver;
    click(driver.window.get(), u"按钮_刷新"_s);
    QTableView *grid = driver.grid();
    const QModelIndex index = driver.model().index(cell.y(), cell.x());
    const QString site = driver.model().text(cell.y(), CollectionModel::Site);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    auto *totals = control<QLineEdit>(driver.window.get(), u"编辑框1"_s);
    QVERIFY(totals->text().startsWith(label));

    click(driver.window.get(), u"按钮_删除"_s);
    QCOMPARE(driver.rows(), (QStringList{u"1|甲|二|0 天"_s, u"2|乙|二|3 天"_s}));
    // A cell without a total must still show an empty box after deleting.
    if (label.isEmpty()) {
        QCOMPARE(totals->text(), QString());
        return;
    }
    // A site cell sums the Sales column over rows of that site only; any other column is summed
    // over all remaining rows.
    const bool ofSite = cell.x() == CollectionModel::Site;
    const int summed = ofSite ? int(CollectionModel::Sales) : cell.x();
    double sum = 0;
    for (int row = 0; row < driver.model().rowCount(); ++row) {
        if (!ofSite || driver.model().text(row, CollectionModel::Site) == site)
            sum += driver.model().text(row, summed).toDouble();
    }
    QCOMPARE(totals->text(), label + QString::number(sum) + u"元整"_s);
}

// Row 0 is unticked and row 3 ticked so the tick pattern differs from the loaded one, which shows
// whether printing puts it back.
void CollectionWindowsTest::printingLeavesTheViewAsItWas()
{
    CollectionDriver driver;
    click(driver.window.get(), u"按钮_刷新"_s);
    // The user unticks a paid-back row and ticks another one.
    driver.model().setData(driver.model().index(0, CollectionModel::Choice), Qt::Unchecked,
                           Qt::CheckStateRole);
    driver.model().setData(driver.model().index(3, CollectionModel::Choice), Qt::Checked,
                           Qt::CheckStateRole);
    const QStringList rows = driver.rows();
    click(driver.window.get(), u"按钮_打印"_s);
    ReportPreview *preview = driver.window->preview();
    QVERIFY(preview);
    // The reference dynamic_cast throws std::bad_cast if the preview shows any other document
    // type, failing the test.
    const auto &report = dynamic_cast<const GridReport &>(preview->document());
    QCOMPARE(report.printout().title, u"合肥五金（回款明细）"_s);
    const ReportTable page = report.page(0);
    QStringList captions;
    // Page row 0 holds the title, row 1 the column captions, and data starts at row 2.
    for (int column = 0; column < page.columnCount(); ++column)
        captions << page.text(1, column);
    QVERIFY2(!captions.contains(u"选择"_s), qPrintable(captions.join(u',')));
    // The printout drops the Choice column and keeps every other model column.
    QCOMPARE(captions.size(), CollectionModel::ColumnCount - 1);
    QCOMPARE(page.text(2, 1), u"甲"_s);
    QCOMPARE(page.text(0, 0), u"合肥五金（回款明细）"_s);
    preview->close();
    QCOMPARE(driver.rows(), rows);
    // After the preview closes, the rows and the hand-made ticks must be exactly as before
    // printing.
    QCOMPARE(driver.ticks(), (QList<bool>{false, false, true, true}));
}

void CollectionWindowsTest::expensesListedWithTheirTotal()
{
    ExpenseDriver driver;
    // Amounts are listed with two decimals, and the non-numeric amount is listed as 0.00.
    QCOMPARE(driver.listed(3), (QStringList{u"￥：12.35元"_s, u"￥：12.50元"_s, u"￥：0.00元"_s}));
    QCOMPARE(driver.listed(4).at(1), u"壹拾贰元伍角整"_s);
    QCOMPARE(driver.caption(), u"总费用：24.85元----大写：贰拾肆元捌角伍分"_s);
    // The item box lists each stored item once, in the order it first appears.
    QCOMPARE(driver.item()->count(), 2); // each item once, in order of first appearance
    QCOMPARE(driver.item()->itemText(0), u"伙食费"_s);
    QCOMPARE(driver.item()->itemText(1), u"车辆加油"_s);
    // An expense needs an item or an amount.
    driver.clickRow(1);
    // A single click does not fill the entry bar, so the store button sees an empty entry and
    // refuses it.
    QTest::mouseClick(driver.store(), Qt::LeftButton);
    QCOMPARE(driver.balloons().last(), u"请完整的填入内容！！"_s);
    QCOMPARE(driver.stored().size(), 3);
}

void CollectionWindowsTest::correctionGoesToTheDoubleClickedRow()
{
    QFETCH(Backend, backend);
    ExpenseDriver driver(backend);
    // A double click loads the row for correction and turns the store button into its correction
    // mode.
    driver.clickRow(1, true); // double-click A: the entry bar holds its stored texts
    QCOMPARE(driver.store()->text(), u"修改"_s);
    QCOMPARE(driver.amount()->text(), u"12.345"_s);
    QCOMPARE(driver.item()->currentText(), u"伙食费"_s);
    QCOMPARE(control<DateBox>(driver.window.get(), u"日期框_开支日期"_s)->value().date(),
             QDate::currentDate().addDays(-40));
    // A later single click on another row does not move the correction target away from the
    // double-clicked row.
    driver.clickRow(2); // then a click on B
    typeText(driver.remark(), u"午饭"_s);
    QTest::mouseClick(driver.store(), Qt::LeftButton);
    QCOMPARE(driver.balloons().last(), u"修改记录成功！！"_s);
    // Only A changed, and its amount stayed as it was typed.
    QCOMPARE(driver.stored(),
             (QStringList{u"伙食费|12.345|午饭"_s, u"车辆加油|12.5|乙"_s, u"伙食费|abc|"_s}));
    // After a correction the button returns to adding, and the cash-flow side has been told once.
    QCOMPARE(driver.store()->text(), u"添加"_s);
    QCOMPARE(driver.cashFlow.recomputed, 1);
    // The next press adds a new expense.
    typeText(driver.amount(), u"8"_s);
    QTest::mouseClick(driver.store(), Qt::LeftButton);
    QCOMPARE(driver.stored().size(), 4);
    QCOMPARE(driver.stored().first(), u"伙食费|12.345|午饭"_s);
}

// Triggering the correction action only switches the button; with no row double-clicked, the store
// refuses with a hint to double-click and writes nothing.
void CollectionWindowsTest::correctionWithNothingLoadedWritesNothing()
{
    ExpenseDriver driver;
    const QStringList before = driver.stored();
    action(driver.window.get(), u"修改"_s)->trigger();
    QCOMPARE(driver.store()->text(), u"修改"_s);
    driver.clickRow(2); // a click alone loads nothing
    typeText(driver.amount(), u"99"_s);
    QTest::mouseClick(driver.store(), Qt::LeftButton);
    QVERIFY2(driver.balloons().last().contains(u"双击"_s), qPrintable(driver.balloons().last()));
    QCOMPARE(driver.stored(), before);
    QCOMPARE(driver.cashFlow.recomputed, 0);
}

void CollectionWindowsTest::addAndDeleteTellTheCashFlowWindow()
{
    ExpenseDriver driver;
    // A new item name grows the item box to three entries, and a successful add clears the amount
    // field.
    driver.item()->setCurrentText(u"电话费"_s);
    typeText(driver.amount(), u"50"_s);
    QTest::mouseClick(driver.store(), Qt::LeftButton);
    QCOMPARE(driver.balloons().last(), u"添加记录成功！！"_s);
    QCOMPARE(driver.cashFlow.recomputed, 1);
    QCOMPARE(driver.item()->count(), 3);
    QCOMPARE(driver.amount()->text(), QString());

    // Deleting asks first; Cancel keeps the row.
    driver.clickRow(2);
    // The prompter's default answer to the delete question keeps the row; only after answering yes
    // does the delete go through.
    action(driver.window.get(), u"删除"_s)->trigger();
    QCOMPARE(driver.stored().size(), 4);
    driver.fixture.prompter.answerQuestion(true);
    action(driver.window.get(), u"删除"_s)->trigger();
    QCOMPARE(driver.balloons().last(), u"删除成功！！！"_s);
    // The deleted row was the fuel expense, and each successful write, add or delete, told the
    // cash-flow side once, making two.
    QCOMPARE(driver.stored(),
             (QStringList{u"伙食费|12.345|甲"_s, u"伙食费|abc|"_s, u"电话费|50|"_s}));
    QCOMPARE(driver.cashFlow.recomputed, 2);
    // Once the cash-flow window has closed, nothing reaches it.
    driver.link.detach(&driver.cashFlow);
    driver.item()->setCurrentText(u"电话费"_s);
    QTest::mouseClick(driver.store(), Qt::LeftButton);
    QCOMPARE(driver.stored().size(), 4);
    QCOMPARE(driver.cashFlow.recomputed, 2);
}

void CollectionWindowsTest::amountsFollowTheMoneyEntryRule_data()
{
    QTest::addColumn<QString>("amount");
    // Refused inputs include values beyond a double's range, an infinity word and a trailing unit.
    // Accepted ones include an exponent (1e3 listed as 1000.00) and full-width digits (listed as
    // 12.50).
    QTest::addColumn<QString>("listed"); // the listed amount; empty when refused
    QTest::newRow("past the range of a double") << u"1e400"_s << QString();
    QTest::newRow("negative past the range") << u"-1e400"_s << QString();
    QTest::newRow("word of infinity") << u"inf"_s << QString();
    QTest::newRow("unit after it") << u"12元"_s << QString();
    QTest::newRow("an exponent") << u"1e3"_s << u"￥：1000.00元"_s;
    QTest::newRow("full-width") << u"１２．５"_s << u"￥：12.50元"_s;
}

// The expenses take the amounts the funds entry takes and refuse the others in the same words.
void CollectionWindowsTest::amountsFollowTheMoneyEntryRule()
{
    QFETCH(QString, amount);
    QFETCH(QString, listed);
    ExpenseDriver driver;
    driver.item()->setCurrentText(u"车费"_s);
    typeText(driver.amount(), amount);
    QTest::mouseClick(driver.store(), Qt::LeftButton);
    if (listed.isEmpty()) {
        // The refusal text comes from amountEntryRefusal, so it matches the funds entry word for
        // word.
        QCOMPARE(driver.balloons().last(), amountEntryRefusal(amount));
        QCOMPARE(driver.stored().size(), 3);
        // A refused amount stays in the field so the user can correct it, and no recompute is
        // sent.
        QCOMPARE(driver.amount()->text(), amount); // kept, to be put right
        QCOMPARE(driver.cashFlow.recomputed, 0);
        // A correction is held to the same rule.
        driver.clickRow(1, true);
        driver.amount()->clear();
        typeText(driver.amount(), amount);
        QTest::mouseClick(driver.store(), Qt::LeftButton);
        QCOMPARE(driver.balloons().last(), amountEntryRefusal(amount));
        QCOMPARE(driver.stored().first(), u"伙食费|12.345|甲"_s);
        return;
    }
    QCOMPARE(driver.balloons().last(), u"添加记录成功！！"_s);
    // An accepted amount is stored as the typed text, full-width characters included, while the
    // listing shows the parsed value.
    QCOMPARE(driver.stored().last(), u"车费|"_s + amount + u'|');
    QCOMPARE(driver.listed(3).last(), listed);
}

void CollectionWindowsTest::emptyItemSearchesTheWholeRange()
{
    ExpenseDriver driver;
    QWidget *window = driver.window.get();
    // The search action swaps the visible group: the search bar shows and the entry bar hides.
    action(window, u"搜索开支明细"_s)->trigger();
    QVERIFY(control<QGroupBox>(window, u"分组框_搜索"_s)->isVisible());
    QVERIFY(!control<QGroupBox>(window, u"分组框_添加"_s)->isVisible());
    control<DateBox>(window, u"日期框_开始日期"_s)
        ->setValue(QDate::currentDate().addDays(-1).startOfDay());
    control<QComboBox>(window, u"组合框_搜索开支事项"_s)->setCurrentText(QString());
    click(window, u"按钮_查询"_s);
    // With the start set to yesterday and an empty item, every item in the range is listed:
    // today's fuel and yesterday's meal, but not the one 40 days back. The total is 12.50 because
    // the non-numeric amount counts as 0.
    QCOMPARE(driver.listed(2), (QStringList{u"车辆加油"_s, u"伙食费"_s}));
    QCOMPARE(driver.caption(), u"总费用：12.50元----大写：壹拾贰元伍角整"_s);
    control<QComboBox>(window, u"组合框_搜索开支事项"_s)->setCurrentText(u"伙食费"_s);
    click(window, u"按钮_查询"_s);
    // Searching for the meal item keeps just yesterday's row, whose remark column is empty.
    QCOMPARE(driver.listed(5), QStringList{QString()});
    // The second query button lists all three stored expenses again, whatever the date range.
    click(window, u"按钮_查询1"_s);
    QCOMPARE(driver.listed(2).size(), 3);
}

void CollectionWindowsTest::expensePrintoutHasTheTotalRow()
{
    ExpenseDriver driver;
    const QStringList rows = driver.listed();
    action(driver.window.get(), u"打印"_s)->trigger();
    ReportPreview *preview = driver.window->preview();
    QVERIFY(preview);
    const auto &report = dynamic_cast<const GridReport &>(preview->document());
    const ReportTable page = report.page(0);
    QCOMPARE(page.text(0, 0), u"其他费用明细"_s);
    QCOMPARE(page.columnCount(), 6); // the hidden 编号 stays hidden
    // The closing total row is second from the bottom. It repeats the group box caption, is merged
    // across all six columns, and is bold.
    const int closing = page.rowCount() - 2;
    QCOMPARE(page.text(closing, 0), driver.caption());
    QCOMPARE(page.mergeAt(closing, 0).columns, 6);
    QVERIFY(page.style(closing, 0).fontStyle & Bold);
    preview->close();
    // Printing must leave the grid's texts and its four rows (one row that is not an expense, plus
    // three expenses) untouched.
    QCOMPARE(driver.listed(), rows);
    QCOMPARE(driver.grid()->rowCount(), 4);
}

// Switching between the entry bar and the search bar leaves the window as wide as it was, and
// either bar fits a 1024-pixel screen with the window's frame.
void CollectionWindowsTest::searchBarKeepsTheWindowsWidth()
{
    // Applying the application style before building the window makes the size hints come from the
    // style the users get.
    applyApplicationStyle(*qApp);
    ExpenseDriver driver;
    driver.window->resize(900, 560);
    // The short waits let the layout settle after the resize and after each switch, before widths
    // are read.
    QTest::qWait(10);
    for (const QString &mode : {u"搜索开支明细"_s, u"添加开支明细"_s, u"搜索开支明细"_s}) {
        action(driver.window.get(), mode)->trigger();
        QTest::qWait(10);
        QCOMPARE(driver.window->width(), 900);
        // 1000 leaves room for the window frame on a 1024-pixel-wide screen.
        QVERIFY2(driver.window->minimumSizeHint().width() <= 1000,
                 qPrintable(QString::number(driver.window->minimumSizeHint().width())));
    }
}

// The running number of the ten-thousandth expense is shown whole, not cut short.
void CollectionWindowsTest::numberColumnHoldsFiveDigits()
{
    applyApplicationStyle(*qApp);
    ExpenseDriver driver;
    // One recursive INSERT adds 10000 rows. Together with the three seeds that makes 10003
    // expenses, and with the extra first grid row 10004 rows, so the last running number is 10003.
    QVERIFY(driver.fixture.data.shared.execute(
        u"INSERT INTO \"生活开支明细\" (\"生活开支日期\", \"开支事项\", \"生活开支现金\") "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
        "SELECT '2024-05-06 00:00:00', '伙食费', '1' FROM n"_s));
    click(driver.window.get(), u"按钮_查询1"_s);
    QCOMPARE(driver.grid()->rowCount(), 10004);
    const QTableView *view = driver.grid()->view();
    const QString last = driver.grid()->text(10003, 0);
    QCOMPARE(last, u"10003"_s);
    // The focus frame margin plus one pixel is taken from each side of the column, so the five
    // digits must fit in the width left after both margins.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    QVERIFY2(view->fontMetrics().horizontalAdvance(last) <= view->columnWidth(0) - 2 * margin,
             qPrintable(QString::number(view->columnWidth(0))));
}

// QTEST_MAIN builds the application object the widgets need, and the moc include is required
// because the Q_OBJECT test class is declared in this .cpp file.
QTEST_MAIN(CollectionWindowsTest)
#include "tst_collection_windows.moc"
