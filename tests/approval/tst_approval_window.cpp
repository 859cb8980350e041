/*
 * Drives the approval window through its controls and slots over a ledger from PurchasingFixture,
 * checking both what it shows and what it writes to the pending, approved and issue-number tables.
 * ApprovalDriver opens the window on the fixture's session, data, prompter, split store and sound,
 * and collects every status-bar text the window reports. It also wraps the usual steps: choosing a
 * site, filling in the run's boxes, clicking a row and running approve or reverse. Each test
 * scripts the prompter's answers before the command that asks, then compares stored rows, grid
 * columns, labels and prompt texts. The approval and reversal tests run on SQLite and, when
 * postgresAvailable() reports a server, on PostgreSQL as well.
 */
#include "approval/approval_window.h"
#include "approval/split_store.h"
#include "purchasing_fixture.h"
#include "widgets/advanced_grid.h"
#include "widgets/date_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <memory>

// Registering these types lets QTest::addColumn and QFETCH carry them as test data: the optional
// input answer in changesQuantity and the prompt kind in refusalsWriteNothing.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(cxycg::PromptKind)

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

// Each private slot is a QtTest case; a slot ending in _data fills the rows its namesake runs once
// per row, and the two one-line _data slots take their rows from addBackendRows.
class ApprovalWindowTest : public QObject {
    Q_OBJECT

private slots:
    void listsPendingLinesOfProject_data() { addBackendRows(); }
    void listsPendingLinesOfProject();
    void deliveryNumberQueriesAtTwelve_data();
    void deliveryNumberQueriesAtTwelve();
    void approvesThroughTheWindow_data();
    void approvesThroughTheWindow();
    void reversesThroughTheWindow_data();
    void reversesThroughTheWindow();
    void refusalsWriteNothing_data();
    void refusalsWriteNothing();
    void assetPairStaysExclusive();
    void batchModeBoxSaysWhatItDoes();
    void copyMenuAndSelectionNeedARow();
    void changesQuantity_data();
    void changesQuantity();
    void loweredQuantityComesBackAsAPendingLine_data() { addBackendRows(); }
    void loweredQuantityComesBackAsAPendingLine();
    void dateColumnsShowWholeDates();
    void totalsFollowAFilterWithoutLines();
    void refusedApprovalKeepsTheReductionWaiting();
    void reopenedWindowCountsNoReductionTwice();
    void bigSiteIsReadBetweenEvents();
};

namespace {

// The delivery number most tests store on their lines and type into the delivery box; it is twelve
// characters wide, the width at which deliveryNumberQueriesAtTwelve shows the box starting a
// query.
const QString deliveryNumber = u"CD2024050001"_s;

// A pending line as the purchase entry stores it.
QStringList pendingLine(const QString &site, const QString &number, const QString &goods,
                        const QString &salePrice = {})
{
    // Each entry is a column=value pair in the form insertLine takes; 10 boxes at the purchase
    // price 2 give the purchase amount 20, and an empty salePrice leaves 销售单价 blank, which
    // approval refuses.
    return {u"仓库名称="_s + site,
            u"入库日期=2024-05-01 00:00:00"_s,
            u"CD单号="_s + number,
            u"商品名称="_s + goods,
            u"商品单位=盒"_s,
            u"商品数量=10"_s,
            u"采购单价=2"_s,
            u"销售单价="_s + salePrice,
            u"采购金额=20"_s,
            u"审批签名=未审批"_s,
            u"变更日期=2024-05-01 00:00:00"_s};
}

// The approval window over a ledger, driven as the manager would, with what it showed in the
// status bar.
class ApprovalDriver : public PurchasingFixture {
public:
    // SQLite is the default backend, so tests that take no backend row run on it alone.
    explicit ApprovalDriver(Backend backend = Backend::Sqlite) : PurchasingFixture(backend) {}

    void open()
    {
        // The parent is null, so the unique_ptr alone owns the window and reset() destroys it; the
        // status callback appends every text so tests read the latest with last().
        window = std::make_unique<ApprovalWindow>(
            session, data, prompter, splits, sound,
            [this](const QString &text) { statusTexts << text; }, nullptr);
        showWindow(window.get());
    }

    template <typename Control> Control *find(const QString &name)
    {
        // Finds the control by object name through the fixture's control helper; callers
        // dereference the result without a null check.
        return control<Control>(window.get(), name);
    }

    QStringList listEntries(const QString &name)
    {
        auto *list = find<QComboBox>(name);
        QStringList entries;
        // Reads every item in order, so tests compare the list's whole contents, order and
        // duplicates included.
        for (int i = 0; i < list->count(); ++i)
            entries << list->itemText(i);
        return entries;
    }

    void choose(const QString &listName, const QString &entry)
    {
        chooseEntry(find<QComboBox>(listName), entry);
    }

    void chooseProject(const QString &site) { choose(u"组合框_项目查找"_s, site); }

    void type(const QString &boxName, const QString &text)
    {
        typeText(find<QLineEdit>(boxName), text);
    }

    // Edits a cell of the upper grid as the user does in its editor.
    bool edit(int row, int column, const QString &text)
    {
        QAbstractItemModel *model = window->upperGrid()->view()->model();
        // AdvancedGrid rows count from 1 because its row 0 holds the headers, while the model's
        // first data row is index 0, hence row - 1; setData returns false for a read-only cell, so
        // tests can assert that an edit was refused.
        return model->setData(model->index(row - 1, column), text, Qt::EditRole);
    }

    void clickUpperRow(int row)
    {
        // Setting the current cell on the goods column and then emitting the left-button release
        // imitates a click on the row, the signal the window answers.
        window->upperGrid()->setCurrentCell(row, 4);
        emit window->upperGrid()->mouseReleased(Qt::LeftButton, QPoint());
    }

    // Fills in what every run needs: the delivery number, the remark and the two dates.
    void prepareRun(const QString &number, const QString &remark)
    {
        // 编辑框1 takes the delivery number and 编辑框3 the remark; the two dates come back as 出库日期 and
        // 收款日期, as 2024-05-06 and 2024-06-01 in an approved line and as 2024年5月6日 and 2024年6月1日 in
        // a reversed one.
        type(u"编辑框1"_s, number);
        type(u"编辑框3"_s, remark);
        find<DateBox>(u"日期框_ck"_s)->setValue(QDateTime(QDate(2024, 5, 6), QTime(15, 20)));
        find<DateBox>(u"日期框_sk"_s)->setValue(QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
    }

    // 选择框4 switches between single and batch runs; batchModeBoxSaysWhatItDoes checks the balloon
    // each setting raises.
    void setBatchMode(bool batch) { find<QCheckBox>(u"选择框4"_s)->setChecked(batch); }

    // A pending line of 一号库 for 10 boxes of screws at the sale price 3, with the columns
    // given besides.
    void insertPricedLine(const QStringList &more = {})
    {
        // The sale price 3 on 10 boxes gives 销售金额 30; entries in more are appended after it, as
        // loweredQuantityComesBackAsAPendingLine does with a specification.
        insertLine(LedgerTable::PendingLines,
                   pendingLine(u"一号库"_s, deliveryNumber, u"螺丝"_s, u"3"_s)
                       << u"销售金额=30"_s << more);
    }

    // Opens the window on a site's delivery, lowers the first line's quantity through the
    // quantity change and approves that line alone.
    void lowerFirstLineAndApprove(const QString &site, const QString &number,
                                  const QString &quantity)
    {
        // The quantity answer is scripted before changeQuantity because that call asks for it
        // through the prompter; approve then runs on the clicked row without the batch box being
        // set.
        open();
        chooseProject(site);
        prepareRun(number, u"五月货款"_s);
        clickUpperRow(1);
        prompter.answerInput(quantity);
        window->changeQuantity();
        window->approve();
    }

    // Runs "S 审批入库" or "F 反审出库" over the whole grid, agreeing to the batch question, or
    // over the first line.
    void runOnLines(bool batch, void (ApprovalWindow::*command)())
    {
        // A batch run asks before acting on every listed line, so a yes is scripted for it; a
        // single run acts on the clicked first row instead.
        if (batch) {
            setBatchMode(true);
            prompter.answerQuestion(true);
        } else {
            clickUpperRow(1);
        }
        // Kept to check that the command leaves the keyboard focus on the same widget.
        QWidget *focused = QApplication::focusWidget();
        (window.get()->*command)();
        // A batch shows its outcome after a pause for the chime, holding back the window's
        // commands until then; the keyboard focus is where it was.
        QTRY_VERIFY(window->isEnabled());
        QCOMPARE(QApplication::focusWidget(), focused);
    }

    QStringList column(AdvancedGrid *grid, int column)
    {
        QStringList texts;
        // Starts at row 1 to skip the header row, so a grid without lines yields an empty list
        // although rowCount() is 1.
        for (int row = 1; row < grid->rowCount(); ++row)
            texts << grid->text(row, column);
        return texts;
    }

    // The split store belongs to the driver and outlives each window open() builds, which is how a
    // reduction recorded in one window is seen by the next.
    SplitStore splits;
    QStringList statusTexts;
    std::unique_ptr<ApprovalWindow> window;
};

} // namespace

// Stores pending lines for two sites and approved lines for one, then checks the site list, the
// columns shown for 一号库, the drop-down lists, which cells can be edited, the name filter and the
// switch between the pending and approved filters.
void ApprovalWindowTest::listsPendingLinesOfProject()
{
    QFETCH(Backend, backend);
    ApprovalDriver driver(backend);
    // The IDs are kept to check column 14, which shows each line's stored ID.
    const qint64 first =
        driver.insertLine(LedgerTable::PendingLines, pendingLine(u"一号库"_s, u"CD1"_s, u"螺丝"_s));
    driver.insertLine(LedgerTable::PendingLines, pendingLine(u"二号库"_s, u"CD2"_s, u"垫片"_s));
    const qint64 second = driver.insertLine(LedgerTable::PendingLines,
                                            pendingLine(u"一号库"_s, u"CD3"_s, u"螺母"_s, u"3"_s));
    // The approved line's 出款编号 fills the remark list even under the pending filter; the 三号库 site
    // has no pending lines, so it is missing from the site list.
    driver.insertLine(LedgerTable::ApprovedLines,
                      {u"仓库名称=一号库"_s, u"审批签名=已审批"_s, u"CD单号=CD9"_s,
                       u"商品名称=扳手"_s, u"出款编号=四月货款"_s});
    driver.insertLine(LedgerTable::ApprovedLines, {u"仓库名称=三号库"_s, u"审批签名=已审批"_s});
    driver.open();

    // The sites of the pending lines, in table order.
    QCOMPARE(driver.listEntries(u"组合框_项目查找"_s), (QStringList{u"一号库"_s, u"二号库"_s}));
    driver.chooseProject(u"一号库"_s);
    AdvancedGrid *grid = driver.window->upperGrid();
    // Two 一号库 lines plus the header row give 3.
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(driver.column(grid, 0), (QStringList{u"1"_s, u"2"_s}));
    // The stored date and time are shown as a whole date in Chinese form.
    QCOMPARE(driver.column(grid, 2), (QStringList{u"2024年5月1日"_s, u"2024年5月1日"_s}));
    QCOMPARE(driver.column(grid, 4), (QStringList{u"螺丝"_s, u"螺母"_s}));
    // The first line was stored with an empty sale price, so its cell is empty.
    QCOMPARE(driver.column(grid, 9), (QStringList{QString(), u"3"_s}));
    QCOMPARE(driver.column(grid, 14),
             (QStringList{QString::number(first), QString::number(second)}));
    QCOMPARE(driver.column(grid, 17), (QStringList{u"CD1"_s, u"CD3"_s}));
    QCOMPARE(driver.listEntries(u"组合框_cd单号"_s), (QStringList{u"CD1"_s, u"CD3"_s}));
    QCOMPARE(driver.listEntries(u"组合框_材料名称"_s), (QStringList{u"螺丝"_s, u"螺母"_s}));
    QCOMPARE(driver.listEntries(u"组合框_出库备注"_s), (QStringList{u"四月货款"_s}));
    // Nothing has been approved yet, so both status totals are zero and their capitals read 零.
    QCOMPARE(driver.statusTexts.last(), u"采购金额：0.00 大写：零  销售总金额：0.00  大写：零"_s);

    // Only goods name, specification, the prices and the remark of a pending line are editable.
    QVERIFY(grid->isEditable());
    // The goods name cell takes edits; column 7, the quantity, is read-only and greyed, and the
    // sale price in column 9 is drawn red.
    QVERIFY(!grid->cell(1, 4).readOnly);
    QVERIFY(grid->cell(1, 7).readOnly);
    QCOMPARE(grid->cell(1, 7).background, QColor(236, 236, 236));
    QCOMPARE(grid->cell(1, 9).textColour, QColor(Qt::red));
    // setData accepts the sale price and refuses the quantity.
    QVERIFY(driver.edit(1, 9, u"3"_s));
    QVERIFY(!driver.edit(1, 7, u"8"_s));

    // A goods name filters at Enter by what the name contains; "清空" lists every line again.
    driver.type(u"编辑框2"_s, u"母"_s);
    // The filter applies at Return, not while typing.
    QTest::keyClick(driver.find<QLineEdit>(u"编辑框2"_s), Qt::Key_Return);
    QCOMPARE(driver.column(grid, 4), QStringList{u"螺母"_s});
    // 按钮2 empties the name box and lists the site's lines again.
    driver.find<QPushButton>(u"按钮2"_s)->click();
    QCOMPARE(driver.find<QLineEdit>(u"编辑框2"_s)->text(), QString());
    QCOMPARE(driver.column(grid, 4), (QStringList{u"螺丝"_s, u"螺母"_s}));

    // The approved filter keeps the project, which has approved lines too, and allows no edits.
    driver.choose(u"组合框_过滤"_s, ApprovalWindow::approvedFilter());
    QCOMPARE(driver.find<QComboBox>(u"组合框_项目查找"_s)->currentText(), u"一号库"_s);
    QCOMPARE(driver.column(grid, 4), (QStringList{u"扳手"_s}));
    QVERIFY(!grid->isEditable());
    QVERIFY(!driver.edit(1, 9, u"3"_s));

    // A project without approved lines leaves the grid and the lists empty.
    driver.choose(u"组合框_过滤"_s, ApprovalWindow::pendingFilter());
    // Back to pending first, since 二号库 lists only under that filter, then to approved, where it
    // has no lines.
    driver.chooseProject(u"二号库"_s);
    driver.choose(u"组合框_过滤"_s, ApprovalWindow::approvedFilter());
    // Only the header row remains.
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(driver.listEntries(u"组合框_cd单号"_s), QStringList());
}

// Each row gives the text typed into the delivery box and the goods the grid then shows, an empty
// list meaning no query ran. A Chinese character counts two wide: six of them, or CD with five,
// reach twelve while five alone reach ten; spaces around the letters are not counted.
void ApprovalWindowTest::deliveryNumberQueriesAtTwelve_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("goods");

    QTest::newRow("eleven letters") << u"CD123456789"_s << QStringList();
    QTest::newRow("eleven letters within spaces") << u" CD123456789  "_s << QStringList();
    QTest::newRow("twelve letters") << u"CD1234567890"_s << QStringList{u"螺母"_s};
    QTest::newRow("five Chinese characters") << u"五金一二三"_s << QStringList();
    QTest::newRow("six Chinese characters") << u"五金一二三四"_s << QStringList{u"垫片"_s};
    QTest::newRow("mixed, twelve wide") << u"CD五金一二三"_s << QStringList{u"扳手"_s};
}

void ApprovalWindowTest::deliveryNumberQueriesAtTwelve()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, goods);

    // Every typed text has a stored line with that delivery number, so a query that ran could not
    // come back empty.
    ApprovalDriver driver;
    // Every delivery number a typed text names is stored, so an empty grid means no query ran.
    const QStringList stored[][2] = {
        {{u"CD123456789"_s}, {u"螺丝"_s}},  {{u"CD1234567890"_s}, {u"螺母"_s}},
        {{u"五金一二三"_s}, {u"钉子"_s}},   {{u"五金一二三四"_s}, {u"垫片"_s}},
        {{u"CD五金一二三"_s}, {u"扳手"_s}},
    };
    for (const auto &line : stored) {
        driver.insertLine(LedgerTable::PendingLines,
                          pendingLine(u"一号库"_s, line[0].first(), line[1].first()));
    }
    // A stored number with the same spaces around it: if the typed spaces counted, the text would
    // be fourteen wide and could find this 锤子 line, yet the row expects nothing.
    driver.insertLine(LedgerTable::PendingLines,
                      pendingLine(u"一号库"_s, u" CD123456789  "_s, u"锤子"_s));
    driver.open();
    driver.chooseProject(u"一号库"_s);
    // Six stored lines plus the header row, before anything is typed.
    QCOMPARE(driver.window->upperGrid()->rowCount(), 7);

    driver.type(u"编辑框1"_s, typed);
    QCOMPARE(driver.column(driver.window->upperGrid(), 4), goods);
}

// fixedAsset ticks 选择框_固定资产 and so decides the stored 变更资产; the done text of a single run ends in
// four dots, that of a batch in 。.
void ApprovalWindowTest::approvesThroughTheWindow_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<bool>("batch");
    QTest::addColumn<bool>("fixedAsset");
    QTest::addColumn<QString>("doneText");

    QTest::newRow("sqlite, single")
        << Backend::Sqlite << false << false << u"温馨提示：系统已成功审核入库...."_s;
    QTest::newRow("sqlite, batch: the line without sale price stays")
        << Backend::Sqlite << true << true << u"温馨提示：系统已成功审核入库。"_s;
    if (postgresAvailable()) {
        QTest::newRow("postgresql, single")
            << Backend::PostgreSql << false << true << u"温馨提示：系统已成功审核入库...."_s;
        QTest::newRow("postgresql, batch")
            << Backend::PostgreSql << true << false << u"温馨提示：系统已成功审核入库。"_s;
    }
}

// The screws get a sale price through the grid and are approved; the washers have none and stay
// pending in both single and batch runs.
void ApprovalWindowTest::approvesThroughTheWindow()
{
    QFETCH(Backend, backend);
    QFETCH(bool, batch);
    QFETCH(bool, fixedAsset);
    QFETCH(QString, doneText);

    ApprovalDriver driver(backend);
    const qint64 screws = driver.insertLine(LedgerTable::PendingLines,
                                            pendingLine(u"一号库"_s, deliveryNumber, u"螺丝"_s));
    const qint64 washers = driver.insertLine(LedgerTable::PendingLines,
                                             pendingLine(u"一号库"_s, deliveryNumber, u"垫片"_s));
    driver.open();
    // With no stored issue numbers the window offers CD000001, and once that one is stored it
    // offers CD000002.
    const QString issueNumber = driver.window->issueNumber();
    QCOMPARE(issueNumber, u"CD000001"_s);
    driver.chooseProject(u"一号库"_s);
    driver.prepareRun(deliveryNumber, u"五月货款"_s);
    driver.find<QCheckBox>(u"选择框_固定资产"_s)->setChecked(fixedAsset);
    AdvancedGrid *upper = driver.window->upperGrid();
    QCOMPARE(driver.column(upper, 14),
             (QStringList{QString::number(screws), QString::number(washers)}));

    // Giving the screws a sale price works out their amounts and selects them.
    upper->setCurrentCell(1, 9);
    QVERIFY(driver.edit(1, 9, u"3"_s));
    // From 10 boxes: 10 × 3 gives the sale amount 30.00 and 10 × 2 the purchase amount 20.00.
    QCOMPARE(upper->text(1, 11), u"30.00"_s);
    QCOMPARE(upper->text(1, 10), u"20.00"_s);
    QCOMPARE(driver.find<QLabel>(u"透明标签1"_s)->text(), QString::number(screws));
    // The part before ▼ sums the selection, still empty, and the part after ▲ the listed lines: 20
    // boxes, cost 40 and sale 30, only the screws having a sale price.
    QCOMPARE(driver.find<QLabel>(u"标签_显示金额"_s)->text(),
             u"【数量：0.00个；采购金额：0.00元  销售金额：0.00元】 ▼ "
             u"【数量：20.00个；成本金额：40.00元；销售金额：30.00元】 ▲ "_s);

    // One confirmation chime plays for the whole run, single or batch.
    driver.runOnLines(batch, &ApprovalWindow::approve);
    QVERIFY(driver.prompter.scriptUsedUp());
    QCOMPARE(driver.sound.played, QList<SoundCue>{SoundCue::Confirmation});

    // Approval moves the line: it leaves the pending table, and the approved row holds dates cut
    // to the day, amounts to two decimals, the run's remark and dates, the issue number, the asset
    // class and 未收款.
    QCOMPARE(driver.rows(LedgerTable::PendingLines, {u"ID"_s}),
             (QStringList{QString::number(washers)}));
    const QStringList approvedIds = driver.rows(LedgerTable::ApprovedLines, {u"ID"_s});
    QCOMPARE(approvedIds.size(), 1);
    QCOMPARE(
        driver.storedLine(LedgerTable::ApprovedLines, approvedIds.first().toLongLong()),
        (QStringList{u"仓库名称=一号库"_s, u"入库日期=2024-05-01"_s, u"出库日期=2024-05-06"_s,
                     u"CD单号="_s + deliveryNumber, u"CD编号="_s + issueNumber, u"商品名称=螺丝"_s,
                     u"商品单位=盒"_s, u"商品数量=10"_s, u"采购单价=2"_s, u"销售单价=3"_s,
                     u"采购金额=20.00"_s, u"销售金额=30.00"_s, u"审批签名=已审批"_s,
                     u"出款编号=五月货款"_s, u"收款日期=2024-06-01"_s, u"变更日期=2024-05-01"_s,
                     u"变更资产="_s + (fixedAsset ? u"固定资产"_s : u"耗材资产"_s),
                     u"回款情况=未收款"_s}));
    // The issue number used is stored once.
    QCOMPARE(driver.rows(LedgerTable::IssueNumbers, {u"CD编号"_s}), QStringList{issueNumber});

    // The lower grid shows the approved line, the upper one what is left to approve.
    QCOMPARE(driver.column(driver.window->lowerGrid(), 14), approvedIds);
    QCOMPARE(driver.column(driver.window->lowerGrid(), 11), QStringList{u"30.00"_s});
    QCOMPARE(driver.column(upper, 4), QStringList{u"垫片"_s});
    QCOMPARE(driver.window->issueNumber(), u"CD000002"_s);
    // The status totals repeat the approved amounts in Chinese capital numerals, here 20 and 30.
    QCOMPARE(driver.statusTexts.last(),
             u"采购金额：20.00 大写：贰拾元整  销售总金额：30.00  大写：叁拾元整"_s);
    QCOMPARE(driver.prompter.texts(PromptKind::Balloon).last(), doneText);
}

// Lines approved in May come back to the pending table with new IDs, the approval fields
// emptied and the two dates rewritten from the boxes as date text.
void ApprovalWindowTest::reversesThroughTheWindow_data()
{
    // Same backends and modes as the approval test, with the reversal's done texts.
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<bool>("batch");
    QTest::addColumn<QString>("doneText");

    QTest::newRow("sqlite, single")
        << Backend::Sqlite << false << u"温馨提示：系统已成功反审出库...."_s;
    QTest::newRow("sqlite, batch")
        << Backend::Sqlite << true << u"温馨提示：系统已成功反审出库。"_s;
    if (postgresAvailable()) {
        QTest::newRow("postgresql, single")
            << Backend::PostgreSql << false << u"温馨提示：系统已成功反审出库...."_s;
        QTest::newRow("postgresql, batch")
            << Backend::PostgreSql << true << u"温馨提示：系统已成功反审出库。"_s;
    }
}

// Reverses approved 一号库 lines under the approved filter and checks what comes back to the pending
// table, what stays approved and what the two grids then list.
void ApprovalWindowTest::reversesThroughTheWindow()
{
    QFETCH(Backend, backend);
    QFETCH(bool, batch);
    QFETCH(QString, doneText);

    ApprovalDriver driver(backend);
    const auto approvedLine = [](const QString &goods) {
        return QStringList{u"仓库名称=一号库"_s,
                           u"入库日期=2024-05-01 00:00:00"_s,
                           u"出库日期=2024-05-02 00:00:00"_s,
                           u"CD单号="_s + deliveryNumber,
                           u"CD编号=CD000007"_s,
                           u"商品名称="_s + goods,
                           u"商品单位=盒"_s,
                           u"商品数量=10"_s,
                           u"采购单价=2"_s,
                           u"销售单价=3"_s,
                           u"采购金额=20.00"_s,
                           u"销售金额=30.00"_s,
                           u"审批签名=已审批"_s,
                           u"出款编号=四月货款"_s,
                           u"收款日期=2024-05-03 00:00:00"_s,
                           u"变更资产=固定资产"_s,
                           u"回款情况=未收款"_s};
    };
    // Lines of another site come first, so the approved lines' IDs are not the ones the pending
    // table hands out next.
    for (int i = 0; i < 2; ++i) {
        driver.insertLine(LedgerTable::ApprovedLines,
                          {u"仓库名称=三号库"_s, u"审批签名=已审批"_s, u"CD单号=CD9"_s});
    }
    // The screws are the first 一号库 line, so a single run, which clicks row 1, reverses them.
    const qint64 screws = driver.insertLine(LedgerTable::ApprovedLines, approvedLine(u"螺丝"_s));
    driver.insertLine(LedgerTable::ApprovedLines, approvedLine(u"垫片"_s));
    driver.open();
    // The approved filter is chosen first so the upper grid lists approved lines.
    driver.choose(u"组合框_过滤"_s, ApprovalWindow::approvedFilter());
    driver.chooseProject(u"一号库"_s);
    // The remark is left empty: a reversal goes through without one.
    driver.prepareRun(deliveryNumber, QString());
    // Two approved 一号库 lines plus the header row.
    QCOMPARE(driver.window->upperGrid()->rowCount(), 3);
    driver.runOnLines(batch, &ApprovalWindow::reverse);
    QVERIFY(driver.prompter.scriptUsedUp());
    QCOMPARE(driver.sound.played, QList<SoundCue>{SoundCue::Confirmation});

    const QStringList pendingIds = driver.rows(LedgerTable::PendingLines, {u"ID"_s});
    // A batch reverses both 一号库 lines and a single run one; the two 三号库 lines stay approved either
    // way.
    QCOMPARE(pendingIds.size(), batch ? 2 : 1);
    QCOMPARE(driver.rows(LedgerTable::ApprovedLines, {u"ID"_s}).size(), batch ? 2 : 3);
    QVERIFY(!pendingIds.contains(QString::number(screws)));
    // The reversed line keeps 入库日期 cut to the day and no longer carries 出款编号, CD编号, 变更资产 or 回款情况.
    QCOMPARE(
        driver.storedLine(LedgerTable::PendingLines, pendingIds.first().toLongLong()),
        (QStringList{u"仓库名称=一号库"_s, u"入库日期=2024-05-01"_s, u"出库日期=2024年5月6日"_s,
                     u"CD单号="_s + deliveryNumber, u"商品名称=螺丝"_s, u"商品单位=盒"_s,
                     u"商品数量=10"_s, u"采购单价=2"_s, u"销售单价=3"_s, u"采购金额=20.00"_s,
                     u"销售金额=30.00"_s, u"审批签名=未审批"_s, u"收款日期=2024年6月1日"_s}));
    // A reversal stores no issue number.
    QVERIFY(driver.rows(LedgerTable::IssueNumbers, {u"CD编号"_s}).isEmpty());

    // The lower grid shows the delivery's pending lines, the upper one what is still approved.
    QCOMPARE(driver.column(driver.window->lowerGrid(), 14), pendingIds);
    // What stays approved: nothing in a batch, the washers in a single run, plus the header row.
    QCOMPARE(driver.window->upperGrid()->rowCount(), batch ? 1 : 2);
    QCOMPARE(driver.prompter.texts(PromptKind::Balloon).last(), doneText);
}

// A run that is refused or cancelled writes nothing, says why, and leaves the grid's
// recomputation working.
void ApprovalWindowTest::refusalsWriteNothing_data()
{
    // Each row sets up one reason to refuse, with said the last text of the given prompt kind; the
    // blank number and remark rows show that text of spaces only counts as missing.
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<bool>("batch");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QString>("salePrice");
    QTest::addColumn<PromptKind>("kind");
    QTest::addColumn<QString>("said");

    QTest::newRow("approval without delivery number")
        << false << false << QString() << u"五月货款"_s << u"3"_s << PromptKind::Balloon
        << u"警告；请输入CD单号【筛选CD单号材料】进行入库...."_s;
    QTest::newRow("reversal without delivery number")
        << true << false << u"  "_s << u"五月货款"_s << u"3"_s << PromptKind::Balloon
        << u"警告；请输入CD单号【筛选CD单号材料】进行退库...."_s;
    QTest::newRow("single approval without remark")
        << false << false << deliveryNumber << u"  "_s << u"3"_s << PromptKind::Balloon
        << u"请重新输入出库备注，避免重复一样...."_s;
    QTest::newRow("batch approval without remark")
        << false << true << deliveryNumber << QString() << u"3"_s << PromptKind::Balloon
        << u"警告；请重新输入出库备注，避免重复一样...."_s;
    QTest::newRow("batch approval cancelled")
        << false << true << deliveryNumber << u"五月货款"_s << u"3"_s << PromptKind::Question
        << u"请仔细审查审批单价，确认后系统将自动审批已下表格所有账单？"_s;
    QTest::newRow("single approval without sale price")
        << false << false << deliveryNumber << u"五月货款"_s << QString() << PromptKind::Message
        << u"审核失败，因为：销售单价未输入？"_s;
}

// Refuses or cancels one run per row, then checks the prompt, the untouched tables, the silent
// chime and that the grid still recomputes.
void ApprovalWindowTest::refusalsWriteNothing()
{
    QFETCH(bool, reverse);
    QFETCH(bool, batch);
    QFETCH(QString, number);
    QFETCH(QString, remark);
    QFETCH(QString, salePrice);
    QFETCH(PromptKind, kind);
    QFETCH(QString, said);

    ApprovalDriver driver;
    driver.insertLine(LedgerTable::PendingLines,
                      pendingLine(u"一号库"_s, deliveryNumber, u"螺丝"_s, salePrice));
    driver.open();
    driver.chooseProject(u"一号库"_s);
    driver.prepareRun(number, remark);
    // After a blank number the site is chosen again, so the refusal meets the site's lines listed.
    if (number.trimmed().isEmpty())
        driver.chooseProject(u"一号库"_s);
    driver.setBatchMode(batch);
    driver.clickUpperRow(1);
    // Only the cancelled batch row scripts an answer, a no; scriptUsedUp then proves the question
    // was asked.
    if (kind == PromptKind::Question)
        driver.prompter.answerQuestion(false);
    // Every stored column of the pending table is read before the run, to show afterwards that
    // nothing changed.
    const QStringList before =
        driver.rows(LedgerTable::PendingLines, lineColumnNames(storedLineColumns()));
    reverse ? driver.window->reverse() : driver.window->approve();

    QVERIFY(driver.prompter.scriptUsedUp());
    QCOMPARE(driver.prompter.texts(kind).last(), said);
    QCOMPARE(driver.rows(LedgerTable::PendingLines, lineColumnNames(storedLineColumns())), before);
    QVERIFY(driver.rows(LedgerTable::ApprovedLines, {u"ID"_s}).isEmpty());
    QVERIFY(driver.rows(LedgerTable::IssueNumbers, {u"CD编号"_s}).isEmpty());
    QVERIFY(driver.sound.played.isEmpty());
    // After the refusal an edited sale price still recomputes the amount: 10 × 4 gives 40.00.
    driver.window->upperGrid()->setCurrentCell(1, 9);
    QVERIFY(driver.edit(1, 9, u"4"_s));
    QCOMPARE(driver.window->upperGrid()->text(1, 11), u"40.00"_s);
}

// The two asset boxes work as one choice: a click on either flips both, assetChoice() follows, and
// the label of the chosen class is drawn red; the window opens on consumable.
void ApprovalWindowTest::assetPairStaysExclusive()
{
    ApprovalDriver driver;
    driver.open();
    auto *fixed = driver.find<QCheckBox>(u"选择框_固定资产"_s);
    auto *consumable = driver.find<QCheckBox>(u"选择框_耗材资产"_s);
    QLabel *fixedLabel = nullptr;
    QLabel *consumableLabel = nullptr;
    // The labels are found by their text.
    for (QLabel *label : driver.window->findChildren<QLabel *>()) {
        if (label->text() == u"固定资产"_s)
            fixedLabel = label;
        else if (label->text() == u"耗材资产"_s)
            consumableLabel = label;
    }
    QVERIFY(fixedLabel && consumableLabel);
    const auto expectFixed = [&](bool isFixed) {
        QCOMPARE(fixed->isChecked(), isFixed);
        QCOMPARE(consumable->isChecked(), !isFixed);
        QCOMPARE(driver.window->assetChoice(),
                 isFixed ? AssetClass::FixedAsset : AssetClass::Consumable);
        // The fixed label may be red through its palette or its style sheet; either passes.
        QCOMPARE(fixedLabel->palette().color(QPalette::WindowText) == Qt::red ||
                     fixedLabel->styleSheet().contains(u"red"_s),
                 isFixed);
        QCOMPARE(consumableLabel->styleSheet().contains(u"red"_s), !isFixed);
    };
    expectFixed(false);
    fixed->click();
    expectFixed(true);
    fixed->click();
    expectFixed(false);
    consumable->click();
    expectFixed(true);
    consumable->click();
    expectFixed(false);
}

// Checks the balloon and the 标签启动 text each setting of the batch box gives, and that turning batch
// mode on puts the focus in the remark box.
void ApprovalWindowTest::batchModeBoxSaysWhatItDoes()
{
    ApprovalDriver driver;
    driver.open();
    // The window is activated so it can hold the keyboard focus; QTRY_COMPARE lets the focus
    // arrive after setChecked returns.
    driver.window->activateWindow();
    driver.find<QCheckBox>(u"选择框1"_s)->setChecked(true);
    driver.setBatchMode(true);
    QCOMPARE(driver.prompter.texts(PromptKind::Balloon).last(),
             u"批量审批模式开启：需要输入CD单号进行筛选批量审批！！！"_s);
    QCOMPARE(driver.find<QLabel>(u"标签启动"_s)->text(), u"(Q)审批"_s);
    QTRY_COMPARE(QApplication::focusWidget(), driver.find<QLineEdit>(u"编辑框3"_s));
    driver.setBatchMode(false);
    QCOMPARE(driver.prompter.texts(PromptKind::Balloon).last(),
             u"单独审批模式开启：注意哦只对已下材料选中有效！！！"_s);
    QCOMPARE(driver.find<QLabel>(u"标签启动"_s)->text(), u"(K)审批"_s);
}

// Before a site is chosen the grid has no lines, so both a right and a left click answer with a
// balloon.
void ApprovalWindowTest::copyMenuAndSelectionNeedARow()
{
    ApprovalDriver driver;
    driver.insertLine(LedgerTable::PendingLines,
                      pendingLine(u"一号库"_s, deliveryNumber, u"螺丝"_s, u"3"_s));
    driver.insertLine(LedgerTable::PendingLines,
                      pendingLine(u"一号库"_s, u"CD2024050002"_s, u"垫片"_s, u"3"_s));
    driver.open();
    AdvancedGrid *upper = driver.window->upperGrid();
    emit upper->mouseReleased(Qt::RightButton, QPoint(100, 100));
    QCOMPARE(driver.prompter.texts(PromptKind::Balloon).last(), u"未选中项目，请重新选择！！"_s);
    emit upper->mouseReleased(Qt::LeftButton, QPoint(100, 100));
    QCOMPARE(driver.prompter.texts(PromptKind::Balloon).last(),
             u"未选择浏览的项目添加，请重新双击选择！！"_s);

    // Copying the second row's delivery number into the box narrows the grid to that delivery.
    driver.chooseProject(u"一号库"_s);
    upper->setCurrentCell(2, 4);
    // The copy menu is found by its object name 复制; its first action puts the current row's
    // delivery number into 编辑框1, and at twelve wide that number queries at once.
    auto *copy = driver.window->findChild<QMenu *>(u"复制"_s);
    QVERIFY(copy);
    copy->actions().first()->trigger();
    QCOMPARE(driver.find<QLineEdit>(u"编辑框1"_s)->text(), u"CD2024050002"_s);
    QCOMPARE(driver.column(upper, 4), QStringList{u"垫片"_s});
}

// Rows give the answer to the quantity prompt, nullopt for a cancelled one. Lowering 10 to 7
// records the missing 3 as one split row; raising to 12 records none; a non-number or a cancel
// leaves 10 and the stored amount 30 unformatted.
void ApprovalWindowTest::changesQuantity_data()
{
    QTest::addColumn<std::optional<QString>>("entered");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("saleAmount");
    QTest::addColumn<int>("splitRows");
    QTest::addColumn<QString>("missing");

    QTest::newRow("10 to 7") << std::optional<QString>(u"7"_s) << u"7"_s << u"21.00"_s << 1
                             << u"3"_s;
    QTest::newRow("10 to 12") << std::optional<QString>(u"12"_s) << u"12"_s << u"36.00"_s << 0
                              << QString();
    QTest::newRow("no number: refused")
        << std::optional<QString>(u"abc"_s) << u"10"_s << u"30"_s << 0 << QString();
    QTest::newRow("cancelled") << std::optional<QString>() << u"10"_s << u"30"_s << 0 << QString();
}

// Changes the first line's quantity through the prompter and checks the grid, the split store and
// the prompts that follow.
void ApprovalWindowTest::changesQuantity()
{
    QFETCH(std::optional<QString>, entered);
    QFETCH(QString, quantity);
    QFETCH(QString, saleAmount);
    QFETCH(int, splitRows);
    QFETCH(QString, missing);

    ApprovalDriver driver;
    driver.insertPricedLine();
    driver.open();
    driver.chooseProject(u"一号库"_s);
    driver.clickUpperRow(1);
    driver.prompter.answerInput(entered);
    driver.window->changeQuantity();

    AdvancedGrid *upper = driver.window->upperGrid();
    QCOMPARE(upper->text(1, 7), quantity);
    // 7 × 3 gives 21.00 and 12 × 3 gives 36.00.
    QCOMPARE(upper->text(1, 11), saleAmount);
    QCOMPARE(driver.splits.usedRowCount(), splitRows);
    // A reinsertion is due exactly when a split row was recorded.
    QCOMPARE(driver.splits.isReinsertionDue(), splitRows > 0);
    if (splitRows > 0)
        QCOMPARE(driver.splits.row(0).quantity, missing);
    const QStringList balloons = driver.prompter.texts(PromptKind::Balloon);
    // The balloon promising to add the missing quantity back appears only for a lowering.
    QCOMPARE(balloons.contains(u"审批完后系统将重新为你补入"_s + missing), splitRows > 0);
    // Only the non-number answer raises the refusal message.
    QCOMPARE(driver.prompter.texts(PromptKind::Message)
                 .contains(u"数量必须是不小于0的数字！数量未改。"_s),
             entered == u"abc"_s);
}

// A quantity lowered from 10 to 7 is approved as 7; the next approval first stores the missing 3
// as a pending line of its own, priced like the line.
void ApprovalWindowTest::loweredQuantityComesBackAsAPendingLine()
{
    QFETCH(Backend, backend);
    ApprovalDriver driver(backend);
    // The specification is stored to show that the reinserted line copies it.
    driver.insertPricedLine({u"商品规格=M6"_s});
    driver.lowerFirstLineAndApprove(u"一号库"_s, deliveryNumber, u"7"_s);

    // rows() joins the asked columns with |, so this is quantity 7 and sale amount 21.00.
    QCOMPARE(driver.rows(LedgerTable::ApprovedLines, {u"商品数量"_s, u"销售金额"_s}),
             QStringList{u"7|21.00"_s});
    const QStringList pendingIds = driver.rows(LedgerTable::PendingLines, {u"ID"_s});
    QCOMPARE(pendingIds.size(), 1);
    // The reinserted 3 boxes are priced like the line, 3 × 2 = 6.00 and 3 × 3 = 9.00, and carry
    // today's date as 变更日期.
    QCOMPARE(driver.storedLine(LedgerTable::PendingLines, pendingIds.first().toLongLong()),
             (QStringList{u"仓库名称=一号库"_s, u"入库日期=2024-05-01"_s,
                          u"CD单号="_s + deliveryNumber, u"商品名称=螺丝"_s, u"商品规格=M6"_s,
                          u"商品单位=盒"_s, u"商品数量=3"_s, u"采购单价=2"_s, u"销售单价=3"_s,
                          u"采购金额=6.00"_s, u"销售金额=9.00"_s, u"审批签名=未审批"_s,
                          u"变更日期="_s + QDate::currentDate().toString(u"yyyy-MM-dd")}));
    // The balloon counts the split rows reinserted, one here, not the boxes.
    QVERIFY(driver.prompter.texts(PromptKind::Balloon)
                .contains(u"系统已重新为你补入拆单数量为：【1】个"_s));
    // Reinsertion empties the split store.
    QVERIFY(!driver.splits.isReinsertionDue());
    QCOMPARE(driver.splits.usedRowCount(), 0);
    // The new line waits in the upper grid for the rest of the delivery.
    QCOMPARE(driver.column(driver.window->upperGrid(), 7), QStringList{u"3"_s});
}

// The project has pending lines only: the approved filter lists none, and the totals say so.
void ApprovalWindowTest::totalsFollowAFilterWithoutLines()
{
    // Checks that the totals label follows grid edits, survives a printout read and drops to zero
    // under a filter that lists no line.
    ApprovalDriver driver;
    driver.insertPricedLine();
    driver.open();
    driver.chooseProject(u"一号库"_s);
    auto *totals = driver.find<QLabel>(u"标签_显示金额"_s);
    QVERIFY2(totals->text().contains(u"【数量：10.00个；成本金额：20.00元"_s),
             qPrintable(totals->text()));
    // The rows are read as shown and the totals come from the store: an edit still counts.
    driver.window->upperGrid()->setCurrentCell(1, 8);
    // A purchase price of 3 on 10 boxes gives the cost 30.
    QVERIFY(driver.edit(1, 8, u"3"_s));
    QVERIFY2(totals->text().contains(u"【数量：10.00个；成本金额：30.00元"_s),
             qPrintable(totals->text()));
    // A printout reads every row; the totals still hold the edit.
    driver.window->upperGrid()->tableForPrinting();
    driver.window->upperGrid()->setCurrentCell(1, 9);
    // A sale price of 5 on 10 boxes gives 50.
    QVERIFY(driver.edit(1, 9, u"5"_s));
    QVERIFY2(totals->text().contains(u"【数量：10.00个；成本金额：30.00元；销售金额：50.00元"_s),
             qPrintable(totals->text()));

    driver.choose(u"组合框_过滤"_s, ApprovalWindow::approvedFilter());

    // Only the header row.
    QCOMPARE(driver.window->upperGrid()->rowCount(), 1);
    QVERIFY2(totals->text().contains(u"【数量：0.00个；成本金额：0.00元；销售金额：0.00元】"_s),
             qPrintable(totals->text()));
}

// In both grids, every visible column whose header ends in 日期 must be wider than the widest date
// text; columns of width 0 are skipped.
void ApprovalWindowTest::dateColumnsShowWholeDates()
{
    ApprovalDriver driver;
    driver.open();
    for (AdvancedGrid *grid : {driver.window->upperGrid(), driver.window->lowerGrid()}) {
        const int needed = grid->view()->fontMetrics().horizontalAdvance(u"2026年12月30日"_s);
        for (int column = 0; column < grid->columnCount(); ++column) {
            const QString header = grid->text(0, column);
            if (header.endsWith(u"日期"_s) && grid->columnWidth(column) > 0)
                QVERIFY2(grid->columnWidth(column) > needed, qPrintable(header));
        }
    }
}

// A refused approval writes nothing: the reduction waits, with the lowered quantity in the grid,
// for the approval that approves the line.
void ApprovalWindowTest::refusedApprovalKeepsTheReductionWaiting()
{
    // The line has no sale price, so the approval after the lowering is refused.
    ApprovalDriver driver;
    driver.insertLine(LedgerTable::PendingLines,
                      pendingLine(u"一号库"_s, deliveryNumber, u"螺丝"_s));
    driver.lowerFirstLineAndApprove(u"一号库"_s, deliveryNumber, u"7"_s);

    QCOMPARE(driver.prompter.texts(PromptKind::Message).last(),
             u"审核失败，因为：销售单价未输入？"_s);
    // The stored quantity stays 10 while the grid shows 7 and the split store keeps the reduction
    // due.
    QCOMPARE(driver.rows(LedgerTable::PendingLines, {u"商品数量"_s}), QStringList{u"10"_s});
    QVERIFY(driver.splits.isReinsertionDue());
    QCOMPARE(driver.column(driver.window->upperGrid(), 7), QStringList{u"7"_s});
}

// The window closed after a reduction shows the stored quantity when opened again; approving
// the line then must not write the reduction back on top of the full quantity.
void ApprovalWindowTest::reopenedWindowCountsNoReductionTwice()
{
    // Lowers 10 to 7, destroys the window with the reduction still due, then approves the line in
    // a new window.
    ApprovalDriver driver;
    driver.insertPricedLine();
    driver.open();
    driver.chooseProject(u"一号库"_s);
    driver.clickUpperRow(1);
    driver.prompter.answerInput(u"7"_s);
    driver.window->changeQuantity();
    QVERIFY(driver.splits.isReinsertionDue());
    // Destroying the window leaves the split store, which belongs to the driver.
    driver.window.reset();

    driver.open();
    driver.chooseProject(u"一号库"_s);
    driver.prepareRun(deliveryNumber, u"五月货款"_s);
    driver.clickUpperRow(1);
    driver.window->approve();

    // The full 10 is approved, no pending line for the missing 3 comes back, and the due
    // reinsertion is cleared.
    QCOMPARE(driver.rows(LedgerTable::ApprovedLines, {u"商品数量"_s}), QStringList{u"10"_s});
    QCOMPARE(driver.rows(LedgerTable::PendingLines, {u"商品数量"_s}), QStringList{});
    QVERIFY(!driver.splits.isReinsertionDue());
}

// A site's lines are read between the window's events: a big site's grid, totals and lists fill
// as the read goes on, and a site chosen while another is still being read shows its own lines,
// totals and lists alone.
void ApprovalWindowTest::bigSiteIsReadBetweenEvents()
{
    ApprovalDriver driver;
    constexpr int bigLines = 100000;
    // One statement inserts 100000 pending 一号库 lines through a recursive row generator: delivery
    // numbers CD0 to CD2499 by i mod 2500, goods 货0 to 货69 by i mod 70, and quantity 2 with
    // purchase amount 3 on each.
    QVERIFY2(
        driver.data.shared.execute(
            u"INSERT INTO \"采购出入库\" (\"仓库名称\", \"CD单号\", \"商品名称\", "
            u"\"商品数量\", \"采购金额\", \"审批签名\") "
            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            u"SELECT '一号库', 'CD' || (i % 2500), '货' || (i % 70), '2', '3', '未审批' FROM n"_s
                .arg(bigLines)),
        qPrintable(driver.data.shared.lastError()));
    // A small second site to choose while the big one is still being read.
    driver.insertLine(LedgerTable::PendingLines,
                      pendingLine(u"二号库"_s, deliveryNumber, u"螺丝"_s, u"3"_s)
                          << u"销售金额=30"_s);
    driver.open();
    AdvancedGrid *grid = driver.window->upperGrid();
    auto *totals = driver.find<QLabel>(u"标签_显示金额"_s);

    driver.chooseProject(u"一号库"_s);
    // Right after the choice the grid holds some lines but not all, so the read goes on between
    // events.
    QVERIFY(grid->rowCount() > 1);
    QVERIFY(grid->rowCount() < bigLines + 1);
    // Waits up to 30 seconds for the read to finish.
    QTRY_VERIFY_WITH_TIMEOUT(!driver.window->isReading(), 30000);
    QCOMPARE(grid->rowCount(), bigLines + 1);
    QCOMPARE(grid->text(bigLines, 0), QString::number(bigLines));
    // 100000 lines of 2 boxes and cost 3 give 200000 boxes and 300000.
    QVERIFY2(totals->text().contains(u"【数量：200000.00个；成本金额：300000.00元；"_s),
             qPrintable(totals->text()));
    // More delivery numbers than one turn hands on, in the order of their first lines.
    QStringList deliveryNumbers;
    // Line i = 1 starts CD1 and i = 2500 is the first CD0, so the list runs CD1 to CD2499 and then
    // CD0.
    for (int number = 1; number <= 2500; ++number)
        deliveryNumbers << u"CD"_s + QString::number(number % 2500);
    QCOMPARE(driver.listEntries(u"组合框_cd单号"_s), deliveryNumbers);
    QCOMPARE(driver.listEntries(u"组合框_材料名称"_s).size(), 70);

    // A printout asked for while the lines are still being read has them all.
    driver.chooseProject(u"一号库"_s);
    // Choosing the site again starts a new read.
    QVERIFY(driver.window->isReading());
    int printedRows = 0;
    // Runs from the event loop while the print action is under way, records the rows then and
    // closes any modal dialog so the action returns.
    QTimer::singleShot(0, driver.window.get(), [&] {
        printedRows = grid->rowCount();
        if (QWidget *dialog = QApplication::activeModalWidget())
            dialog->close();
    });
    driver.find<QMenu>(u"打印菜单"_s)->actions().constFirst()->trigger();
    // All 100000 lines plus the header were in the grid when the printout read it.
    QCOMPARE(printedRows, bigLines + 1);

    // A read of 一号库 is under way when 二号库 is chosen; the grid, totals and lists must then hold
    // 二号库's one line alone.
    driver.chooseProject(u"一号库"_s);
    QVERIFY(driver.window->isReading());
    driver.chooseProject(u"二号库"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!driver.window->isReading(), 30000);
    QCOMPARE(driver.column(grid, 4), QStringList{u"螺丝"_s});
    QVERIFY2(totals->text().contains(u"【数量：10.00个；成本金额：20.00元；销售金额：30.00元】"_s),
             qPrintable(totals->text()));
    QCOMPARE(driver.listEntries(u"组合框_cd单号"_s), QStringList{deliveryNumber});
    QCOMPARE(driver.listEntries(u"组合框_材料名称"_s), QStringList{u"螺丝"_s});
}

// QTEST_MAIN builds the QApplication the widgets need and runs every slot; the moc include
// supplies the meta-object for the test class declared in this file.
QTEST_MAIN(ApprovalWindowTest)
#include "tst_approval_window.moc"
