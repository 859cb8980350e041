/*
 * Exercises the approval preview window over a SQLite ledger of approved lines: its opening state,
 * the three templates with their columns, colours and totals, the filters, its layout when
 * embedded, the signing menu items, printing and export. PreviewDriver is the purchasing fixture
 * plus the window. Tests add lines with line() first, then call open() and chooseSite() and click
 * a template button. Before a template there are no columns, and without a site the list stays
 * empty. open and chooseSite wait for the window's background reads, and signing leaves a re-read
 * pending that tests wait out with QTRY_VERIFY.
 */
#include "background_reads.h"
#include "data/text_forms.h"
#include "preview/approval_preview_window.h"
#include "preview/preview_list_model.h"
#include "printing/form_templates.h"
#include "printing/report_document.h"
#include "printing/report_preview.h"
#include "printing/report_table.h"
#include "purchasing_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

namespace {

// Every line() goes to this table, the one the preview lists from.
const LedgerTable approved = LedgerTable::ApprovedLines;

// Object names of the three template choices, used by the template, signing and printing tests.
const QString profitButton = u"选择框_预览盈利模板"_s;
const QString purchaseButton = u"选择框_预览采购模板"_s;
const QString salesButton = u"选择框_预览销售模板"_s;

// The approval preview over a ledger of the test's own.
class PreviewDriver : public PurchasingFixture {
public:
    // Always SQLite, which signingWhileTheDatabaseIsBusy needs in order to take a write lock from
    // a second connection.
    PreviewDriver() : PurchasingFixture(Backend::Sqlite) {}

    // An approved line of 一号库 from "column=text" pairs over an unpaid consumable's defaults.
    qint64 line(const QStringList &more = {})
    {
        QStringList pairs = {u"仓库名称=一号库"_s, u"审批签名=已审批"_s, u"回款情况=未收款"_s,
                             u"变更资产=耗材资产"_s};
        // Each given pair replaces the default for its column, and the key keeps its '=' so a
        // prefix matches only that column. For example, {"回款情况=已收款"} drops the unpaid default and
        // appends the paid pair; a pair whose column has no default is simply appended.
        for (const QString &pair : more) {
            const QString column = pair.section(u'=', 0, 0) + u'=';
            pairs.removeIf([&](const QString &kept) { return kept.startsWith(column); });
            pairs << pair;
        }
        // Returns the new row's ID, which templates() later finds in the hidden ID column.
        return insertLine(approved, pairs);
    }

    void open()
    {
        // The window is built only here, so the lines added before open() are what it reads.
        window = std::make_unique<ApprovalPreviewWindow>(session, data, prompter, sound);
        window->resize(1300, 700);
        showWindow(window.get());
        // Waits for the window's background reads so the site box is filled before the test looks
        // at it.
        waitForBackgroundReads(window.get());
    }

    template <typename Control> Control *find(const QString &name)
    {
        return control<Control>(window.get(), name);
    }

    void chooseSite(const QString &site)
    {
        chooseEntry(find<QComboBox>(u"组合框_项目"_s), site);
        // Choosing a site refills the CD, goods and payment-out boxes, so this waits for those
        // reads too.
        waitForBackgroundReads(window.get());
    }

    void click(const QString &name)
    {
        QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton);
    }

    void trigger(const QString &menu, const QString &item)
    {
        // Matches the action by its exact text; a missing item fails the test from inside this
        // helper, which then returns at once.
        for (QAction *action : find<QMenu>(menu)->actions()) {
            if (action->text() == item) {
                action->trigger();
                return;
            }
        }
        QFAIL("no such menu item");
    }

    // A column of the list as shown, and as a row source gives it.
    QStringList column(int column)
    {
        QStringList texts;
        // Reads the window's own list through list().text rather than through the view's model.
        for (int row = 0; row < window->list().rowCount(); ++row)
            texts << window->list().text(row, column);
        return texts;
    }

    // Column 3 holds the goods name in all three templates.
    QStringList goods() { return column(3); }

    QString summary() { return find<QLineEdit>(u"编辑框_显示金额数据"_s)->text(); }

    QStringList headers()
    {
        QStringList captions;
        auto *view = find<QTableView>(u"超级列表框1"_s);
        for (int section = 0; section < view->model()->columnCount(); ++section)
            captions << view->model()->headerData(section, Qt::Horizontal).toString();
        return captions;
    }

    std::unique_ptr<ApprovalPreviewWindow> window;
};

// Converts the 1-based row and column used in the printing checks to ReportTable's 0-based text().
QString cell(const ReportTable &page, int row, int column)
{
    return page.text(row - 1, column - 1);
}

} // namespace

class ApprovalPreviewWindowTest : public QObject {
    Q_OBJECT

private slots:
    void opensWithoutTemplateOrColumns();
    void filterControlsLieApart_data();
    void filterControlsLieApart();
    void templates_data();
    void templates();
    void filters_data();
    void filters();
    void siteChoiceRefillsTheListsAndKeepsTheTexts();
    void longListShowsThePicture_data();
    void longListShowsThePicture();
    void assetTicks();
    void numbersAreShownWhole();
    void signing_data();
    void signing();
    void lineReversedMeanwhile();
    void failedSigningChangesNothing();
    void closingDuringThePause();
    void signingWhileTheDatabaseIsBusy();
    void nothingSold();
    void printing_data();
    void printing();
    void exportWritesEveryRow();
};

void ApprovalPreviewWindowTest::opensWithoutTemplateOrColumns()
{
    PreviewDriver driver;
    // The 二号库 line comes first so it leads the site box, which opens with no site chosen.
    driver.insertLine(approved, {u"仓库名称=二号库"_s, u"审批签名=已审批"_s});
    driver.line();
    driver.open();

    QCOMPARE(driver.window->chosenTemplate(), PreviewTemplate::None);
    QCOMPARE(driver.headers(), QStringList());
    // The date box opens on today's date in 年月日 form, with month and day unpadded.
    QCOMPARE(driver.find<QLineEdit>(u"编辑框_日期"_s)->text(),
             u"%1年%2月%3日"_s.arg(QDate::currentDate().year())
                 .arg(QDate::currentDate().month())
                 .arg(QDate::currentDate().day()));
    auto *sites = driver.find<QComboBox>(u"组合框_项目"_s);
    QCOMPARE(sites->count(), 2);
    QCOMPARE(sites->itemText(0), u"二号库"_s);
    QCOMPARE(sites->currentIndex(), -1);
    // These four buttons stay disabled until a template is chosen; afterwards batch payment is
    // enabled.
    for (const QString &button :
         {u"按钮_查找"_s, u"按钮_读取全部"_s, u"按钮_添加固定资产"_s, u"按钮_批量收款"_s})
        QVERIFY2(!driver.find<QPushButton>(button)->isEnabled(), qPrintable(button));

    // A template without a site: the columns, an empty list and the note beside the site box.
    driver.click(salesButton);
    // The sales template brings its 16 columns even without a site, and the site note is anchored
    // to the site box.
    QCOMPARE(driver.headers().size(), 16);
    QCOMPARE(driver.window->list().rowCount(), 0);
    QCOMPARE(driver.prompter.prompts().last().text, u"温馨提示：请选择仓库名称哦！...."_s);
    QCOMPARE(driver.prompter.prompts().last().anchorName, u"组合框_项目"_s);
    QVERIFY(driver.find<QPushButton>(u"按钮_批量收款"_s)->isEnabled());
}

void ApprovalPreviewWindowTest::filterControlsLieApart_data()
{
    QTest::addColumn<int>("width");
    // Embedded in the main window on a screen 1024 pixels wide, and on wider ones.
    QTest::newRow("1024 screen") << 1020;
    QTest::newRow("1366 screen") << 1362;
    QTest::newRow("1920 screen") << 1916;
}

// The window embedded at the main window's width (where no minimum size of its own holds it):
// every control of the top group lies whole inside it, none over another, every label beside
// its box and not over the box before it.
void ApprovalPreviewWindowTest::filterControlsLieApart()
{
    QFETCH(int, width);
    PreviewDriver driver;
    QWidget host;
    // The program's font, which is larger than the test platform's own.
    host.setFont(QFont(u"Noto Sans CJK SC"_s, 10));
    host.resize(width, 700);
    ApprovalPreviewWindow window(driver.session, driver.data, driver.prompter, driver.sound, &host);
    window.setGeometry(0, 0, width, 700);
    showWindow(&host);
    // The window takes exactly the host's width, so nothing of its own holds it wider.
    QCOMPARE(window.width(), width);
    auto *group = control<QGroupBox>(&window, u"外形框6"_s);
    QVERIFY(group->width() <= width);
    QList<QWidget *> controls;
    // Only visible direct children count, since the check is about what the user sees in the
    // group.
    for (QWidget *child : group->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible())
            controls << child;
    }
    // More than twenty, so the overlap check cannot pass on an empty or mostly hidden group.
    QVERIFY(controls.size() > 20);
    // Unnamed labels are reported by their text, so a failure names a recognisable control.
    const auto name = [](const QWidget *widget) {
        const auto *label = qobject_cast<const QLabel *>(widget);
        return widget->objectName().isEmpty() && label ? label->text() : widget->objectName();
    };
    // Each pair is compared once, as b starts after a; geometries are in the group's coordinates,
    // like contentsRect().
    for (qsizetype a = 0; a < controls.size(); ++a) {
        const QRect one = controls.at(a)->geometry();
        QVERIFY2(group->contentsRect().contains(one),
                 qPrintable(name(controls.at(a)) + u" lies outside its group"_s));
        for (qsizetype b = a + 1; b < controls.size(); ++b) {
            QVERIFY2(!one.intersects(controls.at(b)->geometry()),
                     qPrintable(name(controls.at(a)) + u" lies over "_s + name(controls.at(b))));
        }
    }
}

void ApprovalPreviewWindowTest::templates_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<int>("idColumn");
    QTest::addColumn<QString>("paidText");
    QTest::addColumn<QString>("summary");
    // Totals over the three lines: purchase 10 + 1 = 11, sales 20 + 2 = 22, profit 22 − 11 = 11
    // and margin 11 ÷ 22 = 50%; the third line has no amounts.
    QTest::newRow("profit") << profitButton
                            << QStringList{u"序号"_s,     u"出库日期"_s, u"仓库单位"_s,
                                           u"商品名称"_s, u"规格"_s,     u"单位"_s,
                                           u"数量"_s,     u"采购单价"_s, u"销售单价"_s,
                                           u"采购金额"_s, u"销售金额"_s, u"CD单号"_s,
                                           u"..."_s,      u"备注"_s,     u"回款日期"_s,
                                           u"审批"_s,     u"是否回款"_s, u"分类资产"_s}
                            << 12 << u"已收款"_s
                            << u"采购金额：11.00元    销售金额：22.00元    盈利金额：11.00元    "
                               "利润率：50.00%"_s;
    // The purchase layout shows the same stored paid state as 已回款 rather than 已收款.
    QTest::newRow("purchase") << purchaseButton
                              << QStringList{u"序号"_s,     u"入库日期"_s, u"仓库单位"_s,
                                             u"商品名称"_s, u"规格"_s,     u"单位"_s,
                                             u"数量"_s,     u"采购单价"_s, u"采购金额"_s,
                                             u"CD单号"_s,   u"..."_s,      u"备注"_s,
                                             u"审批"_s,     u"是否回款"_s, u"分类资产"_s}
                              << 10 << u"已回款"_s << u"采购金额11.00元"_s;
    QTest::newRow("sales") << salesButton
                           << QStringList{u"序号"_s,     u"出库日期"_s, u"仓库单位"_s,
                                          u"商品名称"_s, u"规格"_s,     u"单位"_s,
                                          u"数量"_s,     u"销售单价"_s, u"销售金额"_s,
                                          u"CD单号"_s,   u"..."_s,      u"备注"_s,
                                          u"回款日期"_s, u"审批"_s,     u"是否回款"_s,
                                          u"分类资产"_s}
                           << 10 << u"已收款"_s << u"销售金额：22.00元"_s;
}

// Each template's columns, its ID column (hidden), the cells of the payment and asset states
// with their colours, and its totals.
void ApprovalPreviewWindowTest::templates()
{
    QFETCH(QString, button);
    QFETCH(QStringList, captions);
    QFETCH(int, idColumn);
    QFETCH(QString, paidText);
    QFETCH(QString, summary);
    PreviewDriver driver;
    // Paid, fixed, with a payment-out number and two different dates, so the date column shows
    // which date a template uses.
    const qint64 paidFixed =
        driver.line({u"商品名称=甲"_s, u"回款情况=已收款"_s, u"变更资产=固定资产"_s,
                     u"采购金额=10"_s, u"销售金额=20"_s, u"出款编号=RMB00001"_s,
                     u"出库日期=2024-05-06 00:00:00"_s, u"入库日期=2024-05-01 00:00:00"_s});
    const qint64 unpaidConsumable =
        driver.line({u"商品名称=乙"_s, u"采购金额=1"_s, u"销售金额=2"_s});
    // An unknown payment text and an empty asset, so both cells stay blank and uncoloured.
    const qint64 neither = driver.line({u"商品名称=丙"_s, u"回款情况=别的"_s, u"变更资产="_s});
    driver.open();
    driver.chooseSite(u"一号库"_s);
    driver.click(button);

    QCOMPARE(driver.headers(), captions);
    auto *view = driver.find<QTableView>(u"超级列表框1"_s);
    // Hidden in the view, the ID column still holds each line's row ID in insertion order.
    QVERIFY(view->isColumnHidden(idColumn));
    QCOMPARE(driver.column(idColumn),
             (QStringList{QString::number(paidFixed), QString::number(unpaidConsumable),
                          QString::number(neither)}));
    // Column 0 is the running number from 1.
    QCOMPARE(driver.column(0), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    // The 备注 column carries the line's 出款编号.
    QCOMPARE(driver.column(captions.indexOf(u"备注"_s)).first(), u"RMB00001"_s);
    const int dateColumn = 1;
    // Purchase dates come from 入库日期 and the other two templates' from 出库日期.
    QVERIFY2(driver.column(dateColumn)
                 .first()
                 .contains(button == purchaseButton ? u"5月1日"_s : u"5月6日"_s),
             qPrintable(driver.column(dateColumn).first()));
    const int paid = captions.indexOf(u"是否回款"_s);
    const int asset = captions.indexOf(u"分类资产"_s);
    QCOMPARE(driver.column(paid), (QStringList{paidText, u"未收款"_s, QString()}));
    QCOMPARE(driver.column(asset), (QStringList{u"固定资产"_s, u"耗材资产"_s, QString()}));
    const auto colour = [&](int row, int column) {
        return view->model()->index(row, column).data(Qt::ForegroundRole);
    };
    // Paid and fixed cells are red and unpaid and consumable cells blue; blank states and the
    // goods column have no foreground role.
    QCOMPARE(colour(0, paid).value<QColor>(), QColor(255, 0, 0));
    QCOMPARE(colour(1, paid).value<QColor>(), QColor(0, 0, 255));
    QVERIFY(!colour(2, paid).isValid());
    QCOMPARE(colour(0, asset).value<QColor>(), QColor(255, 0, 0));
    QCOMPARE(colour(1, asset).value<QColor>(), QColor(0, 0, 255));
    QVERIFY(!colour(2, asset).isValid());
    QVERIFY(!colour(0, 3).isValid());
    QCOMPARE(driver.summary(), summary);
}

void ApprovalPreviewWindowTest::filters_data()
{
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QString>("goods");
    QTest::addColumn<QString>("cd");
    QTest::addColumn<QString>("asset");
    QTest::addColumn<bool>("readAll");
    QTest::addColumn<QStringList>("listed");
    const QStringList all = {u"螺丝钉"_s, u"垫片"_s, u"螺丝帽"_s};
    // The payment-out number must equal the remark, so RMB matches nothing, while goods match by
    // containing. The CD number must equal its box, and an asset tick keeps only its kind; all of
    // them together leave only 螺丝帽.
    QTest::newRow("none") << u""_s << u""_s << u""_s << u""_s << false << all;
    QTest::newRow("payment-out number equals")
        << u"RMB2"_s << u""_s << u""_s << u""_s << false << QStringList{u"垫片"_s, u"螺丝帽"_s};
    QTest::newRow("payment-out number, no part of it")
        << u"RMB"_s << u""_s << u""_s << u""_s << false << QStringList();
    QTest::newRow("goods contain")
        << u""_s << u"螺丝"_s << u""_s << u""_s << false << QStringList{u"螺丝钉"_s, u"螺丝帽"_s};
    QTest::newRow("CD number equals")
        << u""_s << u""_s << u"CD1"_s << u""_s << false << QStringList{u"螺丝钉"_s, u"螺丝帽"_s};
    QTest::newRow("fixed assets") << u""_s << u""_s << u""_s << u"选择框_固定资产"_s << false
                                  << QStringList{u"螺丝钉"_s};
    QTest::newRow("consumables") << u""_s << u""_s << u""_s << u"选择框_耗材资产"_s << false
                                 << QStringList{u"垫片"_s, u"螺丝帽"_s};
    QTest::newRow("all together") << u"RMB2"_s << u"螺丝"_s << u"CD1"_s << u"选择框_耗材资产"_s
                                  << false << QStringList{u"螺丝帽"_s};
    QTest::newRow("读取全部 ignores every filter")
        << u"RMB2"_s << u"螺丝"_s << u"CD1"_s << u"选择框_耗材资产"_s << true << all;
}

void ApprovalPreviewWindowTest::filters()
{
    QFETCH(QString, remark);
    QFETCH(QString, goods);
    QFETCH(QString, cd);
    QFETCH(QString, asset);
    QFETCH(bool, readAll);
    QFETCH(QStringList, listed);
    PreviewDriver driver;
    // 垫片 and 螺丝帽 share RMB2, and 螺丝钉 and 螺丝帽 share CD1, so each filter splits the three listed
    // lines differently.
    driver.line(
        {u"商品名称=螺丝钉"_s, u"出款编号=RMB1"_s, u"CD单号=CD1"_s, u"变更资产=固定资产"_s});
    driver.line({u"商品名称=垫片"_s, u"出款编号=RMB2"_s, u"CD单号=CD2"_s});
    // Never listed: a line of the approved table that is not approved, another site's line.
    driver.line({u"商品名称=螺丝未审批"_s, u"审批签名=未审批"_s});
    driver.line({u"商品名称=螺丝别处"_s, u"仓库名称=二号库"_s});
    driver.line({u"商品名称=螺丝帽"_s, u"出款编号=RMB2"_s, u"CD单号=CD1"_s});
    driver.open();
    driver.chooseSite(u"一号库"_s);
    // Filters are entered after the template is chosen and applied only by the search or read-all
    // button.
    driver.click(purchaseButton);
    typeText(driver.find<QLineEdit>(u"编辑框_审批预览表"_s), remark);
    typeText(driver.find<QLineEdit>(u"编辑框2"_s), goods);
    typeText(driver.find<QLineEdit>(u"编辑框3"_s), cd);
    // At most one asset tick per row, set directly without a click.
    if (!asset.isEmpty())
        driver.find<QCheckBox>(asset)->setChecked(true);

    driver.click(readAll ? u"按钮_读取全部"_s : u"按钮_查找"_s);

    QCOMPARE(driver.goods(), listed);
    // The totals are the listed lines' alone.
    QCOMPARE(driver.summary(), u"采购金额0.00元"_s);
}

void ApprovalPreviewWindowTest::siteChoiceRefillsTheListsAndKeepsTheTexts()
{
    PreviewDriver driver;
    // One line for 一号库 and two for 二号库, only one of which has a payment-out number.
    driver.line({u"商品名称=螺丝"_s, u"出款编号=RMB1"_s, u"CD单号=CD1"_s});
    driver.line({u"仓库名称=二号库"_s, u"商品名称=垫片"_s, u"出款编号=RMB2"_s, u"CD单号=CD2"_s});
    driver.line({u"仓库名称=二号库"_s, u"商品名称=扳手"_s, u"CD单号=CD3"_s});
    driver.open();
    driver.chooseSite(u"一号库"_s);
    // The CD box holds the chosen site's numbers.
    QCOMPARE(driver.find<QComboBox>(u"组合框_cd单号"_s)->itemText(0), u"CD1"_s);
    driver.click(salesButton);
    // Chosen from the list, the CD number only goes into its box.
    auto *numbers = driver.find<QComboBox>(u"组合框_cd单号"_s);
    // textActivated is the signal a dropdown choice sends. The number only fills the CD edit box
    // without searching, so the list still shows 螺丝.
    emit numbers->textActivated(u"CD1"_s);
    QCOMPARE(driver.find<QLineEdit>(u"编辑框3"_s)->text(), u"CD1"_s);
    QCOMPARE(driver.goods(), QStringList{u"螺丝"_s});
    typeText(driver.find<QLineEdit>(u"编辑框2"_s), u"丝"_s);

    driver.chooseSite(u"二号库"_s);

    auto *names = driver.find<QComboBox>(u"组合框_材料名称"_s);
    // Refilled for 二号库: two goods names with 垫片 first, and one payment-out number, since 扳手 has
    // none.
    QCOMPARE(names->count(), 2);
    QCOMPARE(names->itemText(0), u"垫片"_s);
    QCOMPARE(driver.find<QComboBox>(u"组合框_出库备注"_s)->count(), 1);
    // The typed CD number and goods text survive the site change, and the list is read again with
    // them.
    QCOMPARE(driver.find<QLineEdit>(u"编辑框3"_s)->text(), u"CD1"_s);
    QCOMPARE(driver.find<QLineEdit>(u"编辑框2"_s)->text(), u"丝"_s);
    // The previous site's CD number matches nothing here.
    QCOMPARE(driver.goods(), QStringList());

    // A payment-out number chosen from its list runs the query at once.
    typeText(driver.find<QLineEdit>(u"编辑框3"_s), QString());
    typeText(driver.find<QLineEdit>(u"编辑框2"_s), QString());
    // Unlike a CD number, a payment-out number choice fills the remark box and searches at once,
    // listing 垫片.
    emit driver.find<QComboBox>(u"组合框_出库备注"_s)->textActivated(u"RMB2"_s);
    QCOMPARE(driver.find<QLineEdit>(u"编辑框_审批预览表"_s)->text(), u"RMB2"_s);
    QCOMPARE(driver.goods(), QStringList{u"垫片"_s});
}

void ApprovalPreviewWindowTest::longListShowsThePicture_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("shown");
    // Up to 60 rows show no picture, while one row more shows it once; the list stays visible in
    // both cases.
    QTest::newRow("60") << 60 << 0;
    QTest::newRow("61") << 61 << 1;
}

void ApprovalPreviewWindowTest::longListShowsThePicture()
{
    QFETCH(int, lines);
    QFETCH(int, shown);
    PreviewDriver driver;
    {
        // One commit around all the inserts.
        Transaction transaction(driver.data.shared);
        for (int i = 0; i < lines; ++i)
            driver.line({u"商品名称=货%1"_s.arg(i)});
        QVERIFY(transaction.commit());
    }
    driver.open();
    driver.chooseSite(u"一号库"_s);
    driver.click(profitButton);
    QCOMPARE(driver.window->list().rowCount(), lines);
    QCOMPARE(driver.window->pictureShown(), shown);
    QVERIFY(driver.find<QTableView>(u"超级列表框1"_s)->isVisible());
}

// Five-digit running numbers are shown whole in every template.
void ApprovalPreviewWindowTest::numbersAreShownWhole()
{
    PreviewDriver driver;
    {
        Transaction transaction(driver.data.shared);
        // 10000 rows, so the last running number has five digits.
        for (int i = 0; i < 10000; ++i)
            driver.line({u"商品名称=货"_s});
        QVERIFY(transaction.commit());
    }
    driver.open();
    driver.chooseSite(u"一号库"_s);
    auto *view = driver.find<QTableView>(u"超级列表框1"_s);
    for (const QString &button : {profitButton, purchaseButton, salesButton}) {
        driver.click(button);
        // Row 9999 is the last and is numbered 10000.
        QCOMPARE(driver.window->list().text(9999, 0), u"10000"_s);
        // The list opens on its last lines; what their cells ask for, as the view's own
        // delegate measures them.
        const int wanted = static_cast<QAbstractItemView *>(view)->sizeHintForColumn(0);
        QVERIFY2(view->columnWidth(0) >= wanted,
                 qPrintable(u"%1 < %2"_s.arg(view->columnWidth(0)).arg(wanted)));
    }
}

void ApprovalPreviewWindowTest::assetTicks()
{
    PreviewDriver driver;
    driver.line({u"商品名称=甲"_s, u"变更资产=固定资产"_s});
    driver.line({u"商品名称=乙"_s});
    driver.line({u"商品名称=丙"_s, u"变更资产=固定资产"_s});
    driver.open();
    auto *fixed = driver.find<QCheckBox>(u"选择框_固定资产"_s);
    auto *consumable = driver.find<QCheckBox>(u"选择框_耗材资产"_s);
    auto *hint = driver.find<QLabel>(u"透明标签_提示"_s);

    // Before a template: a note, and the tick stays as set.
    driver.click(u"选择框_固定资产"_s);
    QCOMPARE(driver.prompter.prompts().last().text,
             u"温馨提示：请选择下面模板在重新勾选我哦！...."_s);
    QVERIFY(fixed->isChecked());
    // Clicking again clears the tick left from before a template was chosen.
    driver.click(u"选择框_固定资产"_s);
    driver.click(purchaseButton);
    // Without a site: the note beside the site box.
    driver.click(u"选择框_耗材资产"_s);
    // With a template but no site, ticking raises only the site note and leaves the hint label
    // empty.
    QCOMPARE(driver.prompter.prompts().last().anchorName, u"组合框_项目"_s);
    QCOMPARE(hint->text(), QString());
    driver.click(u"选择框_耗材资产"_s);

    driver.chooseSite(u"一号库"_s);
    driver.click(u"选择框_耗材资产"_s);
    // With a site chosen, consumables lists only 乙 and the hint names the filter.
    QCOMPARE(driver.goods(), QStringList{u"乙"_s});
    QCOMPARE(hint->text(), u"非固定资产"_s);
    // The two ticks exclude each other: ticking fixed clears consumable, lists 甲 and 丙 and turns
    // the hint red.
    driver.click(u"选择框_固定资产"_s);
    QVERIFY(!consumable->isChecked());
    QCOMPARE(driver.goods(), (QStringList{u"甲"_s, u"丙"_s}));
    QCOMPARE(hint->text(), u"固定资产"_s);
    QVERIFY(hint->styleSheet().contains(u"255, 0, 0"_s));

    // Consumables signed under the fixed-asset filter: the list read again is empty.
    driver.prompter.answerQuestion(true);
    driver.trigger(u"设置"_s, u"变更耗材资产"_s);
    // The re-read runs after a pause, so the test waits until none is pending.
    QTRY_VERIFY(!driver.window->rerunPending());
    QCOMPARE(driver.window->list().rowCount(), 0);
    // Both listed fixed lines became consumables and 乙 already was one, so all three rows read
    // 耗材资产.
    QCOMPARE(driver.rows(approved, {u"变更资产"_s}),
             (QStringList{u"耗材资产"_s, u"耗材资产"_s, u"耗材资产"_s}));

    driver.click(u"选择框_固定资产"_s);
    // Clicking fixed again clears it, which means no asset filter, an empty hint and every line
    // listed.
    QCOMPARE(hint->text(), QString());
    QCOMPARE(driver.goods(), (QStringList{u"甲"_s, u"乙"_s, u"丙"_s}));
}

void ApprovalPreviewWindowTest::signing_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("done");
    QTest::addColumn<QString>("shown");
    // shown is the cell text after signing; for the paid row the purchase layout shows 已回款 for a
    // stored 已收款.
    QTest::newRow("fixed asset") << u"设置"_s << u"变更固定资产"_s << u"变更固定资产"_s
                                 << u"变更资产"_s << u"固定资产"_s
                                 << u"温馨提示：变更固定资产成功...."_s << u"固定资产"_s;
    QTest::newRow("consumable") << u"设置"_s << u"变更耗材资产"_s << u"变更耗材资产"_s
                                << u"变更资产"_s << u"耗材资产"_s
                                << u"温馨提示：变更耗材资产成功...."_s << u"耗材资产"_s;
    QTest::newRow("paid") << u"签单回款"_s << u"签字已回款"_s << u"已收款[红色]"_s << u"回款情况"_s
                          << u"已收款"_s << u"温馨提示：资金签字‘已收款’成功...."_s << u"已回款"_s;
    QTest::newRow("unpaid") << u"签单回款"_s << u"签字未回款"_s << u"未收款[蓝色]"_s
                            << u"回款情况"_s << u"未收款"_s
                            << u"温馨提示：资金签字‘未收款’成功...."_s << u"未收款"_s;
}

// Every listed line is signed, whatever is selected; the unlisted keep their values; Cancel
// changes nothing; the list is read again after the pause.
void ApprovalPreviewWindowTest::signing()
{
    QFETCH(QString, menu);
    QFETCH(QString, item);
    QFETCH(QString, question);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QString, done);
    QFETCH(QString, shown);
    PreviewDriver driver;
    // Each line starts on the opposite of the value being signed, so every changed row is visible;
    // for example, signing 固定资产 starts from 耗材资产.
    const QString start = column == u"变更资产"_s
                              ? (value == u"固定资产"_s ? u"耗材资产"_s : u"固定资产"_s)
                              : (value == u"已收款"_s ? u"未收款"_s : u"已收款"_s);
    driver.line({u"商品名称=螺丝"_s, column + u'=' + start});
    driver.line({u"商品名称=垫片"_s, column + u'=' + start});
    driver.line({u"商品名称=螺母"_s, column + u'=' + start});
    driver.open();
    driver.chooseSite(u"一号库"_s);
    driver.click(purchaseButton);
    // The goods filter 螺 lists 螺丝 and 螺母 and leaves out 垫片.
    typeText(driver.find<QLineEdit>(u"编辑框2"_s), u"螺"_s);
    driver.click(u"按钮_查找"_s);
    QCOMPARE(driver.goods().size(), 2);

    // Cancel first: the question states the count of listed lines, nothing is written and no
    // re-read is scheduled.
    driver.prompter.answerQuestion(false);
    driver.trigger(menu, item);
    QCOMPARE(driver.prompter.prompts().last().text,
             question + u"\n\n将变更列表中的全部 2 条记录。"_s);
    QCOMPARE(driver.prompter.prompts().last().caption, u"温馨提示！"_s);
    QVERIFY(!driver.window->rerunPending());
    QCOMPARE(driver.rows(approved, {column}), QStringList(3, start));

    // On OK only the two listed lines change. The note is anchored to 图形按钮_标签, the confirmation
    // sound plays, and a re-read stays pending until the pause passes.
    driver.prompter.answerQuestion(true);
    driver.trigger(menu, item);
    QCOMPARE(driver.rows(approved, {u"商品名称"_s, column}),
             (QStringList{u"螺丝|"_s + value, u"垫片|"_s + start, u"螺母|"_s + value}));
    QCOMPARE(driver.prompter.prompts().last().text, done);
    QCOMPARE(driver.prompter.prompts().last().anchorName, u"图形按钮_标签"_s);
    QCOMPARE(driver.sound.played, QList<SoundCue>{SoundCue::Confirmation});
    QVERIFY(driver.window->rerunPending());
    QTRY_VERIFY(!driver.window->rerunPending());
    // In the purchase layout the asset cell is column 14 and the payment cell column 13.
    const int shownColumn = column == u"变更资产"_s ? 14 : 13;
    QCOMPARE(driver.column(shownColumn), QStringList(2, shown));
}

void ApprovalPreviewWindowTest::lineReversedMeanwhile()
{
    PreviewDriver driver;
    driver.line({u"商品名称=甲"_s});
    const qint64 reversed = driver.line({u"商品名称=乙"_s});
    driver.line({u"商品名称=丙"_s});
    driver.open();
    driver.chooseSite(u"一号库"_s);
    driver.click(salesButton);
    // Another workstation reverses a listed line: it leaves the approved table.
    QVERIFY(driver.data.shared.execute(u"DELETE FROM \"采购出入库的副本\" WHERE \"ID\" = ?"_s,
                                       {reversed}));

    driver.prompter.answerQuestion(true);
    driver.trigger(u"签单回款"_s, u"签字已回款"_s);

    // The two remaining lines are signed. The note reports both the changed count and the line
    // that is gone, and the re-read drops that line from the list.
    QCOMPARE(driver.rows(approved, {u"商品名称"_s, u"回款情况"_s}),
             (QStringList{u"甲|已收款"_s, u"丙|已收款"_s}));
    const QString note = driver.prompter.prompts().last().text;
    QVERIFY2(note.startsWith(u"温馨提示：资金签字‘已收款’成功...."_s), qPrintable(note));
    QVERIFY2(note.contains(u"已变更 2 条；1 条已不在已审批记录中"_s), qPrintable(note));
    QTRY_VERIFY(!driver.window->rerunPending());
    QCOMPARE(driver.goods(), (QStringList{u"甲"_s, u"丙"_s}));
}

void ApprovalPreviewWindowTest::failedSigningChangesNothing()
{
    PreviewDriver driver;
    driver.line({u"商品名称=甲"_s});
    driver.line({u"商品名称=乙"_s});
    driver.open();
    driver.chooseSite(u"一号库"_s);
    driver.click(profitButton);
    // Every UPDATE of the approved table is refused from here on.
    driver.refuse(u"UPDATE"_s, approved);

    driver.prompter.answerQuestion(true);
    driver.trigger(u"设置"_s, u"变更固定资产"_s);

    // A refused write shows a Message with the write-failed prefix and the reason. Both lines keep
    // their consumable state, no sound plays and no re-read is scheduled.
    const Prompt &error = driver.prompter.prompts().last();
    QCOMPARE(error.kind, PromptKind::Message);
    QVERIFY2(error.text.startsWith(u"写入数据失败，原因为：refused by the test"_s),
             qPrintable(error.text));
    QCOMPARE(error.caption, u"错误"_s);
    QCOMPARE(driver.rows(approved, {u"变更资产"_s}), QStringList(2, u"耗材资产"_s));
    QVERIFY(driver.sound.played.isEmpty());
    QVERIFY(!driver.window->rerunPending());
}

// Another program holds the database locked: the window says so at once and changes nothing,
// instead of standing still for the connection's wait of seconds.
void ApprovalPreviewWindowTest::signingWhileTheDatabaseIsBusy()
{
    PreviewDriver driver;
    driver.line({u"商品名称=甲"_s});
    driver.line({u"商品名称=乙"_s});
    driver.open();
    driver.chooseSite(u"一号库"_s);
    driver.click(profitButton);
    // A second connection on the same configuration; BEGIN IMMEDIATE takes SQLite's write lock and
    // holds it until the rollback.
    Database other;
    QVERIFY2(other.open(driver.data.shared.config()), qPrintable(other.lastError()));
    QVERIFY2(other.execute(u"BEGIN IMMEDIATE"_s), qPrintable(other.lastError()));

    driver.prompter.answerQuestion(true);
    driver.trigger(u"签单回款"_s, u"签字已回款"_s);

    const Prompt &said = driver.prompter.prompts().last();
    QCOMPARE(said.kind, PromptKind::Message);
    // The whole text must equal signingBusyText(), and neither a sound nor a re-read follows.
    QCOMPARE(said.text, signingBusyText());
    QVERIFY(driver.sound.played.isEmpty());
    QVERIFY(!driver.window->rerunPending());
    // The rows are checked only after the lock is released: both are still unpaid.
    QVERIFY(other.execute(u"ROLLBACK"_s));
    QCOMPARE(driver.rows(approved, {u"回款情况"_s}), QStringList(2, u"未收款"_s));
}

// The pause before the list is read again belongs to the window: closed during it, nothing
// runs afterwards on a window that is gone.
void ApprovalPreviewWindowTest::closingDuringThePause()
{
    PreviewDriver driver;
    driver.line({u"商品名称=甲"_s});
    driver.open();
    driver.chooseSite(u"一号库"_s);
    driver.click(profitButton);
    driver.prompter.answerQuestion(true);
    driver.trigger(u"签单回款"_s, u"签字已回款"_s);
    QVERIFY(driver.window->rerunPending());

    // Destroys the window while its re-read is pending; waiting the pause plus 200 ms gives any
    // leftover timer the chance to fire.
    driver.window.reset();
    QTest::qWait(ApprovalPreviewWindow::rerunPause + 200);
    // The signing itself was written before the pause and stays.
    QCOMPARE(driver.rows(approved, {u"回款情况"_s}), QStringList{u"已收款"_s});
}

void ApprovalPreviewWindowTest::nothingSold()
{
    PreviewDriver driver;
    driver.line({u"商品名称=甲"_s, u"采购金额=5"_s});
    // The non-numeric purchase amount adds nothing, so purchases total 5. With sales at 0 the
    // profit is −5, and the margin shows a dash instead of a division by zero.
    driver.line({u"商品名称=乙"_s, u"采购金额=abc"_s, u"销售金额=0"_s});
    driver.open();
    driver.chooseSite(u"一号库"_s);
    driver.click(profitButton);
    QCOMPARE(driver.summary(),
             u"采购金额：5.00元    销售金额：0.00元    盈利金额：-5.00元    利润率：—"_s);
}

void ApprovalPreviewWindowTest::printing_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("pages");
    // pages is the preview's expected page count; −1 means the item is refused with a message and
    // no preview is made.
    QTest::newRow("delivery note, profit layout") << profitButton << u"打印销售明细"_s << 47 << 3;
    QTest::newRow("delivery note, sales layout") << salesButton << u"打印销售明细"_s << 24 << 2;
    QTest::newRow("profit statement") << profitButton << u"打印盈利销售明细"_s << 85 << 3;
    QTest::newRow("invoice detail") << purchaseButton << u"打印发票明细"_s << 38 << 2;
    // Only the profit layout has a profit statement: a warning, nothing printed.
    QTest::newRow("profit statement, sales layout")
        << salesButton << u"打印盈利销售明细"_s << 5 << -1;
}

// The print menu reaches each printout with every listed row and the date the user typed.
void ApprovalPreviewWindowTest::printing()
{
    QFETCH(QString, button);
    QFETCH(QString, item);
    QFETCH(int, lines);
    QFETCH(int, pages);
    PreviewDriver driver;
    QStringList installed;
    QString error;
    // The form templates are installed into the session's run directory before anything is
    // printed.
    QVERIFY2(installFormTemplates(driver.session.runDirectory, &installed, &error),
             qPrintable(error));
    // Tax settings for the invoice detail: a factor of 1.03 and a rate of 3%.
    driver.session.printTexts.taxFactor = 1.03;
    driver.session.printTexts.taxRate = 0.03;
    driver.session.printTexts.taxRateText = u"3%"_s;
    {
        Transaction transaction(driver.data.shared);
        for (int i = 0; i < lines; ++i) {
            // Each line buys at 1 and sells for 2, at a unit sale price of 1.03.
            driver.line({u"商品名称=货%1"_s.arg(i), u"采购单价=1"_s, u"采购金额=1"_s,
                         u"销售单价=1.03"_s, u"销售金额=2"_s});
        }
        QVERIFY(transaction.commit());
    }
    driver.open();
    driver.chooseSite(u"一号库"_s);
    driver.click(button);
    // The input answer is scripted before the double-click that asks for a date, and the box then
    // holds exactly what was answered.
    driver.prompter.answerInput(u"2099年1月2日"_s);
    QTest::mouseDClick(driver.find<QLineEdit>(u"编辑框_日期"_s), Qt::LeftButton);
    QCOMPARE(driver.find<QLineEdit>(u"编辑框_日期"_s)->text(), u"2099年1月2日"_s);
    driver.prompter.answerInput(u"08812345"_s); // the invoice number, when asked

    driver.trigger(u"打印菜单"_s, item);

    // The preview is looked up among the window's children, and a refused item leaves none.
    auto *preview = driver.window->findChild<ReportPreview *>();
    if (pages < 0) {
        QVERIFY(!preview);
        QCOMPARE(driver.prompter.texts(PromptKind::Message),
                 QStringList{u"打印销售明细只能选择第一项盈利模板！！"_s});
        return;
    }
    QVERIFY(preview);
    QCOMPARE(preview->pageCount(), pages);
    const ReportDocument &document = preview->document();
    // The date and totals are checked on the last page; the profit statement's sales total at row
    // 50, column 10 is twoDecimalText of 2 × lines.
    const ReportTable last = document.page(pages - 1);
    if (item == u"打印盈利销售明细"_s) {
        QCOMPARE(cell(last, 2, 10), u"2099年1月2日"_s);
        QCOMPARE(cell(last, 50, 10), twoDecimalText(2.0 * lines));
    } else if (item == u"打印发票明细"_s) {
        QCOMPARE(cell(last, 51, 8), u"2099年1月2日"_s);
        // The running sum of the tax over every row: 1 ÷ 1.03 × 0.03 a line.
        QCOMPARE(cell(last, 48, 10),
                 twoDecimalText(lines * twoDecimalText(1 / 1.03 * 0.03).toDouble()));
    }
    // The preview is a child of the window; deleting it here removes it before the window goes.
    delete preview;
}

// A list longer than the screen exports every row, the sheet named after the site.
void ApprovalPreviewWindowTest::exportWritesEveryRow()
{
    PreviewDriver driver;
    {
        Transaction transaction(driver.data.shared);
        // 250 paid lines, more than the list shows at once.
        for (int i = 0; i < 250; ++i)
            driver.line({u"商品名称=货%1"_s.arg(i), u"回款情况=已收款"_s});
        QVERIFY(transaction.commit());
    }
    driver.open();
    driver.chooseSite(u"一号库"_s);
    driver.click(purchaseButton);
    const QString file = driver.store.directory() + u"/Excel/预览.xlsx"_s;
    // The file name is scripted before the export asks for it.
    driver.prompter.answerFileName(file);

    driver.click(u"按钮_导出报表2"_s);

    QVERIFY(driver.prompter.texts(PromptKind::Message).isEmpty());
    QVERIFY(QFile::exists(file));
    // The workbook is read back through ssconvert as CSV; without that tool the test skips after
    // only confirming the file exists.
    if (QStandardPaths::findExecutable(u"ssconvert"_s).isEmpty())
        QSKIP("ssconvert (gnumeric) is not installed to read the workbook back");
    const QString csv = driver.store.directory() + u"/Excel/预览.csv"_s;
    QCOMPARE(QProcess::execute(u"ssconvert"_s, {file, csv}), 0);
    QFile read(csv);
    QVERIFY(read.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = read.readAll().trimmed().split('\n');
    QCOMPARE(lines.size(), 251); // the titles and every row
    // The last CSV line is the 250th inserted line, 货249.
    QVERIFY(lines.last().contains("货249"));
    // The payment cell as the list shows it.
    QVERIFY(lines.last().contains("已回款"));
}

QTEST_MAIN(ApprovalPreviewWindowTest)
#include "tst_approval_preview_window.moc"
