/*
 * Drives the audit trail window through its widgets, found by object name, over a run directory
 * filled with audit events. Each test opens the window, waits for its background reads to end and
 * then checks the list's rows and cells and the status label. Further pages are reached by
 * scrolling, queries by Enter in a filter box or the query button, and counts through the model's
 * counted signal. The scripted prompter lets the tests check that no prompt was shown.
 */
#include "audit/audit_trail_model.h"
#include "audit/audit_trail_window.h"
#include "audit_fixture.h"
#include "background_reads.h"
#include "run_directory_fixture.h"
#include "widgets/date_box.h"
#include "widgets/scripted_prompter.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace cxycg;
using namespace Qt::StringLiterals;
using cxycg::testing::child;
using cxycg::testing::RunDirectoryFixture;
using cxycg::testing::waitForBackgroundReads;

namespace {

QTableView *listOf(QWidget *window)
{
    return child<QTableView>(window, u"列表_审计记录"_s);
}

QString statusOf(QWidget *window)
{
    return child<QLabel>(window, u"标签_行数"_s)->text();
}

QString cell(QTableView *list, int row, int column)
{
    return list->model()->index(row, column).data().toString();
}

} // namespace

class AuditTrailWindowTest : public QObject {
    Q_OBJECT

private slots:
    void opensOnTheNewestPageAndFetchesMoreAtTheEnd();
    void enterInAFilterBoxRunsTheQuery_data();
    void enterInAFilterBoxRunsTheQuery();
    void aNewQueryShowsOnlyItsOwnCount();
    void changesAreShownReadablyAndWholeInTheTip();
};

void AuditTrailWindowTest::opensOnTheNewestPageAndFetchesMoreAtTheEnd()
{
    RunDirectoryFixture run;
    // Two full pages and a short third of 50, so that the scroll loop below covers both a full and
    // a partial fetch.
    const int rows = 2 * auditPageSize + 50;
    testing::writeAuditEvents(run.data.shared, rows, {u"张三"_s, u"李四"_s});
    ScriptedPrompter prompter;
    AuditTrailWindow window(run.data, prompter);
    window.show();
    waitForBackgroundReads(&window);

    QTableView *list = listOf(&window);
    QAbstractItemModel *model = list->model();
    QCOMPARE(model->rowCount(), auditPageSize);
    // The newest row comes first, and its record ID equals the number of rows written.
    QCOMPARE(cell(list, 0, int(AuditShownColumn::RecordIds)), QString::number(rows));
    QCOMPARE(cell(list, 0, int(AuditShownColumn::Operator)), u"李四"_s);
    // The status shows the total of every matching row, not just the page loaded so far.
    QCOMPARE(statusOf(&window), u"共 %1 条记录"_s.arg(rows));

    // Scrolled to the end, the list asks for the next page, and so on to the last row.
    for (int expected : {2 * auditPageSize, rows}) {
        list->scrollToBottom();
        waitForBackgroundReads(&window);
        QTRY_COMPARE(model->rowCount(), expected);
    }
    // The last row reached holds the first record written, and nothing is left to fetch.
    QCOMPARE(cell(list, rows - 1, int(AuditShownColumn::RecordIds)), u"1"_s);
    QVERIFY(!model->canFetchMore({}));
    QVERIFY(prompter.prompts().isEmpty());
}

void AuditTrailWindowTest::enterInAFilterBoxRunsTheQuery_data()
{
    QTest::addColumn<QString>("box");
    QTest::newRow("operator") << u"编辑框_操作员"_s;
    QTest::newRow("site") << u"编辑框_仓库名称"_s;
    QTest::newRow("action") << u"组合框_操作"_s;
    QTest::newRow("date") << u"日期框_开始"_s;
}

// Whichever box has the focus, Enter asks for the rows the filter now names, and the list takes
// the focus to be scrolled with the keys.
void AuditTrailWindowTest::enterInAFilterBoxRunsTheQuery()
{
    QFETCH(QString, box);
    RunDirectoryFixture run;
    // Of nine events among three operators, the test expects three for 王五.
    testing::writeAuditEvents(run.data.shared, 9, {u"张三"_s, u"李四"_s, u"王五"_s});
    ScriptedPrompter prompter;
    AuditTrailWindow window(run.data, prompter);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    waitForBackgroundReads(&window);
    QCOMPARE(listOf(&window)->model()->rowCount(), 9);

    child<QLineEdit>(&window, u"编辑框_操作员"_s)->setText(u"王五"_s);
    // Today's rows: the date boxes count, and take Enter, only with their box ticked.
    child<QGroupBox>(&window, u"分组框_日期"_s)->setChecked(true);
    QWidget *focused = child<QWidget>(&window, box);
    focused->setFocus();
    QTRY_VERIFY(focused->hasFocus());
    // The same Enter in any of the data rows' boxes has to give the same three rows.
    QTest::keyClick(focused, Qt::Key_Return);
    waitForBackgroundReads(&window);

    QTableView *list = listOf(&window);
    QCOMPARE(list->model()->rowCount(), 3);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(cell(list, row, int(AuditShownColumn::Operator)), u"王五"_s);
    QCOMPARE(statusOf(&window), u"共 3 条记录"_s);
    QTRY_VERIFY(list->hasFocus());
}

// A count still on its way when the filter changes is not shown for the new one.
void AuditTrailWindowTest::aNewQueryShowsOnlyItsOwnCount()
{
    RunDirectoryFixture run;
    testing::writeAuditEvents(run.data.shared, 30, {u"张三"_s, u"李四"_s, u"王五"_s});
    ScriptedPrompter prompter;
    AuditTrailWindow window(run.data, prompter);
    auto *operatorBox = child<QLineEdit>(&window, u"编辑框_操作员"_s);
    // Spies on the model's count signal before any query runs.
    QSignalSpy counts(window.findChild<AuditTrailModel *>(), &AuditTrailModel::counted);
    // Three queries are asked for in a row without waiting, so the counts for the first two are
    // still out when the last one starts.
    for (const QString &name : {u"张三"_s, u"李四"_s, u"赵六"_s}) {
        operatorBox->setText(name);
        child<QPushButton>(&window, u"按钮_查询"_s)->click();
    }
    waitForBackgroundReads(&window);
    // Only the last query's count arrives, and it is 0 because no event was written for 赵六.
    QCOMPARE(counts.size(), 1);
    QCOMPARE(counts.first().first().toLongLong(), 0);
    QCOMPARE(statusOf(&window), u"共 0 条记录"_s);
    QCOMPARE(listOf(&window)->model()->rowCount(), 0);
}

void AuditTrailWindowTest::changesAreShownReadablyAndWholeInTheTip()
{
    RunDirectoryFixture run;
    AuditRecord correction =
        testing::auditRow("2026-03-01 08:05:09", u"张三"_s, u"一号库"_s, AuditAction::Correction);
    // The second field has no after value, so its text ends just after the arrow.
    correction.changes =
        auditFieldsText({{u"现金"_s, u"100"_s, u"1,000.5"_s}, {u"备注"_s, u"旧"_s, {}}});
    testing::addAuditRows(run.data.shared, {correction});
    ScriptedPrompter prompter;
    AuditTrailWindow window(run.data, prompter);
    waitForBackgroundReads(&window);

    QTableView *list = listOf(&window);
    QCOMPARE(cell(list, 0, int(AuditShownColumn::Time)), u"2026-03-01 08:05:09"_s);
    QCOMPARE(cell(list, 0, int(AuditShownColumn::Action)), u"更正"_s);
    QCOMPARE(cell(list, 0, int(AuditShownColumn::Count)), u"4"_s);
    const QModelIndex changes = list->model()->index(0, int(AuditShownColumn::Changes));
    // In the cell, the fields are joined by "; "; in the tip, each field is on a line of its own.
    QCOMPARE(changes.data().toString(), u"现金: 100 → 1,000.5; 备注: 旧 → "_s);
    QCOMPARE(changes.data(Qt::ToolTipRole).toString(), u"现金: 100 → 1,000.5\n备注: 旧 → "_s);
}

QTEST_MAIN(AuditTrailWindowTest)
#include "tst_audit_trail_window.moc"
