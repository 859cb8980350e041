/*
 * Drives the sales table window through its own controls over an SQLite ledger. It covers day,
 * month and history queries, the delivery-number filter, the amount total in the status panel, the
 * picture for long lists, deletion and correction of the selected line, the refresh after an
 * entry, printing and export. SalesDriver derives from PurchasingFixture, seeds two sites and
 * inserts lines with default columns. It opens the window with hooks that record entry and
 * correction requests and the status text. After each control action it waits for background
 * reads, so the list shows their result. Answers to prompts are queued on the fixture's prompter
 * before an action and checked afterwards by kind.
 */
#include "background_reads.h"
#include "lists/ledger_list_model.h"
#include "printing/report_preview.h"
#include "purchasing/purchase_entry_window.h"
#include "purchasing_fixture.h"
#include "sales/sales_table_window.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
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

const LedgerTable pending = LedgerTable::PendingLines;
const LedgerTable approved = LedgerTable::ApprovedLines;

QString stored(const QDate &day)
{
    // The form the store keeps dates in, e.g. 2024-05-06 00:00:00.
    return day.toString(u"yyyy-MM-dd"_s) + u" 00:00:00"_s;
}

// The sales table over a ledger of the test's own, its status panel and the entry requests
// recorded.
class SalesDriver : public PurchasingFixture {
public:
    // Two sites, so a test can query 二号库, which holds no lines, and get an empty list.
    SalesDriver() : PurchasingFixture(Backend::Sqlite)
    {
        insert(LedgerTable::Sites, {u"仓库名称B"_s}, {u"一号库"_s});
        insert(LedgerTable::Sites, {u"仓库名称B"_s}, {u"二号库"_s});
    }

    qint64 line(LedgerTable table, const QDate &day, const QString &goods, const QString &amount,
                const QString &more = {})
    {
        // more adds one column=value pair. A CD单号 given there replaces the default CD9, so the
        // line holds one delivery number.
        QStringList pairs = {u"仓库名称=一号库"_s,   u"入库日期="_s + stored(day),
                             u"商品名称="_s + goods, u"采购金额="_s + amount,
                             u"CD单号=CD9"_s,        u"审批签名=未审批"_s};
        if (more.startsWith(u"CD单号="_s))
            pairs.removeOne(u"CD单号=CD9"_s);
        if (!more.isEmpty())
            pairs << more;
        return insertLine(table, pairs);
    }

    void open()
    {
        // Instead of opening other windows, the hooks record what was asked for, which the tests
        // then compare.
        SalesTableWindow::Hooks hooks;
        hooks.openEntry = [this](const QString &site) {
            entries << site;
        };
        hooks.openCorrection = [this](const LineLocation &line) {
            corrections << line;
        };
        hooks.showStatus = [this](const QString &text) {
            status = text;
        };
        window = std::make_unique<SalesTableWindow>(session, data, prompter, sound, salesTableLink,
                                                    hooks);
        window->resize(1200, 700);
        showWindow(window.get());
        // Waits for the first reads so the site box is filled before a test chooses from it.
        waitForBackgroundReads(window.get());
    }

    template <typename Control> Control *find(const QString &name)
    {
        return control<Control>(window.get(), name);
    }

    // Each waits, as a person would, for what the window reads in the background to show.
    void chooseSite(const QString &site)
    {
        chooseEntry(find<QComboBox>(u"组合框_项目"_s), site);
        waitForBackgroundReads(window.get());
    }
    void press(const QString &button)
    {
        QTest::mouseClick(find<QAbstractButton>(button), Qt::LeftButton);
        waitForBackgroundReads(window.get());
    }

    QStringList goods()
    {
        QStringList names;
        // Column 3 of the list holds the goods name, which the tests compare.
        for (int row = 0; row < window->list().rowCount(); ++row)
            names << window->list().text(row, 3);
        return names;
    }

    // Selects a row with the keyboard, as a user walking the list does.
    void selectWithKeys(int row)
    {
        // Focus and the current index start at row 0, then Down keys move the selection, so
        // selection changes through the keyboard path.
        auto *view = find<QTableView>(u"超级列表框1"_s);
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, 1));
        view->selectRow(0);
        for (int i = 0; i < row; ++i)
            QTest::keyClick(view, Qt::Key_Down);
    }

    QStringList entries;
    QList<LineLocation> corrections;
    QString status;
    // Last, so it goes first: closing, it still writes the status panel.
    std::unique_ptr<SalesTableWindow> window;
};

} // namespace

class SalesTableWindowTest : public QObject {
    Q_OBJECT

private slots:
    void queriesByDayMonthAndHistory();
    void deliveryNumberFilterGetsItsPrefix_data();
    void deliveryNumberFilterGetsItsPrefix();
    void emptyResultAndANonNumberAmount();
    void longListShowsThePicture_data();
    void longListShowsThePicture();
    void deleteOfTheSelectedLine();
    void correctionOfTheSelectedLine_data();
    void correctionOfTheSelectedLine();
    void refreshSelectsTheSiteWithoutAQuery();
    void printReadsEveryRow();
    void exportWritesEveryRow();
};

void SalesTableWindowTest::queriesByDayMonthAndHistory()
{
    SalesDriver driver;
    const QDate today = QDate::currentDate();
    // On the 1st of the month the earlier day falls back to today, so the month query still holds
    // the line.
    const QDate earlierThisMonth = today.day() > 1 ? today.addDays(-1) : today;
    driver.line(pending, today, u"今天的"_s, u"1"_s);
    driver.line(pending, earlierThisMonth, u"本月的"_s, u"2"_s);
    driver.line(pending, today.addYears(-1), u"去年的"_s, u"4"_s);
    driver.line(approved, today, u"已审批的"_s, u"8"_s);
    driver.open();

    driver.chooseSite(u"一号库"_s);
    QCOMPARE(driver.window->queryMode(), SalesTableWindow::QueryMode::Day);
    QVERIFY(driver.goods().contains(u"今天的"_s));
    QVERIFY(!driver.goods().contains(u"去年的"_s));

    driver.press(u"按钮_查月份"_s);
    QCOMPARE(driver.window->queryMode(), SalesTableWindow::QueryMode::Month);
    QVERIFY(driver.goods().contains(u"本月的"_s));
    QVERIFY(!driver.goods().contains(u"去年的"_s));

    driver.press(u"按钮_查历史记录"_s);
    // History holds the three pending lines of every date but not the approved one. The status
    // shows 1 + 2 + 4 = 7.00 and its capital form.
    QCOMPARE(driver.goods().size(), 3);
    QCOMPARE(driver.status, u"金额：7.00     大写：柒元整"_s);

    // Approved mode lists only the approved table.
    driver.press(u"单选框_已审批模式"_s);
    QCOMPARE(driver.goods(), QStringList{u"已审批的"_s});
}

void SalesTableWindowTest::deliveryNumberFilterGetsItsPrefix_data()
{
    // The filter box gets the CD prefix before the query runs, by the same rule as stored delivery
    // numbers.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("digits") << u"123"_s << u"CD123"_s;
    QTest::newRow("lower-case cd") << u"cd1"_s << u"CDcd1"_s;
    QTest::newRow("with its prefix") << u"CD123"_s << u"CD123"_s;
}

void SalesTableWindowTest::deliveryNumberFilterGetsItsPrefix()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    SalesDriver driver;
    driver.line(pending, QDate::currentDate(), u"甲"_s, u"1"_s, u"CD单号=CD123"_s);
    driver.line(pending, QDate::currentDate(), u"乙"_s, u"1"_s, u"CD单号=CDcd1"_s);
    driver.open();
    driver.chooseSite(u"一号库"_s);
    typeText(driver.find<QLineEdit>(u"编辑框_CD"_s), typed);

    driver.press(u"按钮_查历史记录"_s);

    QCOMPARE(driver.find<QLineEdit>(u"编辑框_CD"_s)->text(), written);
    // The filter matches exactly one line: CDcd1 finds 乙, and CD123 finds 甲.
    QCOMPARE(driver.goods(), QStringList{written == u"CDcd1"_s ? u"乙"_s : u"甲"_s});
}

void SalesTableWindowTest::emptyResultAndANonNumberAmount()
{
    SalesDriver driver;
    driver.open();
    driver.chooseSite(u"二号库"_s);
    driver.press(u"按钮_查历史记录"_s);
    QCOMPARE(driver.window->list().rowCount(), 0);
    // An empty list totals 0.00, and its capital form is 零.
    QCOMPARE(driver.status, u"金额：0.00     大写：零"_s);

    // These lines are added after the window opened, and choosing the site again reads them.
    driver.line(pending, QDate::currentDate(), u"甲"_s, u"abc"_s);
    driver.line(pending, QDate::currentDate(), u"乙"_s, u"2.5"_s);
    driver.chooseSite(u"一号库"_s);
    QCOMPARE(driver.window->list().text(0, 8), u"abc"_s);
    // The amount abc shows as stored but adds nothing, so the total is 2.50.
    QCOMPARE(driver.status, u"金额：2.50     大写：贰元伍角整"_s);
}

void SalesTableWindowTest::longListShowsThePicture_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("shown");
    // The picture shows only above 100 rows: 100 rows give 0, and 101 give 1.
    QTest::newRow("100") << 100 << 0;
    QTest::newRow("101") << 101 << 1;
}

void SalesTableWindowTest::longListShowsThePicture()
{
    QFETCH(int, lines);
    QFETCH(int, shown);
    SalesDriver driver;
    for (int i = 0; i < lines; ++i)
        driver.line(pending, QDate::currentDate(), u"货%1"_s.arg(i), u"1"_s);
    driver.open();
    driver.chooseSite(u"一号库"_s);
    QCOMPARE(driver.window->list().rowCount(), lines);
    QCOMPARE(driver.window->pictureShown(), shown);
}

void SalesTableWindowTest::deleteOfTheSelectedLine()
{
    SalesDriver driver;
    driver.line(pending, QDate::currentDate(), u"甲"_s, u"1"_s);
    const qint64 second = driver.line(pending, QDate::currentDate(), u"乙"_s, u"2"_s);
    driver.line(approved, QDate::currentDate(), u"已审批"_s, u"2"_s);
    driver.open();
    driver.chooseSite(u"一号库"_s);

    // With no row selected, only a balloon warning comes and no question is asked.
    driver.window->deleteSelected();
    waitForBackgroundReads(driver.window.get());
    QCOMPARE(driver.prompter.texts(PromptKind::Balloon).last(),
             u"该表未选择!请选择有内容的删除项!！"_s);

    driver.selectWithKeys(1);
    // The answer is queued before the deletion asks for it.
    driver.prompter.answerQuestion(true);
    driver.window->deleteSelected();
    waitForBackgroundReads(driver.window.get());
    // The question names the goods, the line ID as CD编号, and the CD9 delivery number.
    QCOMPARE(driver.prompter.texts(PromptKind::Question).last(),
             u"真的删除【乙】记录吗？\r\nCD编号：%1\r\nCD单号：CD9"_s.arg(second));
    QCOMPARE(driver.goods(), QStringList{u"甲"_s});
    QCOMPARE(driver.sound.played, QList<SoundCue>{SoundCue::Deletion});

    // Another workstation changed the line meanwhile: its goods no longer match.
    driver.selectWithKeys(0);
    // The UPDATE has no WHERE, but only 甲 is left pending, so its goods become 丙 and no longer
    // match the list.
    QVERIFY(driver.data.shared.execute(u"UPDATE \"采购出入库\" SET \"商品名称\" = '丙'"_s));
    driver.prompter.answerQuestion(true);
    driver.window->deleteSelected();
    waitForBackgroundReads(driver.window.get());
    // The window refuses because the goods differ, and the stored line keeps 丙.
    QCOMPARE(driver.prompter.texts(PromptKind::Balloon).last(), u"删除失败!"_s);
    QCOMPARE(driver.rows(pending, {u"商品名称"_s}), QStringList{u"丙"_s});

    driver.press(u"单选框_已审批模式"_s);
    driver.selectWithKeys(0);
    // No answer is queued, and the approved line is refused before any question with the warning
    // below.
    driver.window->deleteSelected();
    waitForBackgroundReads(driver.window.get());
    QCOMPARE(driver.prompter.texts(PromptKind::Balloon).last(), u"警告;已审批过订单无法删除记录"_s);
    QCOMPARE(driver.rows(approved, {u"商品名称"_s}), QStringList{u"已审批"_s});
}

void SalesTableWindowTest::correctionOfTheSelectedLine_data()
{
    QTest::addColumn<bool>("approvedMode");
    QTest::newRow("pending") << false;
    QTest::newRow("approved") << true;
}

// The line corrected is the one selected with the keyboard, from the table the list shows.
void SalesTableWindowTest::correctionOfTheSelectedLine()
{
    QFETCH(bool, approvedMode);
    SalesDriver driver;
    const LedgerTable table = approvedMode ? approved : pending;
    driver.line(table, QDate::currentDate(), u"甲"_s, u"1"_s);
    const qint64 second = driver.line(table, QDate::currentDate(), u"乙"_s, u"1"_s);
    driver.open();
    driver.chooseSite(u"一号库"_s);
    if (approvedMode)
        driver.press(u"单选框_已审批模式"_s);

    driver.selectWithKeys(1);
    // The correction goes to the hook with the line's ID, table and site. The window edits nothing
    // itself.
    driver.window->correctSelected();

    QCOMPARE(driver.corrections.size(), 1);
    QCOMPARE(driver.corrections.first().id, second);
    QCOMPARE(driver.corrections.first().table, table);
    QCOMPARE(driver.corrections.first().site, u"一号库"_s);
    // The entry button passes the chosen site to the hook.
    driver.press(u"按钮_录单"_s);
    QCOMPARE(driver.entries, QStringList{u"一号库"_s});
}

// After an entry the site is chosen without running the user's site handler, then the last
// query runs again.
void SalesTableWindowTest::refreshSelectsTheSiteWithoutAQuery()
{
    SalesDriver driver;
    driver.open();
    driver.chooseSite(u"二号库"_s);
    driver.press(u"按钮_查历史记录"_s);
    // A two-year-old line with a remark, added after a history query on the empty 二号库.
    driver.line(pending, QDate::currentDate().addYears(-2), u"新录的"_s, u"1"_s, u"备注=补"_s);

    // Choosing the site this way keeps the History mode and refills the remark box for 一号库 with
    // its one entry.
    driver.window->selectProject(u"一号库"_s);
    waitForBackgroundReads(driver.window.get());
    QCOMPARE(driver.window->queryMode(), SalesTableWindow::QueryMode::History);
    QCOMPARE(driver.find<QComboBox>(u"组合框_备注"_s)->count(), 1);
    // Rerunning the history query shows the new line, whatever its date.
    driver.window->rerunLastQuery();
    waitForBackgroundReads(driver.window.get());
    QCOMPARE(driver.goods(), QStringList{u"新录的"_s});
}

// A list longer than the screen prints every row.
void SalesTableWindowTest::printReadsEveryRow()
{
    SalesDriver driver;
    for (int i = 0; i < 50; ++i)
        driver.line(pending, QDate::currentDate(), u"货%1"_s.arg(i), u"1"_s);
    driver.open();
    driver.chooseSite(u"一号库"_s);
    driver.window->printList();
    auto *preview = driver.window->findChild<ReportPreview *>();
    QVERIFY(preview);
    // 50 rows print on 3 pages.
    QCOMPARE(preview->pageCount(), 3);
    delete preview;
}

// A list longer than the screen exports every row, the sheet named after the site.
void SalesTableWindowTest::exportWritesEveryRow()
{
    SalesDriver driver;
    for (int i = 0; i < 250; ++i)
        driver.line(pending, QDate::currentDate(), u"货%1"_s.arg(i), u"1"_s);
    driver.open();
    driver.chooseSite(u"一号库"_s);
    // The file name is queued as the answer to the save prompt that export asks.
    const QString file = driver.store.directory() + u"/Excel/送货单.xlsx"_s;
    driver.prompter.answerFileName(file);

    driver.press(u"按钮_导出"_s);

    // No message prompt means the export raised no error.
    QVERIFY(driver.prompter.texts(PromptKind::Message).isEmpty());
    QVERIFY(QFile::exists(file));
    // The workbook was already written. Reading it back needs ssconvert, so the test skips the
    // rest when it is absent.
    if (QStandardPaths::findExecutable(u"ssconvert"_s).isEmpty())
        QSKIP("ssconvert (gnumeric) is not installed to read the workbook back");
    const QString csv = driver.store.directory() + u"/Excel/送货单.csv"_s;
    QCOMPARE(QProcess::execute(u"ssconvert"_s, {file, csv}), 0);
    QFile read(csv);
    QVERIFY(read.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = read.readAll().trimmed().split('\n');
    // The title row plus the 250 lines.
    QCOMPARE(lines.size(), 251); // the titles and every row
    QVERIFY(lines.last().contains("货249"));
}

QTEST_MAIN(SalesTableWindowTest)
#include "tst_sales_table_window.moc"
