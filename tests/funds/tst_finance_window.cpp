/*
 * Drives FinanceWindow, the remittance list, through FinanceDriver. The driver fills a ledger
 * fixture with three remitters and the given remittances, opens the window over them and offers
 * clicks, filtering, row choices and views of the grid and the stored rows. Each test works
 * through the window's buttons and its entry window, then compares the grid, the total in the
 * window title, the stored table and the prompts recorded by the fixture's prompter. Most tests
 * run once for each backend that backends() lists. The cases cover opening, filtering,
 * corrections, additions, deletion, adding a remitter from the entry window and printing.
 */
#include "data/session.h"
#include "data/text_forms.h"
#include "funds/finance_window.h"
#include "funds/funds_entry_window.h"
#include "ledger_fixture.h"
#include "masterdata/remitter_window.h"
#include "printing/report_document.h"
#include "printing/report_preview.h"
#include "widgets/advanced_grid.h"
#include "widgets/date_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <memory>

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

namespace {

// The remittance columns, in the order each ledger line's |-separated fields fill them.
const QStringList storedColumns{u"人民币编号"_s, u"汇款日期"_s, u"汇款人"_s, u"现金"_s, u"备注"_s};

// Two remittances share RMB00001, so a correction must change only the row it was opened on; the
// cash abc is not a number and is expected to list as 0.
const QStringList ledger{
    u"RMB00001|2024-05-01 00:00:00|王建国|1000|第一笔"_s,
    u"RMB00001|2024-05-20 00:00:00|王建国|2000.5|同号的第二笔"_s,
    u"RMB00002|2024-06-01 00:00:00|李秀英|abc|"_s,
    u"RMB00003|2025-03-01 00:00:00|王建国|500|"_s,
};

class FinanceDriver {
public:
    // Remitters are stored before remittances, and the window is built only after both, so it
    // lists them on opening.
    FinanceDriver(Backend backend, const QStringList &remittances = ledger) : fixture(backend)
    {
        for (const QString &name : {u"王建国"_s, u"李秀英"_s, u"陈静"_s})
            fixture.insert(LedgerTable::Remitters, {u"姓名"_s}, {name});
        for (const QString &remittance : remittances)
            fixture.insert(LedgerTable::Remittances, storedColumns, remittance.split(u'|'));
        window = std::make_unique<FinanceWindow>(session, fixture.data, fixture.prompter);
        showWindow(window.get());
    }

    AdvancedGrid *grid() { return control<AdvancedGrid>(window.get(), u"高级表格1"_s); }
    void click(const QString &button)
    {
        QTest::mouseClick(control<QPushButton>(window.get(), button), Qt::LeftButton);
    }

    // Shows one remitter's remittances of the two days through the filter button.
    void filter(const QString &name, QDate from, QDate to)
    {
        control<QComboBox>(window.get(), u"组合框_姓名"_s)->setEditText(name);
        control<DateBox>(window.get(), u"日期框1"_s)->setValue(QDateTime(from, QTime(0, 0)));
        control<DateBox>(window.get(), u"日期框2"_s)->setValue(QDateTime(to, QTime(0, 0)));
        click(u"按钮_筛选查询"_s);
    }

    // Clicks a data row (from 1), twice for a double click.
    void clickGridRow(int row, bool twice = false) { clickRow(grid()->view(), row - 1, twice); }

    // The grid's data rows as "序号|日期|姓名|金额|大写|备注|编号".
    QStringList shown()
    {
        QStringList rows;
        // Grid row 0 holds the column titles, so data starts at row 1.
        for (int row = 1; row < grid()->rowCount(); ++row) {
            QStringList texts;
            // Columns up to and including NumberColumn, so the hidden remittance number comes
            // last.
            for (int column = 0; column <= FinanceWindow::NumberColumn; ++column)
                texts << grid()->text(row, column);
            rows << texts.join(u'|');
        }
        return rows;
    }

    QStringList stored()
    {
        // Compares number, remitter, cash and remark, and leaves the stored date out.
        return fixture.rows(LedgerTable::Remittances,
                            {u"人民币编号"_s, u"汇款人"_s, u"现金"_s, u"备注"_s});
    }
    QStringList balloons() const { return fixture.prompter.texts(PromptKind::Balloon); }

    FundsEntryWindow *entry() { return window->entryWindow(); }
    template <typename Control> Control *entryControl(const QString &name)
    {
        return control<Control>(entry(), name);
    }
    void saveEntry()
    {
        QTest::mouseClick(entryControl<QPushButton>(u"按钮_保存"_s), Qt::LeftButton);
    }

    // Declared before window, so the window is destroyed first, ahead of the session and fixture
    // it was built with.
    Session session;
    LedgerFixture fixture;
    std::unique_ptr<FinanceWindow> window;
};

QString row(int number, const QString &date, const QString &name, double amount,
            const QString &remark, const QString &remittanceNumber)
{
    // Builds one expected grid line; the same amount fills both the figures column and the
    // capitals column.
    return u"%1|%2|%3|%4|%5|%6|%7"_s.arg(number).arg(
        date, name, twoDecimalText(amount), chineseCapitalText(amount), remark, remittanceNumber);
}

QString caption(const QString &kind, double total)
{
    // The expected window title: kind labels the total, which appears in figures and again in
    // capitals.
    return u"财务    %1%2元     大写：%3"_s.arg(kind, twoDecimalText(total),
                                                chineseCapitalText(total));
}

} // namespace

class TestFinanceWindow : public QObject {
    Q_OBJECT

private slots:
    void opensListingEveryRemittance();
    void filterListsOneRemitterAndNeedsOne_data();
    void filterListsOneRemitterAndNeedsOne();
    void correctionKeepsNumberAndRemarkAndRebuildsByListMode_data();
    void correctionKeepsNumberAndRemarkAndRebuildsByListMode();
    void doubleClickOpensNothingUnlessTicked();
    void abandonedCorrectionThenAddAddsRow_data();
    void abandonedCorrectionThenAddAddsRow();
    void correctionOfRowDeletedMeanwhileSaysSo_data();
    void correctionOfRowDeletedMeanwhileSaysSo();
    void deleteTakesCurrentRowOnlyAndKeepsFilter_data();
    void deleteTakesCurrentRowOnlyAndKeepsFilter();
    void deleteWithoutChosenRowAsksNothing();
    void addingKeepsWindowForNextRemittance();
    void remitterAddedInEntryIsOfferedAtOnce();
    void printsTheListedRemittances();
};

void TestFinanceWindow::opensListingEveryRemittance()
{
    FinanceDriver driver(Backend::Sqlite);

    // 3500.5 is 1000 + 2000.5 + 500; the abc cash counts as 0.
    QCOMPARE(driver.window->windowTitle(), caption(u"总汇入："_s, 3500.5));
    QCOMPARE(driver.shown(),
             (QStringList{
                 row(1, u"2024年5月1日"_s, u"王建国"_s, 1000, u"第一笔"_s, u"RMB00001"_s),
                 row(2, u"2024年5月20日"_s, u"王建国"_s, 2000.5, u"同号的第二笔"_s, u"RMB00001"_s),
                 row(3, u"2024年6月1日"_s, u"李秀英"_s, 0, QString(), u"RMB00002"_s),
                 row(4, u"2025年3月1日"_s, u"王建国"_s, 500, QString(), u"RMB00003"_s)}));
    // Row 3 holds the abc cash, which shows as zero in capitals too.
    QCOMPARE(driver.grid()->text(3, FinanceWindow::CapitalsColumn), u"零"_s);
    QCOMPARE(driver.grid()->text(0, FinanceWindow::AmountColumn), u"金额/资金"_s);
    // Eight columns, the last two hidden at width 0.
    const QList<int> widths{40, 110, 80, 200, 200, 330, 0, 0};
    for (int column = 0; column < widths.size(); ++column) {
        // The remarks stretch to the window's edge.
        if (column == FinanceWindow::RemarkColumn)
            QVERIFY(driver.grid()->columnWidth(column) >= widths.at(column));
        else
            QCOMPARE(driver.grid()->columnWidth(column), widths.at(column));
    }
    const QDate today = QDate::currentDate();
    // The from date starts on the first of the current month, and the to date is today.
    QCOMPARE(control<DateBox>(driver.window.get(), u"日期框1"_s)->value().date(),
             QDate(today.year(), today.month(), 1));
    QCOMPARE(control<DateBox>(driver.window.get(), u"日期框2"_s)->value().date(), today);
    // The name box offers the three stored remitters.
    QCOMPARE(control<QComboBox>(driver.window.get(), u"组合框_姓名"_s)->count(), 3);
    QVERIFY(!control<QCheckBox>(driver.window.get(), u"选择框_修重新编辑"_s)->isChecked());
    QVERIFY(driver.fixture.prompter.prompts().isEmpty());
}

void TestFinanceWindow::filterListsOneRemitterAndNeedsOne_data()
{
    QTest::addColumn<Backend>("backend");
    for (const auto &[label, backend] : backends())
        QTest::newRow(label.constData()) << backend;
}

void TestFinanceWindow::filterListsOneRemitterAndNeedsOne()
{
    QFETCH(Backend, backend);
    FinanceDriver driver(backend);

    // Both RMB00001 rows fall between 1 and 20 May 2024: 1000 + 2000.5 = 3000.5.
    driver.filter(u"王建国"_s, QDate(2024, 5, 1), QDate(2024, 5, 20));
    QCOMPARE(driver.window->windowTitle(), caption(u"合计："_s, 3000.5));
    QCOMPARE(driver.shown().size(), 2);
    QCOMPARE(driver.window->listMode(), FinanceListMode::Filter);

    // Without a name the list stays as it is.
    const QStringList before = driver.shown();
    // No name is chosen, so only a balloon appears and the earlier filter's rows and total stay.
    driver.filter(QString(), QDate(2024, 1, 1), QDate(2025, 12, 31));
    QCOMPARE(driver.balloons(), QStringList{u"请选择汇款人！！！"_s});
    QCOMPARE(driver.shown(), before);
    QCOMPARE(driver.window->windowTitle(), caption(u"合计："_s, 3000.5));
}

void TestFinanceWindow::correctionKeepsNumberAndRemarkAndRebuildsByListMode_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<bool>("filtered");
    for (const auto &[label, backend] : backends()) {
        QTest::addRow("%s: all listed", label.constData()) << backend << false;
        QTest::addRow("%s: filtered", label.constData()) << backend << true;
    }
}

void TestFinanceWindow::correctionKeepsNumberAndRemarkAndRebuildsByListMode()
{
    QFETCH(Backend, backend);
    QFETCH(bool, filtered);
    FinanceDriver driver(backend);
    if (filtered)
        driver.filter(u"王建国"_s, QDate(2024, 5, 1), QDate(2024, 5, 31));
    // Only with this box ticked does a double click open a correction.
    control<QCheckBox>(driver.window.get(), u"选择框_修重新编辑"_s)->setChecked(true);

    // Row 2 is the 2000.5 remittance of 20 May under RMB00001, whether all rows are listed or the
    // filter is on.
    driver.clickGridRow(2, true);
    QVERIFY(driver.entry());
    QVERIFY(driver.entry()->isCorrection());
    QCOMPARE(driver.entryControl<QPushButton>(u"按钮_保存"_s)->text(), u"修改保存"_s);
    QCOMPARE(driver.entryControl<QLineEdit>(u"编辑框_系统单号"_s)->text(), u"RMB00001"_s);
    QCOMPARE(driver.entryControl<QLineEdit>(u"编辑框_现金"_s)->text(), u"2000.5"_s);
    QCOMPARE(driver.entryControl<QPlainTextEdit>(u"编辑框_备注"_s)->toPlainText(),
             u"同号的第二笔"_s);
    QCOMPARE(driver.entryControl<QComboBox>(u"组合框_汇款人"_s)->currentText(), u"王建国"_s);
    QCOMPARE(driver.entryControl<DateBox>(u"日期框_汇款日期"_s)->value().date(),
             QDate(2024, 5, 20));

    typeText(driver.entryControl<QLineEdit>(u"编辑框_现金"_s), u"2100"_s);
    // Held in a QPointer so the test can see the entry window destroyed after saving.
    QPointer<FundsEntryWindow> entry = driver.entry();
    driver.saveEntry();

    // QTRY_VERIFY keeps processing events until the entry window has been destroyed.
    QTRY_VERIFY(!entry);
    // Only the second RMB00001 row takes 2100; the first keeps 1000 though it has the same number.
    QCOMPARE(driver.stored(),
             (QStringList{u"RMB00001|王建国|1000|第一笔"_s, u"RMB00001|王建国|2100|同号的第二笔"_s,
                          u"RMB00002|李秀英|abc|"_s, u"RMB00003|王建国|500|"_s}));
    QVERIFY(driver.balloons().contains(u"修改记录成功！！"_s));
    QCOMPARE(driver.shown().at(1),
             row(2, u"2024年5月20日"_s, u"王建国"_s, 2100, u"同号的第二笔"_s, u"RMB00001"_s));
    // The list is rebuilt in the mode it was in: filtered to May it totals 1000 + 2100 = 3100, and
    // with all rows listed it totals 1000 + 2100 + 500 = 3600.
    if (filtered) {
        QCOMPARE(driver.shown().size(), 2);
        QCOMPARE(driver.window->windowTitle(), caption(u"合计："_s, 3100));
    } else {
        QCOMPARE(driver.shown().size(), 4);
        QCOMPARE(driver.window->windowTitle(), caption(u"总汇入："_s, 3600));
    }
}

void TestFinanceWindow::doubleClickOpensNothingUnlessTicked()
{
    FinanceDriver driver(Backend::Sqlite);
    // The correction box is not ticked, so a double click opens nothing and shows nothing.
    driver.clickGridRow(1, true);
    QVERIFY(!driver.entry());
    QVERIFY(driver.balloons().isEmpty());
}

void TestFinanceWindow::abandonedCorrectionThenAddAddsRow_data()
{
    QTest::addColumn<Backend>("backend");
    for (const auto &[label, backend] : backends())
        QTest::newRow(label.constData()) << backend;
}

void TestFinanceWindow::abandonedCorrectionThenAddAddsRow()
{
    QFETCH(Backend, backend);
    FinanceDriver driver(backend);
    control<QCheckBox>(driver.window.get(), u"选择框_修重新编辑"_s)->setChecked(true);
    driver.clickGridRow(1, true);
    QPointer<FundsEntryWindow> correction = driver.entry();
    QVERIFY(correction && correction->isCorrection());
    // Closed without saving.
    correction->close();
    QTRY_VERIFY(!correction);

    driver.click(u"按钮_添加"_s);
    QVERIFY(driver.entry());
    QVERIFY(!driver.entry()->isCorrection());
    QCOMPARE(driver.entryControl<QPushButton>(u"按钮_保存"_s)->text(), u"保存"_s);
    // The next number follows the highest stored one, RMB00003.
    QCOMPARE(driver.entryControl<QLineEdit>(u"编辑框_系统单号"_s)->text(), u"RMB00004"_s);
    driver.entryControl<QComboBox>(u"组合框_汇款人"_s)->setEditText(u"陈静"_s);
    typeText(driver.entryControl<QLineEdit>(u"编辑框_现金"_s), u"300"_s);
    driver.saveEntry();

    // Five rows: one added, and the first row kept as it was despite the abandoned correction.
    QCOMPARE(driver.stored().size(), 5);
    QCOMPARE(driver.stored().first(), u"RMB00001|王建国|1000|第一笔"_s);
    QCOMPARE(driver.stored().last(), u"RMB00004|陈静|300|"_s);
    QCOMPARE(driver.shown().size(), 5);
}

void TestFinanceWindow::correctionOfRowDeletedMeanwhileSaysSo_data()
{
    QTest::addColumn<Backend>("backend");
    for (const auto &[label, backend] : backends())
        QTest::newRow(label.constData()) << backend;
}

void TestFinanceWindow::correctionOfRowDeletedMeanwhileSaysSo()
{
    QFETCH(Backend, backend);
    FinanceDriver driver(backend);
    control<QCheckBox>(driver.window.get(), u"选择框_修重新编辑"_s)->setChecked(true);
    // Row 4 is RMB00003, the 2025 remittance.
    driver.clickGridRow(4, true);
    QPointer<FundsEntryWindow> entry = driver.entry();
    QVERIFY(entry);
    // Another workstation deletes the row.
    QVERIFY(driver.fixture.data.shared.execute(
        u"DELETE FROM \"汇款明细库\" WHERE \"人民币编号\" = 'RMB00003'"_s));

    driver.saveEntry();

    // The test expects one failure message, the entry window closed, and the list rebuilt from the
    // three rows left.
    const QStringList messages = driver.fixture.prompter.texts(PromptKind::Message);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith(u"修改失败！！"_s), qPrintable(messages.first()));
    QTRY_VERIFY(!entry);
    QCOMPARE(driver.stored().size(), 3);
    QCOMPARE(driver.shown().size(), 3);
}

void TestFinanceWindow::deleteTakesCurrentRowOnlyAndKeepsFilter_data()
{
    QTest::addColumn<Backend>("backend");
    for (const auto &[label, backend] : backends())
        QTest::newRow(label.constData()) << backend;
}

void TestFinanceWindow::deleteTakesCurrentRowOnlyAndKeepsFilter()
{
    QFETCH(Backend, backend);
    FinanceDriver driver(backend);
    // Lists the first remitter's three remittances: 1000, 2000.5 and 500.
    driver.filter(u"王建国"_s, QDate(2024, 1, 1), QDate(2025, 12, 31));
    // A single click chooses the 2000.5 row of 20 May; the scripted prompter will answer yes to
    // the question.
    driver.clickGridRow(2);
    driver.fixture.prompter.answerQuestion(true);

    driver.click(u"按钮_删除"_s);

    const Prompt &question = driver.fixture.prompter.prompts().at(0);
    QCOMPARE(question.kind, PromptKind::Question);
    QCOMPARE(question.caption, u"提示信息"_s);
    // The question names the date, the remitter and the amount with two decimals.
    QCOMPARE(question.text, u"真的删除此条记录吗？\n2024年5月20日  王建国  2000.50元"_s);
    QCOMPARE(driver.balloons(), QStringList{u"删除成功！！！"_s});
    QCOMPARE(driver.stored(), (QStringList{u"RMB00001|王建国|1000|第一笔"_s,
                                           u"RMB00002|李秀英|abc|"_s, u"RMB00003|王建国|500|"_s}));
    // Still the filter: 李秀英's remittance is not listed.
    QCOMPARE(driver.window->windowTitle(), caption(u"合计："_s, 1500));
    QCOMPARE(driver.shown().size(), 2);

    // The cursor went back to the header: nothing is chosen for another delete.
    driver.fixture.prompter.clearPrompts();
    // A second delete straight after finds no row chosen, so it only shows a balloon.
    driver.click(u"按钮_删除"_s);
    QCOMPARE(driver.balloons(), QStringList{u"未选择浏览的项目添加，请重新选择！！"_s});
    QCOMPARE(driver.stored().size(), 3);
}

void TestFinanceWindow::deleteWithoutChosenRowAsksNothing()
{
    FinanceDriver driver(Backend::Sqlite);
    // Nothing was clicked in the grid, so no question is asked and nothing is deleted.
    driver.click(u"按钮_删除"_s);
    QCOMPARE(driver.fixture.prompter.texts(PromptKind::Question), QStringList());
    QCOMPARE(driver.balloons(), QStringList{u"未选择浏览的项目添加，请重新选择！！"_s});
    QCOMPARE(driver.stored().size(), ledger.size());
}

void TestFinanceWindow::addingKeepsWindowForNextRemittance()
{
    // An empty ledger, so the first number given is RMB00001.
    FinanceDriver driver(Backend::Sqlite, {});
    driver.click(u"按钮_添加"_s);
    auto *date = driver.entryControl<DateBox>(u"日期框_汇款日期"_s);
    date->setValue(QDateTime(QDate(2024, 7, 8), QTime(0, 0)));
    QCOMPARE(driver.entryControl<QLineEdit>(u"编辑框_系统单号"_s)->text(), u"RMB00001"_s);
    driver.entryControl<QComboBox>(u"组合框_汇款人"_s)->setEditText(u"李秀英"_s);
    auto *amount = driver.entryControl<QLineEdit>(u"编辑框_现金"_s);
    // Keyed in one after the other: Tab goes from the remitter to the amount.
    auto *remitter = driver.entryControl<QComboBox>(u"组合框_汇款人"_s);
    remitter->setFocus();
    QTest::keyClick(remitter, Qt::Key_Tab);
    QCOMPARE(driver.entry()->focusWidget(), amount);

    // A refused amount keeps what was typed.
    typeText(amount, u"1,000"_s);
    // 1,000 is refused: the test expects nothing stored and the typed amount and the remitter
    // kept.
    driver.saveEntry();
    QVERIFY(driver.stored().isEmpty());
    QCOMPARE(amount->text(), u"1,000"_s);
    QCOMPARE(driver.entryControl<QComboBox>(u"组合框_汇款人"_s)->currentText(), u"李秀英"_s);

    typeText(amount, u"1000"_s);
    // The spaces around the remark are expected to be trimmed when it is stored.
    driver.entryControl<QPlainTextEdit>(u"编辑框_备注"_s)->setPlainText(u"  备用金 "_s);
    driver.saveEntry();

    QCOMPARE(driver.stored(), QStringList{u"RMB00001|李秀英|1000|备用金"_s});
    // After a successful add the entry window stays open for the next remittance: the number moves
    // on, amount, remark and remitter clear, and the date stays.
    QVERIFY(driver.entry()->isVisible());
    QCOMPARE(driver.entryControl<QLineEdit>(u"编辑框_系统单号"_s)->text(), u"RMB00002"_s);
    QCOMPARE(amount->text(), QString());
    QCOMPARE(driver.entryControl<QPlainTextEdit>(u"编辑框_备注"_s)->toPlainText(), QString());
    QCOMPARE(driver.entryControl<QComboBox>(u"组合框_汇款人"_s)->currentText(), QString());
    QCOMPARE(date->value().date(), QDate(2024, 7, 8));
    QCOMPARE(driver.shown(),
             QStringList{row(1, u"2024年7月8日"_s, u"李秀英"_s, 1000, u"备用金"_s, u"RMB00001"_s)});
    QCOMPARE(driver.window->windowTitle(), caption(u"总汇入："_s, 1000));

    // Both empty: nothing stored.
    driver.saveEntry();
    QCOMPARE(driver.balloons().last(), u"请完整的填入内容！！"_s);
    QCOMPARE(driver.stored().size(), 1);
}

void TestFinanceWindow::remitterAddedInEntryIsOfferedAtOnce()
{
    FinanceDriver driver(Backend::Sqlite, {});
    driver.click(u"按钮_添加"_s);
    auto *remitters = driver.entryControl<QComboBox>(u"组合框_汇款人"_s);
    QCOMPARE(remitters->count(), 3);

    bool added = false;
    // The remitter window runs modally inside the button click, so this zero-delay timer fires
    // within its event loop; when no modal window is active the timer returns and added stays
    // false.
    QTimer::singleShot(0, [&] {
        auto *window = qobject_cast<RemitterWindow *>(QApplication::activeModalWidget());
        if (!window)
            return;
        typeText(control<QLineEdit>(window, u"编辑框_姓名"_s), u"刘洋"_s);
        QTest::mouseClick(control<QPushButton>(window, u"按钮_添加姓名"_s), Qt::LeftButton);
        added = true;
        window->close();
    });
    QTest::mouseClick(driver.entryControl<QPushButton>(u"按钮_tj"_s), Qt::LeftButton);

    QVERIFY(added);
    // The new name is offered at once, appended after the three stored remitters.
    QCOMPARE(remitters->count(), 4);
    QCOMPARE(remitters->itemText(3), u"刘洋"_s);
}

// The list as listed, under the delivering unit of the configured header, without the hidden
// numbers.
void TestFinanceWindow::printsTheListedRemittances()
{
    FinanceDriver driver(Backend::Sqlite);
    // A header row whose option matches the session's statement header supplies the delivering
    // unit printed on the report.
    driver.fixture.insert(LedgerTable::PrintHeaders, {u"抬头选项"_s, u"送货单位"_s},
                          {u"明细抬头"_s, u"澄溪五金商行"_s});
    driver.session.printTexts.statementHeader = u"明细抬头"_s;
    // The filter leaves the first remitter's three rows, so that name is printed three times.
    driver.filter(u"王建国"_s, QDate(2024, 1, 1), QDate(2025, 12, 31));

    driver.click(u"按钮_打印"_s);

    auto *preview = driver.window->findChild<ReportPreview *>();
    QVERIFY(preview);
    QCOMPARE(preview->pageCount(), 1);
    const ReportTable page = preview->document().page(0);
    QStringList texts;
    for (int r = 0; r < page.rowCount(); ++r) {
        for (int c = 0; c < page.columnCount(); ++c)
            texts << page.text(r, c);
    }
    QVERIFY(texts.contains(u"澄溪五金商行 -（汇款）"_s));
    QCOMPARE(texts.count(u"王建国"_s), 3);
    QVERIFY(texts.contains(u"同号的第二笔"_s));
    QVERIFY(texts.contains(twoDecimalText(2000.5)));
    // Neither the hidden number column nor the remitter left out by the filter appears on the
    // page.
    QVERIFY(!texts.contains(u"RMB00001"_s));
    QVERIFY(!texts.contains(u"李秀英"_s));
    preview->close();
}

QTEST_MAIN(TestFinanceWindow)
#include "tst_finance_window.moc"
