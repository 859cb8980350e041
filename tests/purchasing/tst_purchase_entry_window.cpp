/*
 * Drives the purchase entry window as an operator would, over a ledger fixture with two sites.
 * Each test checks what the actions leave in the store, the window's boxes and grids, the prompts,
 * the sound played, the sales table link and the change counter in the settings file. EntryDriver
 * finds controls by object name, types into them, presses confirm and reads rows back. Most tests
 * run once per available backend through withBackends or addBackendRows. Covered are new lines,
 * refused presses, a failing insert, corrections opened from the sales table or from the grid of
 * recent lines, the search grid, live amounts, the Escape question, Tab order and the unit list.
 */
#include "purchasing/purchase_entry_window.h"
#include "purchasing_fixture.h"
#include "widgets/advanced_grid.h"
#include "widgets/date_box.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <memory>

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

namespace {

// Today's date in the yyyy-MM-dd form that storedLine gives dates in, to match the entry and
// change dates stamped on a new or corrected line.
const QString today = QDate::currentDate().toString(u"yyyy-MM-dd");

// The purchase entry window over a ledger with two sites, driven as the operator would.
class EntryDriver : public PurchasingFixture {
public:
    // Both sites go into the Sites table's 仓库名称B column, so the site box offers a choice.
    explicit EntryDriver(Backend backend) : PurchasingFixture(backend)
    {
        insert(LedgerTable::Sites, {u"仓库名称B"_s}, {u"澄溪苑一期"_s});
        insert(LedgerTable::Sites, {u"仓库名称B"_s}, {u"翡翠湾"_s});
    }

    void open()
    {
        // The window is built over the fixture's session, data, prompter, sound and sales table
        // link, so whatever it stores, asks, plays or refreshes is visible to the checks.
        window =
            std::make_unique<PurchaseEntryWindow>(session, data, prompter, sound, salesTableLink);
        showWindow(window.get());
    }

    QLineEdit *box(const QString &name) { return control<QLineEdit>(window.get(), name); }
    // The site box is an editable combo box, and chooseSite types into its line edit. Typing an
    // empty name therefore leaves no site chosen.
    QComboBox *site() { return control<QComboBox>(window.get(), u"组合框_仓库名称"_s); }
    QPushButton *confirmButton() { return control<QPushButton>(window.get(), u"超级按钮_录单"_s); }
    AdvancedGrid *grid(const QString &name) { return control<AdvancedGrid>(window.get(), name); }

    void type(const QString &boxName, const QString &text) { typeText(box(boxName), text); }

    void chooseSite(const QString &name) { typeText(site()->lineEdit(), name); }

    void typeRemark(const QString &text)
    {
        auto *remark = control<QPlainTextEdit>(window.get(), u"编辑框_备注"_s);
        remark->setFocus();
        remark->selectAll();
        // The text is committed as one input-method string over the selected text, so it replaces
        // the whole remark, as when a correction overwrites the stored 旧.
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(remark, &event);
    }

    // One goods item: the boxes in the order an operator fills them, then "确认入库".
    void enter(const QString &deliveryNumber, const QString &goods, const QString &unit,
               const QString &quantity, const QString &purchasePrice, const QString &salePrice)
    {
        // The delivery number is typed first and stays after a confirm, so a second item of the
        // same delivery retypes the same value. The specification is the same for every item.
        type(u"编辑框_CD单号"_s, deliveryNumber);
        type(u"编辑框_商品名称"_s, goods);
        type(u"编辑框_商品规格"_s, u"M8×80"_s);
        type(u"编辑框_商品单位"_s, unit);
        type(u"编辑框_商品数量"_s, quantity);
        type(u"编辑框_采购单价"_s, purchasePrice);
        type(u"编辑框_销售单价"_s, salePrice);
        confirm();
    }

    void confirm() { QTest::mouseClick(confirmButton(), Qt::LeftButton); }

    qint64 lastPendingId()
    {
        // The highest ID in 采购出入库 is taken as the line just confirmed.
        return data.shared.scalar(u"SELECT MAX(\"ID\") FROM \"采购出入库\""_s).toLongLong();
    }

    int pendingCount()
    {
        return data.shared.scalar(u"SELECT COUNT(*) FROM \"采购出入库\""_s).toInt();
    }

    QTableView *list(const QString &name) { return control<QTableView>(window.get(), name); }
    // The display text of every model column is read, including the first, which the search test
    // expects to hold the row's running number.
    static QStringList listRow(const QTableView *view, int row)
    {
        QStringList texts;
        for (int column = 0; column < view->model()->columnCount(); ++column)
            texts << view->model()->index(row, column).data().toString();
        return texts;
    }

    // AdvancedGrid is read through its own text(), where data rows start at 1, the header taking
    // row 0.
    QStringList gridRow(AdvancedGrid *grid, int row)
    {
        QStringList texts;
        for (int column = 0; column < grid->columnCount(); ++column)
            texts << grid->text(row, column);
        return texts;
    }

    // Only balloon prompts are returned. Questions and message boxes are read from prompter
    // directly.
    QStringList balloons() const { return prompter.texts(PromptKind::Balloon); }

    std::unique_ptr<PurchaseEntryWindow> window;
};

// Crosses each case row with every available backend; the data table's first column is the
// backend.
template <typename AddCases> void withBackends(AddCases addCases)
{
    for (const auto &[label, backend] : backends())
        addCases(label, backend);
}

} // namespace

// Each slot with a _data twin runs once per data row. The backend rows come from withBackends or
// addBackendRows, and the slots without a twin run on SQLite only.
class PurchaseEntryWindowTest : public QObject {
    Q_OBJECT

private slots:
    void newLine_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QStringList>("typed"); // CD, quantity, purchase price, sale price
        QTest::addColumn<QStringList>("stored");
        withBackends([](const QByteArray &label, Backend backend) {
            const auto row = [&](const char *name, const QStringList &typed,
                                 const QStringList &stored) {
                QTest::newRow(label + ' ' + name) << backend << typed << stored;
            };
            // Bare digits get the CD prefix. Amounts are quantity times price with two decimals,
            // for example 3 × 2.5 = 7.50 and 3 × 4 = 12.00, while prices keep their shortest form.
            row("digits get CD", {u"12345"_s, u"3"_s, u"2.5"_s, u"4"_s},
                {u"CD单号=CD12345"_s, u"商品数量=3"_s, u"采购单价=2.5"_s, u"销售单价=4"_s,
                 u"采购金额=7.50"_s, u"销售金额=12.00"_s});
            // A CD already present is not doubled, and 2.50 is stored as 2.5.
            row("CD kept", {u"CD12345"_s, u"2"_s, u"2.50"_s, u"3"_s},
                {u"CD单号=CD12345"_s, u"商品数量=2"_s, u"采购单价=2.5"_s, u"销售单价=3"_s,
                 u"采购金额=5.00"_s, u"销售金额=6.00"_s});
            // Only an upper-case CD counts as the prefix, so cd12345 gets another CD in front of
            // it.
            row("lower-case cd", {u"cd12345"_s, u"1"_s, u"1"_s, u"1"_s},
                {u"CD单号=CDcd12345"_s, u"商品数量=1"_s, u"采购单价=1"_s, u"销售单价=1"_s,
                 u"采购金额=1.00"_s, u"销售金额=1.00"_s});
            // With no delivery number the CD column stays empty and is absent from storedLine.
            // Quantity 0 still gives amounts of 0.00.
            row("no delivery number, quantity 0", {QString(), u"0"_s, u"5"_s, u"6"_s},
                {u"商品数量=0"_s, u"采购单价=5"_s, u"销售单价=6"_s, u"采购金额=0.00"_s,
                 u"销售金额=0.00"_s});
            // A unit typed after the number is dropped from the stored quantity, giving 5 × 2 =
            // 10.00 and 5 × 3 = 15.00.
            row("unit after the quantity", {u"7"_s, u"5个"_s, u"2"_s, u"3"_s},
                {u"CD单号=CD7"_s, u"商品数量=5"_s, u"采购单价=2"_s, u"销售单价=3"_s,
                 u"采购金额=10.00"_s, u"销售金额=15.00"_s});
            // With both prices empty, the purchase price is stored as 0. The sale price and both
            // amounts stay empty, so they do not appear.
            row("empty prices", {u"8"_s, u"4"_s, QString(), QString()},
                {u"CD单号=CD8"_s, u"商品数量=4"_s, u"采购单价=0"_s});
        });
    }
    // Every column of the stored line, the grid of the line just entered, and what stays for
    // the next item of the same delivery.
    void newLine()
    {
        QFETCH(Backend, backend);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, stored);
        EntryDriver driver(backend);
        driver.open();
        driver.chooseSite(u"翡翠湾"_s);
        driver.typeRemark(u" 放门卫 "_s);
        driver.enter(typed.at(0), u" 膨胀螺丝 "_s, u" 盒 "_s, typed.at(1), typed.at(2),
                     typed.at(3));

        const qint64 id = driver.lastPendingId();
        // Pairs are assembled in lineColumns order, with the case's pairs filtered into their
        // places. Goods, unit and remark typed with spaces around them are expected trimmed.
        QStringList expected{u"仓库名称=翡翠湾"_s, u"入库日期="_s + today};
        expected << stored.filter(u"CD单号"_s)
                 << QStringList{u"商品名称=膨胀螺丝"_s, u"商品规格=M8×80"_s, u"商品单位=盒"_s}
                 << stored.filter(QRegularExpression(u"^(商品数量|采购|销售)"_s))
                 << QStringList{u"备注=放门卫"_s, u"审批签名=未审批"_s, u"变更日期="_s + today};
        QCOMPARE(driver.storedLine(LedgerTable::PendingLines, id), expected);

        // The recent-lines grid keeps the texts as typed, spaces included, and ends with the new
        // line's ID.
        QCOMPARE(driver.gridRow(driver.grid(u"高级表格2"_s), 1),
                 (QStringList{u"1"_s, u" 膨胀螺丝 "_s, u"M8×80"_s, u" 盒 "_s, typed.at(1),
                              typed.at(2), typed.at(3), QString::number(id)}));
        QCOMPARE(driver.balloons().last(), u"入单成功....."_s);
        QCOMPARE(driver.sound.played, QList<SoundCue>{SoundCue::Confirmation});
        // The first stored line writes 1 as the counter in the settings file.
        QCOMPARE(driver.changeCounterInFile(), u"1"_s);
        // After a stored line the item boxes are emptied. The delivery number, the site and the
        // new-entry mode stay for the next item.
        for (const QString &name :
             {u"编辑框_商品名称"_s, u"编辑框_商品规格"_s, u"编辑框_商品单位"_s,
              u"编辑框_商品数量"_s, u"编辑框_采购单价"_s, u"编辑框_采购金额"_s,
              u"编辑框_销售金额"_s})
            QVERIFY2(driver.box(name)->text().isEmpty(), qPrintable(name));
        QCOMPARE(driver.box(u"编辑框_CD单号"_s)->text(), typed.at(0));
        QCOMPARE(driver.site()->currentText(), u"翡翠湾"_s);
        QCOMPARE(driver.confirmButton()->text(), u"确认入库"_s);
    }

    void refused_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QStringList>("typed"); // site, goods, unit, quantity
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("anchor");
        withBackends([](const QByteArray &label, Backend backend) {
            const auto row = [&](const char *name, const QStringList &typed, const QString &message,
                                 const QString &anchor) {
                QTest::newRow(label + ' ' + name) << backend << typed << message << anchor;
            };
            // Without a site the balloon has no anchor. The other refusals point at the control to
            // fix.
            row("no site", {QString(), u"钉"_s, u"盒"_s, u"1"_s}, u"请选择仓库名称！"_s, QString());
            // A goods name of only a blank counts as none.
            row("no goods", {u"翡翠湾"_s, u" "_s, u"盒"_s, u"1"_s}, u"请输入产品名称！"_s,
                u"编辑框_商品名称"_s);
            // The unit message points at the unit list rather than at the unit box.
            row("no unit", {u"翡翠湾"_s, u"钉"_s, QString(), u"1"_s}, u"请输入产品单位！"_s,
                u"组合框_商品单位"_s);
            // A quantity with a leading blank is refused like an empty one.
            row("leading blank", {u"翡翠湾"_s, u"钉"_s, u"盒"_s, u" 5"_s}, u"请输入产品数量！"_s,
                u"编辑框_商品数量"_s);
            row("no quantity", {u"翡翠湾"_s, u"钉"_s, u"盒"_s, QString()}, u"请输入产品数量！"_s,
                u"编辑框_商品数量"_s);
        });
    }
    // A refused press writes nothing, keeps the boxes, yet counts as a press.
    void refused()
    {
        QFETCH(Backend, backend);
        QFETCH(QStringList, typed);
        QFETCH(QString, message);
        QFETCH(QString, anchor);
        EntryDriver driver(backend);
        RecordingSalesTable salesTable;
        driver.salesTableLink.attach(&salesTable);
        driver.open();
        driver.chooseSite(typed.at(0));
        driver.type(u"编辑框_商品名称"_s, typed.at(1));
        driver.type(u"编辑框_商品单位"_s, typed.at(2));
        driver.type(u"编辑框_商品数量"_s, typed.at(3));
        // Prompts raised while opening and typing are cleared, so only those of the confirm press
        // are compared.
        driver.prompter.clearPrompts();
        driver.confirm();

        QCOMPARE(driver.balloons(), QStringList{message});
        QCOMPARE(driver.prompter.prompts().last().anchorName, anchor);
        QCOMPARE(driver.pendingCount(), 0);
        QCOMPARE(driver.box(u"编辑框_商品数量"_s)->text(), typed.at(3));
        // The session counter rises even for a refused press, yet the settings file is not written
        // and reads empty.
        QCOMPARE(driver.session.changeCounter, 1);
        QCOMPARE(driver.changeCounterInFile(), QString());
        // The sales table is refreshed only for presses that pass the checks.
        QVERIFY(salesTable.calls.isEmpty());
        QVERIFY(driver.sound.played.isEmpty());
    }

    void insertFailure_data() { addBackendRows(); }
    // A refused insert is a message box with the store's words; the boxes keep their texts.
    void insertFailure()
    {
        QFETCH(Backend, backend);
        EntryDriver driver(backend);
        // Inserts into the pending table are made to fail with the fixture's text, which must
        // reach the message box.
        driver.refuse(u"INSERT"_s, LedgerTable::PendingLines);
        RecordingSalesTable salesTable;
        driver.salesTableLink.attach(&salesTable);
        driver.open();
        driver.chooseSite(u"翡翠湾"_s);
        driver.enter(u"9"_s, u"铁钉"_s, u"公斤"_s, u"2"_s, u"8.2"_s, u"10"_s);

        const QList<Prompt> &prompts = driver.prompter.prompts();
        QCOMPARE(prompts.last().kind, PromptKind::Message);
        QCOMPARE(prompts.last().caption, u"错误"_s);
        QVERIFY2(prompts.last().text.startsWith(u"写入数据失败，原因为："_s) &&
                     prompts.last().text.contains(u"refused by the test"_s),
                 qPrintable(prompts.last().text));
        QCOMPARE(driver.pendingCount(), 0);
        QCOMPARE(driver.box(u"编辑框_商品名称"_s)->text(), u"铁钉"_s);
        // The amount box still shows 2 × 8.2 = 16.40 after the failure.
        QCOMPARE(driver.box(u"编辑框_采购金额"_s)->text(), u"16.40"_s);
        QCOMPARE(driver.changeCounterInFile(), QString());
        QVERIFY(driver.sound.played.isEmpty());
        // A press that passed the checks refreshes the sales table, stored or not: it shows the
        // site at once and runs its query again once the store has settled.
        QCOMPARE(salesTable.calls, QStringList{u"select 翡翠湾"_s});
        QTRY_COMPARE(salesTable.calls, (QStringList{u"select 翡翠湾"_s, u"rerun"_s, u"focus"_s}));
    }

    void salesTableCorrection_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<bool>("approved");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("counter");
        withBackends([](const QByteArray &label, Backend backend) {
            const auto row = [&](const char *name, bool approved, const QString &field,
                                 const QString &text, const QString &counter) {
                QTest::newRow(label + ' ' + name)
                    << backend << approved << field << text << counter;
            };
            row("pending, remark only", false, u"编辑框_备注"_s, u"改过"_s, QString());
            row("pending, quantity", false, u"编辑框_商品数量"_s, u"6"_s, u"1"_s);
            row("approved, remark only", true, u"编辑框_备注"_s, u"改过"_s, QString());
            row("approved, purchase price", true, u"编辑框_采购单价"_s, u"3"_s, u"1"_s);
        });
    }
    // The line is loaded as stored, overwritten in its own table keeping its state and the
    // columns the entry does not write, and the change counter is written only when the purchase
    // amount changed.
    void salesTableCorrection()
    {
        QFETCH(Backend, backend);
        QFETCH(bool, approved);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, counter);
        EntryDriver driver(backend);
        // Approved and pending lines are kept in different tables. A correction must write back to
        // the table its line came from and keep its approval state.
        const LedgerTable table = approved ? LedgerTable::ApprovedLines : LedgerTable::PendingLines;
        const QString state = approved ? u"已审批"_s : u"未审批"_s;
        // The line is seeded with columns the entry does not write (CD编号, 变更资产, 回款情况). Its sale
        // amount of 9.99 differs from 4 × 2.5, so any recomputation shows.
        const qint64 id = driver.insertLine(
            table, {u"仓库名称=翡翠湾"_s, u"入库日期=2024-05-06 00:00:00"_s, u"CD单号=CD77"_s,
                    u"CD编号=CD000003"_s, u"商品名称=铜芯电线"_s, u"商品规格=BV2.5"_s,
                    u"商品单位=卷"_s, u"商品数量=4"_s, u"采购单价=2"_s, u"销售单价=2.5"_s,
                    u"采购金额=8.00"_s, u"销售金额=9.99"_s, u"备注=旧"_s, u"审批签名="_s + state,
                    u"变更资产=耗材资产"_s, u"回款情况=未收款"_s});
        driver.open();
        driver.window->openForCorrection({u"翡翠湾"_s, id, table});

        // Opening for correction switches the button to 修改入库 and fills the boxes as stored. The
        // stored midnight timestamp shows as its date.
        QCOMPARE(driver.confirmButton()->text(), u"修改入库"_s);
        QCOMPARE(driver.box(u"编辑框_CD单号"_s)->text(), u"CD77"_s);
        QCOMPARE(driver.box(u"编辑框_采购金额"_s)->text(), u"8.00"_s);
        QCOMPARE(driver.box(u"编辑框_销售金额"_s)->text(), u"9.99"_s);
        QCOMPARE(control<DateBox>(driver.window.get(), u"日期框1"_s)->value().date(),
                 QDate(2024, 5, 6));

        if (field == u"编辑框_备注"_s)
            driver.typeRemark(text);
        else
            driver.type(field, text);
        driver.confirm();

        QStringList stored = driver.storedLine(table, id);
        const QString quantity = field == u"编辑框_商品数量"_s ? text : u"4"_s;
        const QString price = field == u"编辑框_采购单价"_s ? text : u"2"_s;
        const double amount = quantity.toDouble() * price.toDouble();
        // A remark-only change keeps the stored 9.99. Any other change recomputes both amounts:
        // quantity 6 at price 2 gives 12.00 and 15.00, and price 3 at quantity 4 gives 12.00 and
        // 10.00.
        QCOMPARE(
            stored,
            (QStringList{u"仓库名称=翡翠湾"_s, u"入库日期=2024-05-06"_s, u"CD单号=CD77"_s,
                         u"CD编号=CD000003"_s, u"商品名称=铜芯电线"_s, u"商品规格=BV2.5"_s,
                         u"商品单位=卷"_s, u"商品数量="_s + quantity, u"采购单价="_s + price,
                         u"销售单价=2.5"_s, u"采购金额="_s + QString::number(amount, 'f', 2),
                         field == u"编辑框_备注"_s
                             ? u"销售金额=9.99"_s
                             : u"销售金额="_s + QString::number(quantity.toDouble() * 2.5, 'f', 2),
                         u"备注="_s + (field == u"编辑框_备注"_s ? text : u"旧"_s),
                         u"审批签名="_s + state, u"变更日期="_s + today, u"变更资产=耗材资产"_s,
                         u"回款情况=未收款"_s}));
        // counter is empty in the remark-only rows, since the file is written only when the
        // purchase amount changed.
        QCOMPARE(driver.changeCounterInFile(), counter);
        QCOMPARE(driver.balloons().last(), u"修改完毕！！"_s);
        QCOMPARE(driver.sound.played, QList<SoundCue>{SoundCue::Confirmation});
        // A stored correction hides the window.
        QVERIFY(!driver.window->isVisible());
    }

    void missingCorrection_data() { addBackendRows(); }
    // A line deleted since the sales table listed it: nothing loads, nothing is stored, and the
    // window stays open saying so.
    void missingCorrection()
    {
        QFETCH(Backend, backend);
        EntryDriver driver(backend);
        driver.open();
        // ID 99 was never inserted, so it stands for a line deleted after the sales table listed
        // it.
        driver.window->openForCorrection({u"翡翠湾"_s, 99, LedgerTable::PendingLines});
        QCOMPARE(driver.confirmButton()->text(), u"修改入库"_s);
        QVERIFY(driver.box(u"编辑框_商品名称"_s)->text().isEmpty());
        driver.chooseSite(u"翡翠湾"_s);
        // A full, valid item is typed so that the press passes every check and fails only because
        // the line is missing.
        driver.enter(u"1"_s, u"钉"_s, u"盒"_s, u"1"_s, u"1"_s, u"1"_s);
        QCOMPARE(driver.balloons().last(), u"修改失败！！"_s);
        QCOMPARE(driver.pendingCount(), 0);
        QVERIFY(driver.window->isVisible());
        QVERIFY(driver.sound.played.isEmpty());
    }

    void recentCorrection_data() { addBackendRows(); }
    // Two items of one delivery, then the second corrected from the grid of the line just
    // entered: the delivery number comes back as saved, and the window closes once stored.
    void recentCorrection()
    {
        QFETCH(Backend, backend);
        EntryDriver driver(backend);
        driver.open();
        driver.chooseSite(u"翡翠湾"_s);
        // Both items share delivery 555, and the second one is stored as CD555 as well.
        driver.enter(u"555"_s, u"铁钉"_s, u"公斤"_s, u"2"_s, u"8"_s, u"10"_s);
        driver.enter(u"555"_s, u"扎丝"_s, u"公斤"_s, u"3"_s, u"7"_s, u"9"_s);
        const qint64 second = driver.lastPendingId();
        QCOMPARE(driver.storedLine(LedgerTable::PendingLines, second).filter(u"CD单号"_s),
                 QStringList{u"CD单号=CD555"_s});

        QTableView *view = driver.grid(u"高级表格2"_s)->view();
        clickRow(view, 0, true); // the grid's row 1: its header row is not a view row
        QCOMPARE(driver.confirmButton()->text(), u"修改入库"_s);
        QCOMPARE(driver.box(u"编辑框_CD单号"_s)->text(), u"CD555"_s);
        QCOMPARE(driver.box(u"编辑框_商品名称"_s)->text(), u"扎丝"_s);
        // The amount is recomputed from the loaded line: 3 × 7 = 21.00.
        QCOMPARE(driver.box(u"编辑框_采购金额"_s)->text(), u"21.00"_s);

        // Clearing empties the boxes but stays in correction mode, so the next confirm still
        // overwrites the second line.
        QTest::mouseClick(control<QPushButton>(driver.window.get(), u"按钮_清空"_s),
                          Qt::LeftButton);
        QCOMPARE(driver.confirmButton()->text(), u"修改入库"_s);
        QVERIFY(driver.box(u"编辑框_CD单号"_s)->text().isEmpty());

        // 5 × 7 = 35.00. The count stays at 2 because the line is overwritten, not added.
        driver.enter(u"556"_s, u"扎丝"_s, u"卷"_s, u"5"_s, u"7"_s, u"9"_s);
        QCOMPARE(driver.pendingCount(), 2);
        const QStringList stored = driver.storedLine(LedgerTable::PendingLines, second);
        QVERIFY2(stored.contains(u"CD单号=CD556"_s) && stored.contains(u"商品单位=卷"_s) &&
                     stored.contains(u"采购金额=35.00"_s),
                 qPrintable(stored.join(u", ")));
        QVERIFY(!driver.window->isVisible());
        // Two new lines and one correction that changed the purchase amount leave a counter of 3.
        QCOMPARE(driver.changeCounterInFile(), u"3"_s);
    }

    void search_data() { addBackendRows(); }
    // Typing a name fills the search grid after a pause, pending lines first; a row picked from
    // it becomes the template of the next line; "高级查找" then "筛选压缩" drops the rows whose
    // specification occurs in an earlier one.
    void search()
    {
        QFETCH(Backend, backend);
        EntryDriver driver(backend);
        // One approved and two pending lines share the name 镀锌钢管 with specifications N10, DN10 and
        // DN100, so one specification occurs inside another.
        driver.insertLine(LedgerTable::ApprovedLines,
                          {u"商品名称=镀锌钢管"_s, u"商品规格=N10"_s, u"商品单位=根"_s,
                           u"采购单价=48.5"_s, u"销售单价=60"_s, u"仓库名称=甲"_s});
        driver.insertLine(LedgerTable::PendingLines,
                          {u"商品名称=镀锌钢管"_s, u"商品规格=DN10"_s, u"商品单位=米"_s,
                           u"采购单价=6"_s, u"CD单号=CD1"_s, u"仓库名称=乙"_s});
        driver.insertLine(LedgerTable::PendingLines,
                          {u"商品名称=镀锌钢管"_s, u"商品规格=DN100"_s, u"仓库名称=丙"_s});
        driver.open();
        driver.chooseSite(u"翡翠湾"_s);
        // A delivery number and a site are set before the pick to show that the template leaves
        // them alone.
        driver.type(u"编辑框_CD单号"_s, u"42"_s);
        QTableView *found = driver.list(u"高级表格1"_s);
        // The trailing blank is typed as well. The search runs after a pause, so the row count is
        // awaited for up to 3000 ms.
        driver.type(u"编辑框_商品名称"_s, u"钢管 "_s);
        QTRY_COMPARE_WITH_TIMEOUT(found->model()->rowCount(), 3, 3000);
        // Pending lines come first. Each row starts with its running number and ends with its
        // site.
        QCOMPARE(driver.listRow(found, 0),
                 (QStringList{u"1"_s, u"镀锌钢管"_s, u"DN10"_s, u"米"_s, QString(), u"6"_s,
                              QString(), u"CD1"_s, u"乙"_s}));
        QCOMPARE(driver.listRow(found, 1).at(8), u"丙"_s);
        QCOMPARE(driver.listRow(found, 2).mid(0, 3),
                 (QStringList{u"3"_s, u"镀锌钢管"_s, u"N10"_s}));

        found->setFocus();
        // Picking the approved N10 row fills quantity 1, selected so that the next keystroke
        // replaces it. The amounts become 1 × 48.5 = 48.50 and 1 × 60 = 60.00.
        clickRow(found, 2, true);
        QCOMPARE(driver.box(u"编辑框_商品数量"_s)->text(), u"1"_s);
        QCOMPARE(driver.box(u"编辑框_商品数量"_s)->selectedText(), u"1"_s);
        QCOMPARE(driver.box(u"编辑框_采购金额"_s)->text(), u"48.50"_s);
        QCOMPARE(driver.box(u"编辑框_销售金额"_s)->text(), u"60.00"_s);
        QCOMPARE(driver.box(u"编辑框_CD单号"_s)->text(), u"42"_s);
        QCOMPARE(driver.site()->currentText(), u"翡翠湾"_s);

        auto *advanced = control<QPushButton>(driver.window.get(), u"按钮_二次筛选"_s);
        // The first press only relabels the button and keeps all three rows. The second press
        // compresses the list and turns the label back.
        QTest::mouseClick(advanced, Qt::LeftButton);
        QCOMPARE(advanced->text(), u"筛选压缩"_s);
        QTRY_COMPARE(found->model()->rowCount(), 3);
        QTest::mouseClick(advanced, Qt::LeftButton);
        QCOMPARE(advanced->text(), u"高级查找"_s);
        // DN100 stays after DN10 (it does not occur in it); N10 goes, as it occurs inside DN10.
        QTRY_COMPARE(found->model()->rowCount(), 2);
        QCOMPARE(driver.listRow(found, 1).mid(0, 3),
                 (QStringList{u"2"_s, u"镀锌钢管"_s, u"DN100"_s}));
    }

    void amountsFollowTheBoxes_data() { addBackendRows(); }
    void amountsFollowTheBoxes()
    {
        QFETCH(Backend, backend);
        EntryDriver driver(backend);
        driver.open();
        // Before anything is typed, the purchase amount box shows *.
        QCOMPARE(driver.box(u"编辑框_采购金额"_s)->text(), u"*"_s);
        driver.type(u"编辑框_商品数量"_s, u"3"_s);
        driver.type(u"编辑框_采购单价"_s, u"2.5"_s);
        QCOMPARE(driver.box(u"编辑框_采购金额"_s)->text(), u"7.50"_s);
        // There is no sale price yet, so the sale amount stays empty rather than showing 0.00.
        QCOMPARE(driver.box(u"编辑框_销售金额"_s)->text(), QString());
        driver.type(u"编辑框_商品数量"_s, QString());
        // Emptying the quantity empties the amount again.
        QCOMPARE(driver.box(u"编辑框_采购金额"_s)->text(), QString());
        // The operator is reminded that the "CD" is added for him.
        driver.prompter.clearPrompts();
        driver.box(u"编辑框_CD单号"_s)->setFocus();
        QCOMPARE(driver.balloons(), QStringList{u"无需输入【CD】字母"_s});
        QCOMPARE(driver.prompter.prompts().last().anchorName, u"编辑框_CD单号"_s);
    }

    void entryRequest_data() { addBackendRows(); }
    void entryRequest()
    {
        QFETCH(Backend, backend);
        EntryDriver driver(backend);
        driver.open();
        // openForSite selects the given site and keeps the window in new-entry mode.
        driver.window->openForSite(u"翡翠湾"_s);
        QCOMPARE(driver.site()->currentText(), u"翡翠湾"_s);
        QCOMPARE(driver.confirmButton()->text(), u"确认入库"_s);
        driver.window->close();
    }

    // The view reports double-clicks on cells only; one below the rows still asks for a row and
    // fills in nothing, also with a row current from before.
    void doubleClickBelowTheRowsAsksForARow()
    {
        EntryDriver driver(Backend::Sqlite);
        driver.open();
        QTableView *view = driver.list(u"高级表格1"_s);
        // The point is 5 px above the bottom of the viewport, below the rows, where the view
        // reports no cell.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                           QPoint(20, view->viewport()->height() - 5));
        QCOMPARE(driver.balloons(), QStringList{u"未选择浏览的项目添加，请重新双击选择！！"_s});
        QCOMPARE(driver.box(u"编辑框_商品名称"_s)->text(), QString());
    }

    void escapeKeepsAHalfTypedLine_data()
    {
        QTest::addColumn<QString>("goods"); // typed before Esc
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closed");
        // Only a goods name counts as half typed. With nothing typed, Esc closes without a
        // question.
        QTest::newRow("nothing typed: closes") << QString() << true << false << true;
        QTest::newRow("half typed, kept") << u"膨胀螺丝"_s << false << true << false;
        QTest::newRow("half typed, thrown away") << u"膨胀螺丝"_s << true << true << true;
    }
    void escapeKeepsAHalfTypedLine()
    {
        QFETCH(QString, goods);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, closed);
        EntryDriver driver(Backend::Sqlite);
        driver.open();
        driver.type(u"编辑框_CD单号"_s, u"240501"_s); // carried from line to line, not a line
        if (!goods.isEmpty())
            driver.type(u"编辑框_商品名称"_s, goods);
        driver.prompter.clearPrompts();
        // As the rows show, answering true lets the window close and answering false keeps it
        // open.
        driver.prompter.answerQuestion(answer);

        QTest::keyClick(driver.box(u"编辑框_商品名称"_s), Qt::Key_Escape);

        QCOMPARE(driver.prompter.texts(PromptKind::Question).size(), asked ? 1 : 0);
        QCOMPARE(driver.window->isVisible(), !closed);
        // The goods box keeps its text whether the window closed or not.
        QCOMPARE(driver.box(u"编辑框_商品名称"_s)->text(), goods);
    }

    // Tab walks the boxes in the order a line is typed, the confirm button after them; the
    // buttons beside the boxes and the lists come last.
    void tabFollowsTheOrderOfEntry()
    {
        EntryDriver driver(Backend::Sqlite);
        driver.open();
        driver.site()->setFocus();
        // Walks up from the focused widget to the first ancestor whose name is set and does not
        // start with qt_. Inner editors of the combo and date boxes thus report the control that
        // holds them.
        const auto focusedName = [] {
            for (QWidget *widget = QApplication::focusWidget(); widget;
                 widget = widget->parentWidget()) {
                if (!widget->objectName().isEmpty() && !widget->objectName().startsWith(u"qt_"))
                    return widget->objectName();
            }
            return QString();
        };
        // The date box's own sections (year, month, day) take a Tab each, as date boxes do.
        QStringList walked{focusedName()};
        // Up to 30 presses are allowed to collect 19 names. A name is added only when focus moves
        // to another control, so the date box's repeated stops count once.
        for (int i = 0; i < 30 && walked.size() < 19; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (focusedName() != walked.last())
                walked << focusedName();
        }
        QCOMPARE(walked,
                 (QStringList{u"组合框_仓库名称"_s, u"日期框1"_s, u"编辑框_CD单号"_s,
                              u"编辑框_商品名称"_s, u"编辑框_商品规格"_s, u"编辑框_商品单位"_s,
                              u"组合框_商品单位"_s, u"编辑框_商品数量"_s, u"编辑框_采购单价"_s,
                              u"编辑框_销售单价"_s, u"编辑框_采购金额"_s, u"编辑框_销售金额"_s,
                              u"编辑框_备注"_s, u"超级按钮_录单"_s, u"按钮_清空"_s, u"按钮_添加"_s,
                              u"按钮_二次筛选"_s, u"按钮_查找"_s, u"高级表格1"_s}));
        // Tab left the remark box without typing into it.
        QCOMPARE(control<QPlainTextEdit>(driver.window.get(), u"编辑框_备注"_s)->toPlainText(),
                 QString());
    }

    // The unit list never shows a unit the box does not hold.
    void unitListFollowsTheUnitBox()
    {
        EntryDriver driver(Backend::Sqlite);
        insertApprovedUnits(driver, {u"个"_s, u"盒"_s});
        driver.open();
        auto *list = control<QComboBox>(driver.window.get(), u"组合框_商品单位"_s);
        // Both approved units are listed, and none is current until the box holds one.
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->currentText(), QString());
        driver.type(u"编辑框_商品单位"_s, u"盒"_s);
        QCOMPARE(list->currentText(), u"盒"_s);
        driver.type(u"编辑框_商品单位"_s, u"箱"_s);
        // A unit the list lacks, 箱, clears the current text instead of leaving 盒.
        QCOMPARE(list->currentText(), QString());
    }

private:
    // A line carrying only a site and a unit is enough to put that unit into the list.
    static void insertApprovedUnits(EntryDriver &driver, const QStringList &units)
    {
        for (const QString &unit : units) {
            driver.insert(LedgerTable::ApprovedLines, {u"仓库名称"_s, u"商品单位"_s},
                          {u"翡翠湾"_s, unit});
        }
    }
};

QTEST_MAIN(PurchaseEntryWindowTest)
#include "tst_purchase_entry_window.moc"
