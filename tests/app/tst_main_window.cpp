/*
 * Drives the main window through its actions and checks what the shell does with them. It covers
 * which entries the logged-in account may use, when entries are enabled, how embedded working
 * windows replace one another and fill the client area, and where menus and owned or modal windows
 * open. It also checks what closing saves and backs up. Each test builds a fresh
 * RunDirectoryFixture, a ScriptedPrompter that records prompts and answers questions and inputs
 * from what the test queued, and a MainWindow over both. Tests that need the real windows call
 * wireShellWindows; the others install their own callbacks through setCommand, setEmbeddedFactory
 * or setRestartHandler.
 */
#include "app/main_window.h"
#include "app/shell_wiring.h"
#include "approval/approval_window.h"
#include "background_reads.h"
#include "data/settings_catalogue.h"
#include "lists/ledger_list_model.h"
#include "purchasing/purchase_entry_window.h"
#include "run_directory_fixture.h"
#include "sales/sales_table_window.h"
#include "widgets/advanced_grid.h"
#include "widgets/scripted_prompter.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace cxycg;
using cxycg::testing::RunDirectoryFixture;

namespace {

// Finds an action by object name, which the tests take to be the entry's shown text, or that text
// behind 工具条_ for a toolbar copy. findChild searches the whole tree and returns null when nothing
// has that name.
QAction *action(QWidget *window, const QString &text)
{
    return window->findChild<QAction *>(text);
}

} // namespace

// Qt Test runs each private slot as a test case. A slot ending in _data adds the rows that the
// slot of the same name reads back with QFETCH, so that slot runs once per row.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void restoreIsForTheAdministratorOnly_data();
    void restoreIsForTheAdministratorOnly();
    void auditTrailIsShownToTheAdministratorOnly_data();
    void auditTrailIsShownToTheAdministratorOnly();
    void auditEntryFollowsTheLogin();
    void entriesWithoutAWindowAreDisabled();
    void shellWindowsAreWiredIn();
    void approvalWindowIsEmbeddedAndSplitsOutliveIt();
    void approvalPreviewIsEmbedded();
    void embeddingOneWindowDestroysTheOther();
    void embeddedWindowFillsTheClientArea();
    void bareViewClosesTheWorkingWindows();
    void settingsEntryDropsTheMenuBelowTheToolbar();
    void restartAsksFirst_data();
    void restartAsksFirst();
    void closeSavesOperatorSettingsAndBacksUp_data();
    void closeSavesOperatorSettingsAndBacksUp();
    void closeSaysAFailedBackup();
    void restoreWindowOpensOverTheMainWindow();
    void calendarAndWallpaperFollowTheSettings();
    void menuLettersChooseTheirEntries_data();
    void menuLettersChooseTheirEntries();
    void correctionIsModalOverTheMainWindow();
    void modalWindowsFitTheScreen_data();
    void modalWindowsFitTheScreen();
};

void MainWindowTest::restoreIsForTheAdministratorOnly_data()
{
    // The account is the one handed to the fixture, so it is the login's account, not anything
    // shown in the window.
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("opens");
    // Only the exact lower-case name opens; the "Admin" row below shows the check tells case
    // apart.
    QTest::newRow("admin") << QStringLiteral("admin") << true;
    QTest::newRow("operator") << QStringLiteral("张三") << false;
    // The account the login recorded decides; an operator named like the admin in another case
    // is not the admin.
    QTest::newRow("Admin") << QStringLiteral("Admin") << false;
}

void MainWindowTest::restoreIsForTheAdministratorOnly()
{
    QFETCH(QString, account);
    QFETCH(bool, opens);
    RunDirectoryFixture run(account);
    ScriptedPrompter prompter;
    MainWindow window(run.session, run.data, prompter);
    bool opened = false;
    // The restore command only raises a flag, so the test sees whether the entry got past the
    // permission check, not what restore does.
    window.setCommand(ShellCommand::DatabaseRestore, [&] { opened = true; });
    // A status text claiming "admin" changes nothing.
    window.setStatusText(1, QStringLiteral("admin"));
    // Triggering the action runs the same path as choosing the menu entry.
    action(&window, QStringLiteral("H 系统恢复历史记录"))->trigger();
    QCOMPARE(opened, opens);
    // The admin sees no prompt at all; anyone else gets exactly one message, with the caption 提示,
    // and the command does not run.
    if (opens) {
        QVERIFY(prompter.prompts().isEmpty());
    } else {
        QCOMPARE(prompter.texts(PromptKind::Message),
                 QStringList{QStringLiteral("此操作权限 仅管理员有权操作")});
        QCOMPARE(prompter.prompts().first().caption, QStringLiteral("提示"));
    }
}

void MainWindowTest::auditTrailIsShownToTheAdministratorOnly_data()
{
    // Reuses the restore rows, so the same three accounts decide the audit entry.
    restoreIsForTheAdministratorOnly_data();
}

void MainWindowTest::auditTrailIsShownToTheAdministratorOnly()
{
    QFETCH(QString, account);
    QFETCH(bool, opens);
    RunDirectoryFixture run(account);
    ScriptedPrompter prompter;
    MainWindow window(run.session, run.data, prompter);
    // Wires in the real shell windows; the last argument is a callback the test has no use for, so
    // it does nothing.
    wireShellWindows(window, run.session, run.data, prompter, [] {});
    QAction *entry = action(&window, QStringLiteral("J 审计记录"));
    // Visibility of the entry alone hides it from operators; the trigger below checks that the
    // command itself refuses too.
    QCOMPARE(entry->isVisible(), opens);

    // Triggered by other means than the menu, it still opens for the administrator alone.
    entry->trigger();
    // The trail is looked up as a child of the main window, so it has to be parented to it; for an
    // operator nothing by that name may exist.
    QWidget *trail = window.findChild<QWidget *>(QStringLiteral("审计记录"));
    QCOMPARE(trail != nullptr, opens);
    if (opens) {
        QCOMPARE(trail->windowTitle(), QStringLiteral("审计记录"));
        QVERIFY(trail->isVisible());
        // Lets the trail's background reads end before the window and the fixture's data are torn
        // down at the end of the test.
        testing::waitForBackgroundReads(trail);
    } else {
        QCOMPARE(prompter.texts(PromptKind::Message),
                 QStringList{QStringLiteral("此操作权限 仅管理员有权操作")});
    }
}

// The main window is made before anyone logs in: the entry follows the account the login
// recorded.
void MainWindowTest::auditEntryFollowsTheLogin()
{
    // A fixture with no account, as before the login has run.
    RunDirectoryFixture run{QString()};
    ScriptedPrompter prompter;
    MainWindow window(run.session, run.data, prompter);
    QAction *entry = action(&window, QStringLiteral("J 审计记录"));
    QVERIFY(!entry->isVisible());
    // The account is set on the shared session, and applyOperatorSettings is then called so the
    // window reads it again.
    run.session.account = QStringLiteral("admin");
    window.applyOperatorSettings();
    QVERIFY(entry->isVisible());
}

void MainWindowTest::entriesWithoutAWindowAreDisabled()
{
    RunDirectoryFixture run;
    ScriptedPrompter prompter;
    MainWindow window(run.session, run.data, prompter);
    QAction *entry = action(&window, QStringLiteral("S 送货单录入"));
    // With no command installed the delivery-note entry is disabled; installing one, even a no-op,
    // enables it.
    QVERIFY(!entry->isEnabled());
    window.setCommand(ShellCommand::PurchaseEntry, [] {});
    QVERIFY(entry->isEnabled());
    // The restart entry is enabled with no command set, while 客户表, which needs an embedded window
    // factory, stays disabled here.
    QVERIFY(action(&window, QStringLiteral("X 系统重启"))->isEnabled());
    QVERIFY(!action(&window, QStringLiteral("K 客户表"))->isEnabled());
}

void MainWindowTest::shellWindowsAreWiredIn()
{
    RunDirectoryFixture run;
    ScriptedPrompter prompter;
    MainWindow window(run.session, run.data, prompter);
    wireShellWindows(window, run.session, run.data, prompter, [] {});
    // Two of these entries share the letter S, so they are told apart by their full text.
    for (const char *entry : {"Y 系统用户名设置", "M 系统名称打印设置", "C 系统仓库名称设置",
                              "S 系统默认设置", "H 系统恢复历史记录", "S 送货单录入"}) {
        QVERIFY2(action(&window, QString::fromUtf8(entry))->isEnabled(), entry);
    }
    // The site window is owned, not modal, and opened once however often it is asked for.
    for (int i = 0; i < 2; ++i)
        action(&window, QStringLiteral("C 系统仓库名称设置"))->trigger();
    QList<QWidget *> sites;
    // A child made with the Qt::Window flag counts as a top-level widget, so the site window is
    // found here although it is parented to the main window.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->windowTitle() == QStringLiteral("项目名称增加") && top->isVisible())
            sites << top;
    }
    // One visible window after two triggers shows the second request reused the first window.
    QCOMPARE(sites.size(), 1);
    QVERIFY(!sites.first()->isModal());
    // Its parent is the main window, so it is destroyed with it.
    QCOMPARE(sites.first()->parentWidget(), &window);
}

// The preview's two menu entries and its toolbar entry embed it; another working window
// replaces it.
void MainWindowTest::approvalPreviewIsEmbedded()
{
    RunDirectoryFixture run;
    ScriptedPrompter prompter;
    MainWindow window(run.session, run.data, prompter);
    wireShellWindows(window, run.session, run.data, prompter, [] {});
    for (const QString &entry : {QStringLiteral("S 审批预览"), QStringLiteral("S 审批入库浏览"),
                                 QStringLiteral("工具条_S 审批预览")}) {
        // The check covers both that the action exists and that wiring enabled it, before it is
        // triggered.
        QAction *opening = action(&window, entry);
        QVERIFY2(opening && opening->isEnabled(), qPrintable(entry));
        opening->trigger();
        // Whether each trigger makes a new preview or keeps the old one, the embedded window must
        // be the one named 预览审批.
        QVERIFY(window.embeddedWindow());
        QCOMPARE(window.embeddedWindow()->objectName(), QStringLiteral("预览审批"));
    }
    // QPointer clears itself when the widget is deleted, which is how the test sees the
    // replacement destroyed the preview.
    QPointer<QWidget> preview = window.embeddedWindow();
    action(&window, QStringLiteral("S 审批入库签字"))->trigger();
    QVERIFY(preview.isNull());
}

void MainWindowTest::approvalWindowIsEmbeddedAndSplitsOutliveIt()
{
    RunDirectoryFixture run;
    ScriptedPrompter prompter;
    MainWindow window(run.session, run.data, prompter);
    wireShellWindows(window, run.session, run.data, prompter, [] {});
    QSqlQuery insert(run.data.shared.connection());
    // One unapproved line of quantity 10 in warehouse 一号库, which the approval window will list.
    QVERIFY(insert.exec(QStringLiteral(
        "INSERT INTO \"采购出入库\" (\"仓库名称\", \"CD单号\", \"商品名称\", \"商品数量\", "
        "\"采购单价\", \"销售单价\", \"审批签名\") "
        "VALUES ('一号库', 'CD2024050001', '螺丝', '10', '2', '3', '未审批')")));
    // The toolbar copy of the approval entry is enabled by the wiring, like the menu entry.
    QVERIFY(action(&window, QStringLiteral("工具条_S 审批入库签字"))->isEnabled());

    // Opens the approval window through the menu and picks 一号库 in its project box. It returns null
    // if the embedded window is not an ApprovalWindow, which the QVERIFY after each call catches.
    const auto openApproval = [&window] {
        action(&window, QStringLiteral("S 审批入库签字"))->trigger();
        auto *approval = qobject_cast<ApprovalWindow *>(window.embeddedWindow());
        if (approval) {
            auto *projects = approval->findChild<QComboBox *>(QStringLiteral("组合框_项目查找"));
            projects->setCurrentIndex(projects->findText(QStringLiteral("一号库")));
            // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so
            // the test emits it to run the handler a real pick would.
            emit projects->activated(projects->currentIndex());
        }
        return approval;
    };
    QPointer<ApprovalWindow> first = openApproval();
    QVERIFY(first);
    // Before any change the totals in status field 7 read zero.
    QCOMPARE(window.statusText(7),
             QStringLiteral("采购金额：0.00 大写：零  销售总金额：0.00  大写：零"));
    first->upperGrid()->setCurrentCell(1, 4);
    // The queued input answers the quantity prompt that changeQuantity raises for the current
    // cell, lowering 10 to 7.
    prompter.answerInput(QStringLiteral("7"));
    first->changeQuantity();

    // The lowered quantity left a split row behind, which outlives the window. A later window
    // shows the stored quantity; lowered there once more and approved, the line is split once.
    ApprovalWindow *second = openApproval();
    // Opening the second window destroyed the first, so its unsaved state cannot reach the
    // approval below.
    QVERIFY(first.isNull());
    QVERIFY(second);
    // Fills 编辑框1 with the line's CD number and 编辑框3 with a text before approving.
    second->findChild<QLineEdit *>(QStringLiteral("编辑框1"))
        ->setText(QStringLiteral("CD2024050001"));
    second->findChild<QLineEdit *>(QStringLiteral("编辑框3"))->setText(QStringLiteral("五月货款"));
    second->upperGrid()->setCurrentCell(1, 4);
    // Column 7 still reads the stored 10, not the 7 entered in the first window.
    QCOMPARE(second->upperGrid()->text(1, 7), QStringLiteral("10"));
    prompter.answerInput(QStringLiteral("7"));
    second->changeQuantity();
    // Emits the grid's release signal as a left click would, so whatever follows a click on the
    // grid runs before approve.
    emit second->upperGrid()->mouseReleased(Qt::LeftButton, QPoint());
    second->approve();
    // Traced numbers: lowering 10 to 7 and approving leaves 3 in the one 采购出入库 row and puts 7 in
    // 采购出入库的副本.
    QCOMPARE(run.data.shared.scalar(QStringLiteral("SELECT \"商品数量\" FROM \"采购出入库\"")),
             QVariant(QStringLiteral("3")));
    QCOMPARE(run.data.shared.scalar(QStringLiteral("SELECT COUNT(*) FROM \"采购出入库\"")).toInt(),
             1);
    QCOMPARE(
        run.data.shared.scalar(QStringLiteral("SELECT \"商品数量\" FROM \"采购出入库的副本\"")),
        QVariant(QStringLiteral("7")));
}

void MainWindowTest::embeddingOneWindowDestroysTheOther()
{
    RunDirectoryFixture run;
    ScriptedPrompter prompter;
    MainWindow window(run.session, run.data, prompter);
    // Each factory makes a plain widget parented to the widget the window passes in, named so the
    // test can tell which one is embedded.
    window.setEmbeddedFactory(EmbeddedWindow::SalesTable, [](QWidget *parent) {
        auto *sales = new QWidget(parent);
        sales->setObjectName(QStringLiteral("销售表"));
        return sales;
    });
    window.setEmbeddedFactory(EmbeddedWindow::Approval, [](QWidget *parent) {
        auto *approval = new QWidget(parent);
        approval->setObjectName(QStringLiteral("出入库"));
        return approval;
    });
    QAction *customerTable = action(&window, QStringLiteral("K 客户表"));
    customerTable->trigger();
    QPointer<QWidget> sales = window.embeddedWindow();
    QVERIFY(sales);
    QCOMPARE(sales->objectName(), QStringLiteral("销售表"));
    // The customer-table entry stays checked while its window is embedded.
    QVERIFY(customerTable->isChecked());
    // A status text the sales window would have set, so the test can see it cleared when another
    // window takes its place.
    window.setStatusText(7, QStringLiteral("销售表状态"));

    action(&window, QStringLiteral("S 审批入库签字"))->trigger();
    QVERIFY(sales.isNull());
    QCOMPARE(window.embeddedWindow()->objectName(), QStringLiteral("出入库"));
    // Replacing the window unchecks its entry and empties status field 7.
    QVERIFY(!customerTable->isChecked());
    QCOMPARE(window.statusText(7), QString());
}

void MainWindowTest::embeddedWindowFillsTheClientArea()
{
    RunDirectoryFixture run;
    ScriptedPrompter prompter;
    MainWindow window(run.session, run.data, prompter);
    window.setEmbeddedFactory(EmbeddedWindow::ApprovalPreview,
                              [](QWidget *parent) { return new QWidget(parent); });
    // The window is shown at a set size first, so the embed happens into a laid-out client area.
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.embed(EmbeddedWindow::ApprovalPreview));
    // The last size is small enough that the calendar's offset from the bottom can pass the top,
    // which exercises the qMax clamp.
    for (const QSize size : {QSize(1200, 800), QSize(800, 500), QSize(700, 300)}) {
        window.resize(size);
        // Gives the resize event time to be handled and the children to be laid out again before
        // their geometry is read.
        QTest::qWait(10);
        const QWidget *client = window.centralWidget();
        // The preview sits one pixel in from the left, as it always has.
        QCOMPARE(window.embeddedWindow()->geometry(), client->rect().adjusted(1, 0, 0, 0));
        const QLabel *wallpaper = window.findChild<QLabel *>(QStringLiteral("图片框1"));
        QCOMPARE(wallpaper->geometry(), client->rect());
        const QWidget *calendar = window.findChild<QWidget *>(QStringLiteral("农历月历1"));
        QCOMPARE(calendar->size(), QSize(365, 262));
        // For example, a client 1000 px wide puts the calendar at x 620, so its 365 px width ends
        // 15 px short of the right edge.
        QCOMPARE(calendar->x(), client->width() - 380);
        // 269 px up from the wallpaper's bottom, but never above the wallpaper's top.
        QCOMPARE(calendar->y(), qMax(0, client->height() - 269));
    }
}

void MainWindowTest::bareViewClosesTheWorkingWindows()
{
    RunDirectoryFixture run;
    ScriptedPrompter prompter;
    MainWindow window(run.session, run.data, prompter);
    window.setEmbeddedFactory(EmbeddedWindow::SalesTable,
                              [](QWidget *parent) { return new QWidget(parent); });
    QVERIFY(window.embed(EmbeddedWindow::SalesTable));
    QPointer<QWidget> embedded = window.embeddedWindow();
    // Two owned top-level windows. The cash-flow one deletes itself on close, so it can be watched
    // through a QPointer.
    auto *cashFlow = new QWidget(&window, Qt::Window);
    cashFlow->setAttribute(Qt::WA_DeleteOnClose);
    auto *sites = new QWidget(&window, Qt::Window);
    cashFlow->show();
    sites->show();
    // The flag decides the bare view's effect: tracked with true, the window is closed; with
    // false, it stays open, as the last check shows.
    window.trackOwnedWindow(cashFlow, true);
    window.trackOwnedWindow(sites, false);
    QPointer<QWidget> cashFlowAlive = cashFlow;

    // The toolbar's 界面 entry returns to the bare view.
    window.findChild<QAction *>(QStringLiteral("工具条_界面"))->trigger();
    // The embedded window is gone as soon as the trigger returns.
    QVERIFY(embedded.isNull());
    // A widget with WA_DeleteOnClose is deleted later from the event loop, so the test waits for
    // that rather than checking at once.
    QTRY_VERIFY(cashFlowAlive.isNull());
    QVERIFY(sites->isVisible());
}

void MainWindowTest::settingsEntryDropsTheMenuBelowTheToolbar()
{
    RunDirectoryFixture run;
    ScriptedPrompter prompter;
    MainWindow window(run.session, run.data, prompter);
    window.resize(900, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QToolBar *tools = window.findChild<QToolBar *>(QStringLiteral("工具条1"));
    QWidget *entry = nullptr;
    // The settings entry is found by its shown text among the toolbar's buttons.
    for (QToolButton *button : tools->findChildren<QToolButton *>()) {
        if (button->text() == QStringLiteral("系统设置"))
            entry = button;
    }
    QVERIFY(entry);
    // Pressed 10 px in from the button's left edge, at half its height.
    const QPoint pressedAt(10, entry->height() / 2);
    QTest::mousePress(entry, Qt::LeftButton, {}, pressedAt);
    auto *menu = window.findChild<QMenu *>(QStringLiteral("菜单"));
    // The menu pops up from the event loop, so the test waits for it to show.
    QTRY_VERIFY(menu->isVisible());
    // At the mouse's horizontal position, unless that would put the menu off the screen.
    const int screenRight = window.screen()->availableGeometry().right() + 1;
    QCOMPARE(menu->pos().x(), qMin(entry->mapToGlobal(pressedAt).x(), screenRight - menu->width()));
    // The menu's top is the toolbar's bottom edge in screen coordinates.
    QCOMPARE(menu->pos().y(), tools->mapToGlobal(QPoint(0, tools->height())).y());
    // Closed so the popup does not outlive the window it belongs to.
    menu->close();
}

void MainWindowTest::restartAsksFirst_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("ok restarts") << true;
    QTest::newRow("cancel does not") << false;
}

void MainWindowTest::restartAsksFirst()
{
    QFETCH(bool, answer);
    RunDirectoryFixture run;
    ScriptedPrompter prompter;
    // The answer is queued before the window exists, for the question the restart entry asks.
    prompter.answerQuestion(answer);
    MainWindow window(run.session, run.data, prompter);
    bool restarted = false;
    window.setRestartHandler([&] { restarted = true; });
    action(&window, QStringLiteral("X 系统重启"))->trigger();
    // The restart handler runs only when the question is answered yes, and the question is asked
    // in both cases.
    QCOMPARE(restarted, answer);
    QCOMPARE(prompter.prompts().first().text, QStringLiteral("是否重新启动"));
    QCOMPARE(prompter.prompts().first().caption, QStringLiteral("温馨提示!"));
}

void MainWindowTest::closeSavesOperatorSettingsAndBacksUp_data()
{
    // Adds one row per storage backend, each under a column named backend.
    testing::addBackendRows();
}

void MainWindowTest::closeSavesOperatorSettingsAndBacksUp()
{
    QFETCH(Backend, backend);
    RunDirectoryFixture run(QStringLiteral("张三"), backend);
    // The backup directory is made by the test, so a missing directory cannot be why no backup
    // appears.
    QVERIFY(QDir().mkpath(backupDirectory(run.session.runDirectory)));
    SettingsFile settings = run.settings();
    // The change counter starts at 7 so the test can see closing reset it to 0.
    QVERIFY(settings::write(settings, settings::changeCounter(), QStringLiteral("7")));
    ScriptedPrompter prompter;
    {
        MainWindow window(run.session, run.data, prompter);
        window.applyOperatorSettings();
        // The wallpaper is set from the event loop after the settings are applied, so the test
        // waits for it.
        QTRY_COMPARE(window.wallpaperOnShow(), 1);
        window.resize(900, 640);
        window.move(40, 30);
        // Closing saves the settings and backs up; the window is destroyed when the block ends,
        // before anything is read back.
        window.close();
    }
    QCOMPARE(settings::read(settings, settings::wallpaper()), QStringLiteral("1"));
    QCOMPARE(settings::read(settings, settings::changeCounter()), QStringLiteral("0"));
    // The size is stored under the operator's own account, so 900 by 640 belongs to 张三 alone.
    QCOMPARE(settings::read(settings, settings::windowWidth(QStringLiteral("张三"))),
             QStringLiteral("900"));
    QCOMPARE(settings::read(settings, settings::windowHeight(QStringLiteral("张三"))),
             QStringLiteral("640"));
    // Another operator still has the defaults.
    QCOMPARE(settings::read(settings, settings::windowWidth(QStringLiteral("admin"))),
             QStringLiteral("1006"));
    // One backup of the store's kind, under its finished name alone.
    const QStringList backups =
        QDir(backupDirectory(run.session.runDirectory)).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(backups.size(), 1);
    QVERIFY2(backups.first().endsWith(backupSuffix(backend)), qPrintable(backups.first()));
    // The store has been closed by the time the window is gone.
    QVERIFY(!run.data.shared.isOpen());
}

void MainWindowTest::restoreWindowOpensOverTheMainWindow()
{
    RunDirectoryFixture run;
    ScriptedPrompter prompter;
    MainWindow window(run.session, run.data, prompter);
    wireShellWindows(window, run.session, run.data, prompter, [] {});
    window.resize(700, 500);
    window.move(30, 20);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The restore window is opened through the wired entry, over a main window at a known place
    // and size.
    action(&window, QStringLiteral("H 系统恢复历史记录"))->trigger();

    auto *restore = window.findChild<QWidget *>(QStringLiteral("数据库恢复"));
    QVERIFY(restore && restore->isVisible());
    // Compares the two centres; a Manhattan distance of up to 4 px leaves room for rounding and
    // window frames.
    const QPoint offset = restore->geometry().center() - window.geometry().center();
    QVERIFY2(offset.manhattanLength() <= 4,
             qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
}

void MainWindowTest::closeSaysAFailedBackup()
{
    RunDirectoryFixture run;
    const QString backups = backupDirectory(run.session.runDirectory);
    QVERIFY(QDir().mkpath(backups));
    ScriptedPrompter prompter;
    {
        // The window is made before the file is damaged, so only the backup taken on close meets
        // the damage.
        MainWindow window(run.session, run.data, prompter);
        // Another program overwrites the root page of a table.
        QFile file(databaseFilePath(run.session.runDirectory));
        QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(4096));
        // The write must report all 512 bytes, so the damage is certain before the window closes.
        QCOMPARE(file.write(QByteArray(512, '\x5a')), 512);
        file.close();
        window.close();
    }
    // Exactly one message, starting with 数据库备份失败：, followed by whatever the failure reported.
    const QStringList messages = prompter.texts(PromptKind::Message);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith(QStringLiteral("数据库备份失败：")),
             qPrintable(messages.first()));
    // A failed backup leaves no file at all in the backup directory, hidden ones included.
    QCOMPARE(QDir(backups).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void MainWindowTest::calendarAndWallpaperFollowTheSettings()
{
    RunDirectoryFixture run;
    SettingsFile settings = run.settings();
    // The calendar flag is stored as 真.
    QVERIFY(settings::write(settings, settings::calendarShown(), QStringLiteral("真")));
    QVERIFY(settings::write(settings, settings::wallpaper(), QStringLiteral("40")));
    ScriptedPrompter prompter;
    MainWindow window(run.session, run.data, prompter);
    window.applyOperatorSettings();
    window.show();
    QVERIFY(window.calendarShown());
    // A stored number past the last wallpaper starts over at the first.
    QTRY_COMPARE(window.wallpaperOnShow(), 1);
    // The picture has loaded, not just the number.
    const QLabel *wallpaper = window.findChild<QLabel *>(QStringLiteral("图片框1"));
    QVERIFY(!wallpaper->pixmap().isNull());
    // The picture fills its frame, at whatever size the window has.
    for (const QSize size : {QSize(), QSize(900, 600)}) {
        if (size.isValid())
            window.resize(size);
        // deviceIndependentSize divides by the pixmap's device pixel ratio, so on a high-DPI
        // screen the picture is compared in the same logical pixels as the label.
        QTRY_COMPARE(wallpaper->pixmap().deviceIndependentSize().toSize(), wallpaper->size());
    }
    window.setCalendarShown(false);
    QVERIFY(!window.calendarShown());
}

void MainWindowTest::menuLettersChooseTheirEntries_data()
{
    // Each row names the menu, the key pressed in it and the command that must run. The same
    // letter in different menus picks different entries, as C and Y show.
    QTest::addColumn<QString>("menu"); // its caption as shown
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("command");
    QTest::newRow("S 设置, Y") << QStringLiteral("S 设置") << int(Qt::Key_Y)
                               << int(ShellCommand::OperatorAccounts);
    QTest::newRow("S 设置, M") << QStringLiteral("S 设置") << int(Qt::Key_M)
                               << int(ShellCommand::PrintHeaders);
    QTest::newRow("菜单, C") << QStringLiteral("菜单") << int(Qt::Key_C) << int(ShellCommand::Help);
    QTest::newRow("开单, C") << QStringLiteral("开单") << int(Qt::Key_C)
                             << int(ShellCommand::CashFlow);
    QTest::newRow("开单, Y") << QStringLiteral("开单") << int(Qt::Key_Y)
                             << int(ShellCommand::TodaysPurchases);
    QTest::newRow("S 审批, L") << QStringLiteral("S 审批") << int(Qt::Key_L)
                               << int(ShellCommand::BossFunds);
}

// In an open menu, the letter an entry begins with chooses it; the entries show the same texts
// as before.
void MainWindowTest::menuLettersChooseTheirEntries()
{
    QFETCH(QString, menu);
    QFETCH(int, key);
    QFETCH(int, command);
    RunDirectoryFixture run;
    ScriptedPrompter prompter;
    MainWindow window(run.session, run.data, prompter);
    QList<int> ran;
    // Installs a recording command for each value from OperatorAccounts to SpreadsheetImport, so
    // the ran list shows exactly which command a key ran.
    for (int each = int(ShellCommand::OperatorAccounts);
         each <= int(ShellCommand::SpreadsheetImport); ++each) {
        window.setCommand(ShellCommand(each), [&ran, each] { ran << each; });
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QMenu *open = nullptr;
    // The loop keeps the last matching menu, not the first.
    for (QMenu *candidate : window.findChildren<QMenu *>()) {
        // The bar's menus by name (the toolbar's drop-down shares "菜单"), the others by caption.
        if (candidate->objectName() == menu || candidate->menuAction()->iconText() == menu)
            open = candidate;
    }
    QVERIFY(open);
    // Every named entry shows its object name as its text, which is what the action helper relies
    // on.
    for (QAction *entry : open->actions()) {
        if (!entry->isSeparator() && !entry->objectName().isEmpty())
            QCOMPARE(entry->iconText(), entry->objectName());
    }
    // Opens the menu over the window's centre and waits until it is on screen, so the key reaches
    // an open menu.
    open->popup(window.geometry().center());
    QVERIFY(QTest::qWaitForWindowExposed(open));

    QTest::keyClick(open, Qt::Key(key));

    // The command is run from the event loop, so the test waits until exactly the expected one
    // appears.
    QTRY_COMPARE(ran, QList<int>{command});
    QTRY_VERIFY(!open->isVisible());
}

// "X 修改" opens the line in an entry window of its own, modal over the main window: the sales
// table, whose delete would take the line away under the correction, takes no input until the
// correction is closed. The command returns at once, with no event loop of its own.
void MainWindowTest::correctionIsModalOverTheMainWindow()
{
    RunDirectoryFixture run;
    // A warehouse and one unapproved line dated today at midnight, so the day query for 一号库 finds
    // one row.
    QVERIFY(run.data.shared.execute(
        QStringLiteral("INSERT INTO \"仓库添加名称\" (\"仓库名称B\") VALUES ('一号库')")));
    QVERIFY(run.data.shared.execute(
        QStringLiteral("INSERT INTO \"采购出入库\" (\"仓库名称\", \"入库日期\", \"商品名称\", "
                       "\"商品数量\", \"采购单价\", \"CD单号\", \"审批签名\") VALUES ('一号库', "
                       "?, '膨胀螺丝', '3', '2', 'CD9', '未审批')"),
        {QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"))}));
    ScriptedPrompter prompter;
    MainWindow window(run.session, run.data, prompter);
    wireShellWindows(window, run.session, run.data, prompter, [] {});
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    action(&window, QStringLiteral("K 客户表"))->trigger();
    auto *sales = qobject_cast<SalesTableWindow *>(window.embeddedWindow());
    QVERIFY(sales);
    sales->selectProject(QStringLiteral("一号库"));
    // The day query reads in the background, so the row count is checked only after those reads
    // end.
    sales->runDayQuery();
    testing::waitForBackgroundReads(sales);
    QCOMPARE(sales->list().rowCount(), 1);
    // Row 0 is selected so the delete button acts on the inserted line.
    window.findChild<QTableView *>(QStringLiteral("超级列表框1"))->selectRow(0);
    const auto *remove = window.findChild<QPushButton *>(QStringLiteral("按钮_删除"));
    // A click that comes as the user's does, through the window system.
    const auto clickDelete = [&] {
        // Clicks through the window's QWindow, so the window system's modal blocking applies; a
        // click sent straight to the button widget would get around it.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                          remove->mapTo(&window, remove->rect().center()));
    };
    const auto lines = [&] {
        return run.data.shared.scalar(QStringLiteral("SELECT COUNT(*) FROM \"采购出入库\""))
            .toInt();
    };
    // The first delete question is answered no, so the line stays and only the question count
    // shows the click landed.
    prompter.answerQuestion(false);
    clickDelete();
    QCOMPARE(prompter.texts(PromptKind::Question).size(), 1); // the click reaches the button

    // The first entry of the 设置 menu opens the correction.
    window.findChild<QMenu *>(QStringLiteral("设置"))->actions().first()->trigger();

    // The correction is found as the active modal widget, so it must be modal for this lookup to
    // find it.
    auto *correction = qobject_cast<PurchaseEntryWindow *>(QApplication::activeModalWidget());
    QVERIFY(correction);
    QVERIFY(correction->isVisible());
    QCOMPARE(correction->windowModality(), Qt::WindowModal);
    QCOMPARE(correction->parentWidget(), &window);
    QCOMPARE(correction->findChild<QLineEdit *>(QStringLiteral("编辑框_商品名称"))->text(),
             QStringLiteral("膨胀螺丝"));
    clickDelete();
    // Gives a stray click time to arrive before the question count is checked.
    QTest::qWait(20);
    QCOMPARE(prompter.texts(PromptKind::Question).size(), 1); // the click went nowhere
    QCOMPARE(lines(), 1);

    // Closed (the loaded line is let go), the sales table takes clicks again.
    QPointer<QWidget> closing = correction;
    // Closing asks one question of its own. Counted up: 1 from the first delete, 1 from closing
    // and 1 from the last delete make the 3 checked below.
    prompter.answerQuestion(true);
    correction->close();
    QTRY_VERIFY(closing.isNull());
    prompter.answerQuestion(true);
    clickDelete();
    QCOMPARE(prompter.texts(PromptKind::Question).size(), 3);
    QCOMPARE(lines(), 0);
}

void MainWindowTest::modalWindowsFitTheScreen_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("title");
    QTest::newRow("回款详细预览") << QStringLiteral("L 老板资金预览")
                                  << QStringLiteral("回款详细预览");
    QTest::newRow("开支明细") << QStringLiteral("S 生活开支明细表") << QStringLiteral("开支明细");
}

// Both open larger than a small screen: they open on it, all of them in reach.
void MainWindowTest::modalWindowsFitTheScreen()
{
    QFETCH(QString, entry);
    QFETCH(QString, title);
    RunDirectoryFixture run;
    ScriptedPrompter prompter;
    MainWindow window(run.session, run.data, prompter);
    wireShellWindows(window, run.session, run.data, prompter, [] {});
    const QRect available = window.screen()->availableGeometry();
    // The main window takes three quarters of the available area, and the dialogs are larger than
    // that.
    window.resize(available.size() * 3 / 4);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QRect opened;
    QString shownTitle;
    // trigger() blocks while the modal dialog runs its own event loop, so this zero-time timer
    // fires inside that loop. It records the dialog's title and frame geometry, then closes the
    // dialog so trigger() can return.
    QTimer::singleShot(0, &window, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        shownTitle = dialog->windowTitle();
        // frameGeometry includes the title bar and borders, so the whole window must lie inside
        // the available area.
        opened = dialog->frameGeometry();
        dialog->close();
    });

    action(&window, entry)->trigger();

    QCOMPARE(shownTitle, title);
    QVERIFY2(available.contains(opened), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                        .arg(opened.x())
                                                        .arg(opened.y())
                                                        .arg(opened.width())
                                                        .arg(opened.height())));
}

// QTEST_MAIN makes a QApplication, since these tests show widgets.
QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
