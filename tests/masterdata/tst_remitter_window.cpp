/*
 * Drives the remitter window and checks its grid, its hidden next-number box, its balloons, the
 * question prompt and the stored remitters. RemitterDriver seeds remitters and remittances, then
 * builds and shows the window, so the grid and the next number start from the seeded rows. add
 * types a name and clicks the add button. deleteByMenu right-clicks the grid and triggers its one
 * menu action. gridOf turns stored "number|name" strings into the grid rows expected, so results
 * can be compared with the store.
 */
#include "ledger_fixture.h"
#include "masterdata/remitter_window.h"
#include "widgets/advanced_grid.h"

#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <memory>

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

namespace {

// The column order matches the "number|name" strings the tests pass in.
const QStringList remitterColumns{u"序号"_s, u"姓名"_s};

class RemitterDriver {
public:
    // remitters as "number|name"; remittances as the remitter's name.
    RemitterDriver(Backend backend, const QStringList &remitters,
                   const QStringList &remittances = {})
        : fixture(backend)
    {
        // Each remitter string splits into number then name, in remitterColumns order.
        for (const QString &remitter : remitters)
            fixture.insert(LedgerTable::Remitters, remitterColumns, remitter.split(u'|'));
        // Every remittance gets the same number RMB00001 and cash of 5000; only the remitter's
        // name varies.
        for (const QString &remitter : remittances) {
            fixture.insert(LedgerTable::Remittances, {u"人民币编号"_s, u"汇款人"_s, u"现金"_s},
                           {u"RMB00001"_s, remitter, u"5000"_s});
        }
        // Built after seeding, so the window opens on the stored rows.
        window = std::make_unique<RemitterWindow>(fixture.data, fixture.prompter);
        showWindow(window.get());
    }

    QLineEdit *name() { return control<QLineEdit>(window.get(), u"编辑框_姓名"_s); }
    // The hidden box holding the number the next added remitter will get.
    QLineEdit *nextNumber() { return control<QLineEdit>(window.get(), u"编辑框1"_s); }
    AdvancedGrid *grid() { return control<AdvancedGrid>(window.get(), u"高级表格1"_s); }
    QMenu *menu() { return control<QMenu>(window.get(), u"菜单"_s); }

    void add(const QString &typed)
    {
        typeText(name(), typed);
        QTest::mouseClick(control<QPushButton>(window.get(), u"按钮_添加姓名"_s), Qt::LeftButton);
    }

    // Right-clicks the grid, on the data row (from 1) or below the rows, and picks "删除".
    void deleteByMenu(int row)
    {
        QTableView *view = grid()->view();
        // A data row is hit at the center of its column-1 cell, at model row row - 1. Row 0 hits a
        // point 20 pixels in and 5 pixels above the viewport's bottom, which these tests rely on
        // being below every row.
        const QPoint point = row > 0 ? view->visualRect(view->model()->index(row - 1, 1)).center()
                                     : QPoint(20, view->viewport()->height() - 5);
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, point);
        // The right-click must open the menu holding only 删除.
        QVERIFY(menu()->isVisible());
        QCOMPARE(menu()->actions().size(), 1);
        QCOMPARE(menu()->actions().first()->text(), u"删除"_s);
        menu()->actions().first()->trigger();
        // The menu is hidden so that a later call starts with it closed.
        menu()->hide();
    }

    // The grid's rows, header included, as "row number|name|number".
    QStringList gridRows()
    {
        QStringList rows;
        // Grid row 0 is the header, so the first string holds the column titles.
        for (int row = 0; row < grid()->rowCount(); ++row) {
            QStringList texts;
            for (int column = 0; column < grid()->columnCount(); ++column)
                texts << grid()->text(row, column);
            rows << texts.join(u'|');
        }
        return rows;
    }

    QStringList stored() { return fixture.rows(LedgerTable::Remitters, remitterColumns); }
    QStringList balloons() const { return fixture.prompter.texts(PromptKind::Balloon); }

    LedgerFixture fixture;
    std::unique_ptr<RemitterWindow> window;
};

// The grid a list of stored remitters gives.
QStringList gridOf(const QStringList &remitters)
{
    // The grid shows row number, name, then number, while the stored strings put the number first.
    // For example, "D002|O'Hara" at index 1 becomes "2|O'Hara|D002".
    QStringList rows{u"序号|姓名|编号"_s};
    for (int i = 0; i < remitters.size(); ++i) {
        rows << u"%1|%2|%3"_s.arg(i + 1).arg(remitters.at(i).section(u'|', 1),
                                             remitters.at(i).section(u'|', 0, 0));
    }
    return rows;
}

QStringList numberedRemitters(int count)
{
    QStringList remitters;
    // Numbers are zero-padded to three digits, so 9 gives "D009|汇款人9".
    for (int i = 1; i <= count; ++i)
        remitters << u"D%1|汇款人%2"_s.arg(i, 3, 10, QLatin1Char('0')).arg(i);
    return remitters;
}

} // namespace

class TestRemitterWindow : public QObject {
    Q_OBJECT

private slots:
    void opensWithGridAndNextNumber();
    void add_data();
    void add();
    void addThatTheStoreRefusesSaysSo_data();
    void addThatTheStoreRefusesSaysSo();
    void numbering_data();
    void numbering();
    void remove_data();
    void remove();
    void remitterCanBeDeletedOnceItsRemittancesAreGone_data();
    void remitterCanBeDeletedOnceItsRemittancesAreGone();
};

void TestRemitterWindow::opensWithGridAndNextNumber()
{
    const QStringList remitters{u"D001|王建国"_s, u"D002|O'Hara"_s};
    RemitterDriver driver(Backend::Sqlite, remitters);

    QCOMPARE(driver.window->windowTitle(), u"汇款人增加"_s);
    QCOMPARE(driver.window->size(), QSize(303, 381));
    QCOMPARE(driver.gridRows(), gridOf(remitters));
    QCOMPARE(driver.grid()->columnWidth(0), 40);
    QCOMPARE(driver.grid()->columnWidth(1), 200);
    // A width of 0 keeps the number column out of sight.
    QCOMPARE(driver.grid()->columnWidth(2), 0);
    QVERIFY(driver.nextNumber()->isHidden());
    // With D001 and D002 stored, the next number is D003.
    QCOMPARE(driver.nextNumber()->text(), u"D003"_s);
    QVERIFY(driver.fixture.prompter.prompts().isEmpty());
}

void TestRemitterWindow::add_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("balloon");
    QTest::addColumn<QString>("stored"); // empty when nothing is stored

    const QString added = u"添录取成功！！"_s;
    const QString fillIn = u"请填写姓名！！"_s;
    for (const auto &[label, backend] : backends()) {
        const char *l = label.constData();
        QTest::addRow("%s: new", l) << backend << u"李秀英"_s << added << u"李秀英"_s;
        // Leading blanks are trimmed before storing. The trimmed name is also what is compared
        // with stored names, which makes "  王建国" a duplicate.
        QTest::addRow("%s: blanks before a new name", l)
            << backend << u"  O'Hara"_s << added << u"O'Hara"_s;
        QTest::addRow("%s: blanks before a stored name", l)
            << backend << u"  王建国"_s << u"已经存在这个名称，无需重复增加！"_s << QString();
        QTest::addRow("%s: empty", l) << backend << QString() << fillIn << QString();
        // Both an empty name and a blank-only name get the fill-in balloon.
        QTest::addRow("%s: only blanks", l) << backend << u"   "_s << fillIn << QString();
    }
}

void TestRemitterWindow::add()
{
    QFETCH(Backend, backend);
    QFETCH(QString, typed);
    QFETCH(QString, balloon);
    QFETCH(QString, stored);
    const QStringList before{u"D001|王建国"_s};
    RemitterDriver driver(backend, before);
    // Counts remitterStored emissions, expected once for each remitter actually stored.
    QSignalSpy storedSignal(driver.window.get(), &RemitterWindow::remitterStored);

    driver.add(typed);

    QCOMPARE(driver.balloons(), QStringList{balloon});
    // On refusal nothing is stored, no signal is sent and the box keeps what was typed.
    if (stored.isEmpty()) {
        QCOMPARE(storedSignal.count(), 0);
        QCOMPARE(driver.stored(), before);
        QCOMPARE(driver.name()->text(), typed);
        return;
    }
    // The new remitter takes D002, and the hidden box moves on to D003.
    const QStringList after = before + QStringList{u"D002|"_s + stored};
    QCOMPARE(storedSignal.count(), 1);
    QCOMPARE(driver.stored(), after);
    QCOMPARE(driver.gridRows(), gridOf(after));
    QCOMPARE(driver.name()->text(), QString());
    QCOMPARE(driver.nextNumber()->text(), u"D003"_s);
}

void TestRemitterWindow::addThatTheStoreRefusesSaysSo_data()
{
    QTest::addColumn<Backend>("backend");
    for (const auto &[label, backend] : backends())
        QTest::newRow(label.constData()) << backend;
}

// A name longer than a text column holds.
void TestRemitterWindow::addThatTheStoreRefusesSaysSo()
{
    QFETCH(Backend, backend);
    RemitterDriver driver(backend, {u"D001|王建国"_s});
    QSignalSpy storedSignal(driver.window.get(), &RemitterWindow::remitterStored);

    // 256 characters, more than a text column holds, so the store refuses after the window's own
    // checks pass.
    driver.add(QString(256, u'汇'));

    const QStringList balloons = driver.balloons();
    QCOMPARE(balloons.size(), 1);
    // The balloon adds the store's reason after the fixed prefix.
    QVERIFY2(balloons.first().startsWith(u"添加信息失败！！"_s) &&
                 balloons.first().size() > QStringLiteral("添加信息失败！！").size(),
             qPrintable(balloons.first()));
    QCOMPARE(storedSignal.count(), 0);
    QCOMPARE(driver.stored(), QStringList{u"D001|王建国"_s});
}

void TestRemitterWindow::numbering_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("number");

    for (const auto &[label, backend] : backends()) {
        QTest::addRow("%s: first", label.constData()) << backend << 0 << u"D001"_s;
        // Nine stored remitters, D001 to D009, give D010, still padded to three digits.
        QTest::addRow("%s: tenth", label.constData()) << backend << 9 << u"D010"_s;
    }
}

void TestRemitterWindow::numbering()
{
    QFETCH(Backend, backend);
    QFETCH(int, stored);
    QFETCH(QString, number);
    RemitterDriver driver(backend, numberedRemitters(stored));
    QCOMPARE(driver.nextNumber()->text(), number);

    driver.add(u"新汇款人"_s);

    // The added remitter is stored with exactly the number the box showed.
    QCOMPARE(driver.stored().last(), number + u"|新汇款人"_s);
}

void TestRemitterWindow::remove_data()
{
    QTest::addColumn<Backend>("backend");
    // grid row from 1; 0: the cursor was never on a row; -1: neither, but the grid got the
    // keyboard focus (as from Tab, or from the window manager when the window is activated)
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("balloon");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("deleted");

    for (const auto &[label, backend] : backends()) {
        const char *l = label.constData();
        // Grid row 2, O'Hara, is named by no remittance.
        QTest::addRow("%s: unused, OK", l)
            << backend << 2 << true << u"删除成功！！！"_s << true << true;
        QTest::addRow("%s: unused, Cancel", l)
            << backend << 3 << false << QString() << true << false;
        // Grid row 1, 王建国, has a remittance, so deletion is refused before any question.
        QTest::addRow("%s: used by a remittance", l)
            << backend << 1 << true << u"已录入信息，不能删除！！"_s << false << false;
        QTest::addRow("%s: no row under the cursor", l)
            << backend << 0 << true << u"未选择，请重新选择！！"_s << false << false;
        // Keyboard focus on the grid must not count as a chosen row.
        QTest::addRow("%s: no row chosen, the grid focused from the keyboard", l)
            << backend << -1 << true << u"未选择，请重新选择！！"_s << false << false;
    }
}

void TestRemitterWindow::remove()
{
    QFETCH(Backend, backend);
    QFETCH(int, row);
    QFETCH(bool, answer);
    QFETCH(QString, balloon);
    QFETCH(bool, asked);
    QFETCH(bool, deleted);
    const QStringList remitters{u"D001|王建国"_s, u"D002|O'Hara"_s, u"D003|李秀英"_s};
    // Only 王建国 gets a remittance.
    RemitterDriver driver(backend, remitters, {u"王建国"_s});
    // The scripted answer stays unused when no question is asked, which scriptUsedUp then reports.
    driver.fixture.prompter.answerQuestion(answer);
    if (row > 0)
        clickRow(driver.grid()->view(), row - 1);
    if (row < 0) {
        // Focus is set only once the window is active, so setFocus takes effect and hasFocus can
        // be checked.
        QVERIFY(QTest::qWaitForWindowActive(driver.window.get()));
        driver.grid()->view()->setFocus(Qt::TabFocusReason);
        QVERIFY(driver.grid()->view()->hasFocus());
    }

    // qMax turns -1 into 0, so that case also right-clicks below the rows.
    driver.deleteByMenu(qMax(row, 0));

    QStringList remaining = remitters;
    // Only cases with a data row (row ≥ 1) delete, so row - 1 is a valid index.
    if (deleted)
        remaining.removeAt(row - 1);
    QCOMPARE(driver.stored(), remaining);
    QCOMPARE(driver.gridRows(), gridOf(remaining));
    QCOMPARE(driver.balloons(), balloon.isEmpty() ? QStringList() : QStringList{balloon});
    // The script is used up exactly when the question was asked and consumed the answer.
    QCOMPARE(driver.fixture.prompter.scriptUsedUp(), asked);
    if (asked) {
        const Prompt &question = driver.fixture.prompter.prompts().first();
        QCOMPARE(question.kind, PromptKind::Question);
        // The question names the remitter, then its number in full-width parentheses.
        QCOMPARE(question.text, u"真的删除此条记录吗？\n%1（%2）"_s.arg(
                                    remitters.at(row - 1).section(u'|', 1),
                                    remitters.at(row - 1).section(u'|', 0, 0)));
        QCOMPARE(question.caption, u"提示信息"_s);
    }
}

void TestRemitterWindow::remitterCanBeDeletedOnceItsRemittancesAreGone_data()
{
    addThatTheStoreRefusesSaysSo_data();
}

void TestRemitterWindow::remitterCanBeDeletedOnceItsRemittancesAreGone()
{
    QFETCH(Backend, backend);
    // A name with a single quote exercises both the remittance lookup and the deletion.
    RemitterDriver driver(backend, {u"D001|李's 师傅"_s}, {u"李's 师傅"_s});
    // First attempt, with no answer scripted: the remittance blocks deletion before any question.
    clickRow(driver.grid()->view(), 0);
    driver.deleteByMenu(1);
    QCOMPARE(driver.stored(), QStringList{u"D001|李's 师傅"_s});

    // Removes every remittance directly, so the remitter is no longer in use.
    QVERIFY(driver.fixture.data.shared.execute(u"DELETE FROM \"汇款明细库\""_s));
    driver.fixture.prompter.answerQuestion(true);
    // The row is chosen again before the second right-click.
    clickRow(driver.grid()->view(), 0);
    driver.deleteByMenu(1);

    QVERIFY(driver.stored().isEmpty());
    // Both attempts report, in order: the refusal, then the success.
    QCOMPARE(driver.balloons(), (QStringList{u"已录入信息，不能删除！！"_s, u"删除成功！！！"_s}));
}

QTEST_MAIN(TestRemitterWindow)
#include "tst_remitter_window.moc"
