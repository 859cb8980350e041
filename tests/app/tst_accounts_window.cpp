/*
 * Drives the accounts window through its controls as a user would, over an OperatorFixture holding
 * "admin", "clerk" and "old". Each test builds an AccountsDriver, which shows the window and waits
 * for it to be exposed. passGate then types the administrator's password and clicks the mode
 * button, whose caption tells whether the window is at the gate, adding or changing. The same
 * button submits edits, and questions and notices go through a ScriptedPrompter. Results are
 * checked in the list and in the stored rows, where the add and change cases require every
 * password to be hashed and still to verify.
 */
#include "app/accounts_window.h"
#include "operator_fixture.h"
#include "widgets/scripted_prompter.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <memory>

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

namespace {

const QString clerkPassword = u"店员密码"_s;
// Stored as is, without hashing, to stand for an account that an older version kept in plain text.
const QString oldPassword = u"旧版本的密码"_s;

// Types by committing the whole text as an input method would, so Chinese text goes in without key
// events; selecting all first makes it replace whatever the field held.
void typeText(QLineEdit *edit, const QString &text)
{
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(edit, &event);
}

// The accounts window over a data directory with "admin", "clerk" and "old", whose password an
// older version stored in plain text.
class AccountsDriver {
public:
    // Both accounts are added before the window is built; the gate test expects them listed as IDs
    // 2 and 3, after admin.
    AccountsDriver()
    {
        fixture.addOperator(u"clerk"_s, hashedOnce(clerkPassword));
        fixture.addOperator(u"old"_s, oldPassword);
        window = std::make_unique<AccountsWindow>(fixture.data, prompter);
        window->show();
        // Clicks only reach an exposed window, so a window that never shows aborts the run.
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("the accounts window was not shown");
    }

    template <typename Control> Control *control(const QString &name)
    {
        // Controls are found by object name; a missing one aborts at once instead of crashing on a
        // null pointer later.
        auto *found = window->findChild<Control *>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }

    QLineEdit *account() { return control<QLineEdit>(u"编辑框1"_s); }
    QLineEdit *password() { return control<QLineEdit>(u"编辑框2"_s); }
    QPushButton *modeButton() { return control<QPushButton>(u"按钮_变量添加"_s); }
    QPushButton *deleteButton() { return control<QPushButton>(u"按钮_删除"_s); }
    QTreeWidget *list() { return control<QTreeWidget>(u"超级列表框1"_s); }

    // The gate counts as passed only when the mode button reads 添加; anything else aborts, since
    // every later step assumes adding mode.
    void passGate()
    {
        typeText(password(), adminPassword);
        QTest::mouseClick(modeButton(), Qt::LeftButton);
        if (modeButton()->text() != u"添加"_s)
            qFatal("the administrator's password did not pass the gate");
    }

    // The same button submits an addition or a change, depending on the mode the window is in.
    void submit(const QString &accountText, const QString &passwordText)
    {
        typeText(account(), accountText);
        typeText(password(), passwordText);
        QTest::mouseClick(modeButton(), Qt::LeftButton);
    }

    QTreeWidgetItem *row(const QString &accountName)
    {
        // Matches the account column (1) exactly and returns null when no row shows that account.
        const auto found = list()->findItems(accountName, Qt::MatchExactly, 1);
        return found.isEmpty() ? nullptr : found.first();
    }

    void clickRow(const QString &accountName, bool twice)
    {
        clickList(list()->visualItemRect(row(accountName)).center(), twice);
    }

    // A double click is a click followed by the double-click event, as the window system sends
    // it.
    void clickList(const QPoint &point, bool twice)
    {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, point);
        if (twice)
            QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, point);
    }

    QStringList listed()
    {
        QStringList rows;
        for (int i = 0; i < list()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = list()->topLevelItem(i);
            // Each row as "ID account", for example "2 clerk".
            rows.append(item->text(0) + u' ' + item->text(1));
        }
        return rows;
    }

    QStringList balloons() const { return prompter.texts(PromptKind::Balloon); }

    // Whether the account of the row logs in with the password, as the login checks it.
    bool passwordWorks(qint64 id, const QString &plain)
    {
        // Checks against what is stored, not what the window shows, so a hash that no longer
        // matches fails even when the list looks right.
        return verifyPassword(fixture.column(id, u"密码"_s).toString(), plain);
    }

    OperatorFixture fixture;
    ScriptedPrompter prompter;
    // Declared last, so it is destroyed first, before the fixture and prompter it was built on.
    std::unique_ptr<AccountsWindow> window;
};

} // namespace

class TestAccountsWindow : public QObject {
    Q_OBJECT

private slots:
    void gate_data();
    void gate();
    void gateMakesAGuesserWait();
    void add_data();
    void add();
    void change_data();
    void change();
    void doubleClickOnEmptySpaceReturnsToAdding();
    void remove_data();
    void remove();
};

void TestAccountsWindow::gate_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("passes");

    QTest::newRow("administrator's password") << adminPassword << true;
    QTest::newRow("wrong password") << u"猜的"_s << false;
    // A valid password of another account does not open the gate, which accepts only the
    // administrator's.
    QTest::newRow("another account's password") << clerkPassword << false;
    QTest::newRow("empty password") << QString() << false;
}

// The gate guards the administrator's account like the login does: after the third wrong
// password even the right one waits.
void TestAccountsWindow::gateMakesAGuesserWait()
{
    AccountsDriver driver;
    for (int attempt = 0; attempt < 3; ++attempt) {
        typeText(driver.password(), u"猜的"_s);
        QTest::mouseClick(driver.modeButton(), Qt::LeftButton);
    }
    // Even the right password is refused after the third wrong guess: the window stays at the
    // gate, and the last of the four balloons is the wait notice.
    typeText(driver.password(), adminPassword);
    QTest::mouseClick(driver.modeButton(), Qt::LeftButton);

    QCOMPARE(driver.modeButton()->text(), u"登录"_s);
    QVERIFY(driver.list()->isHidden());
    const QStringList balloons = driver.balloons();
    QCOMPARE(balloons.size(), 4);
    QVERIFY2(balloons.last().startsWith(u"登录失败次数过多，请 "_s), qPrintable(balloons.last()));
}

void TestAccountsWindow::gate()
{
    QFETCH(QString, password);
    QFETCH(bool, passes);
    AccountsDriver driver;
    // 223 is the height at the gate; passing grows it to 452 to show the list and the delete
    // button.
    QCOMPARE(driver.window->height(), 223);
    QCOMPARE(driver.modeButton()->text(), u"登录"_s);
    QVERIFY(driver.deleteButton()->isHidden());
    QCOMPARE(driver.window->focusWidget(), driver.password());
    // The password is hidden at the gate and shown normally once past it, where the same field
    // takes an account's new password.
    QCOMPARE(driver.password()->echoMode(), QLineEdit::Password);

    typeText(driver.password(), password);
    QTest::mouseClick(driver.modeButton(), Qt::LeftButton);

    // A failed gate leaves the window unchanged, apart from one balloon.
    if (!passes) {
        QCOMPARE(driver.balloons(), QStringList{u"密码与账号错误！！"_s});
        QCOMPARE(driver.window->height(), 223);
        QCOMPARE(driver.modeButton()->text(), u"登录"_s);
        QVERIFY(driver.list()->isHidden());
        return;
    }
    QVERIFY(driver.balloons().isEmpty());
    QCOMPARE(driver.window->height(), 452);
    QCOMPARE(driver.modeButton()->text(), u"添加"_s);
    QVERIFY(driver.deleteButton()->isVisible());
    QVERIFY(driver.list()->isVisible());
    QCOMPARE(driver.account()->text(), QString());
    QCOMPARE(driver.password()->text(), QString());
    QCOMPARE(driver.password()->echoMode(), QLineEdit::Normal);
    // ID and account only: no password, plain or hashed, is ever listed.
    QCOMPARE(driver.list()->columnCount(), 2);
    QCOMPARE(driver.listed(), (QStringList{u"1 admin"_s, u"2 clerk"_s, u"3 old"_s}));
}

void TestAccountsWindow::add_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("added");

    QTest::newRow("new account") << u"店员乙"_s << u"乙的密码"_s << u"添加成功"_s << true;
    QTest::newRow("a second administrator")
        << u"admin"_s << u"x"_s << u"系统管理员不允许重复添加"_s << false;
    // A missing account name is refused without any balloon.
    QTest::newRow("no account") << QString() << u"x"_s << QString() << false;
    QTest::newRow("no password") << u"店员乙"_s << QString() << u"密码不能为空"_s << false;
}

void TestAccountsWindow::add()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, note);
    QFETCH(bool, added);
    AccountsDriver driver;
    driver.passGate();

    driver.submit(account, password);

    QCOMPARE(driver.balloons(), note.isEmpty() ? QStringList() : QStringList{note});
    // Accounts after the fixture's three get IDs above 3, so this shows whether a row was added;
    // "admin" stays listed even when refused, because the original administrator is there.
    const qint64 id = driver.fixture.idOf(account);
    QCOMPARE(id > 3, added);
    QCOMPARE(driver.row(account) != nullptr, added || account == u"admin"_s);
    if (added) {
        // A new password is stored hashed and must still verify as typed.
        QVERIFY(isHashedPassword(driver.fixture.column(id, u"密码"_s).toString()));
        QVERIFY(driver.passwordWorks(id, password));
    }
}

void TestAccountsWindow::change_data()
{
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("accountAfter");
    QTest::addColumn<QString>("passwordAfter");

    QTest::newRow("administrator renamed")
        << u"admin"_s << u"boss"_s << QString() << u"系统管理员名称不允许修改，只允许修改密码"_s
        << u"admin"_s << adminPassword;
    QTest::newRow("administrator's password") << u"admin"_s << u"admin"_s << u"新的管理员密码"_s
                                              << u"修改成功"_s << u"admin"_s << u"新的管理员密码"_s;
    QTest::newRow("renamed, password kept")
        << u"clerk"_s << u"店员甲"_s << QString() << u"修改成功"_s << u"店员甲"_s << clerkPassword;
    QTest::newRow("new password") << u"clerk"_s << u"clerk"_s << u"新密码"_s << u"修改成功"_s
                                  << u"clerk"_s << u"新密码"_s;
    QTest::newRow("another account named admin")
        << u"clerk"_s << u"admin"_s << QString() << u"系统管理员不允许重复添加"_s << u"clerk"_s
        << clerkPassword;
    // "old" had a plain-text password; renaming it without a new one keeps that password but
    // stores it hashed from then on.
    QTest::newRow("plain-text password kept, now hashed")
        << u"old"_s << u"old2"_s << QString() << u"修改成功"_s << u"old2"_s << oldPassword;
}

void TestAccountsWindow::change()
{
    QFETCH(QString, opened);
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, note);
    QFETCH(QString, accountAfter);
    QFETCH(QString, passwordAfter);
    AccountsDriver driver;
    const qint64 id = driver.fixture.idOf(opened);
    driver.passGate();

    // A double click opens the row for changing: the mode becomes 修改, the name is filled in and
    // the password is left empty.
    driver.clickRow(opened, true);
    QCOMPARE(driver.modeButton()->text(), u"修改"_s);
    QCOMPARE(driver.account()->text(), opened);
    QCOMPARE(driver.password()->text(), QString());
    driver.submit(account, password);

    // Refused changes are checked the same way: the stored name stays, the password is hashed and
    // still works, and the window is back in adding mode with empty fields.
    QCOMPARE(driver.balloons(), QStringList{note});
    QCOMPARE(driver.fixture.column(id, u"登录账号"_s).toString(), accountAfter);
    QVERIFY(isHashedPassword(driver.fixture.column(id, u"密码"_s).toString()));
    QVERIFY(driver.passwordWorks(id, passwordAfter));
    QVERIFY(driver.row(accountAfter));
    QCOMPARE(driver.modeButton()->text(), u"添加"_s);
    QCOMPARE(driver.account()->text(), QString());
    QCOMPARE(driver.password()->text(), QString());
}

void TestAccountsWindow::doubleClickOnEmptySpaceReturnsToAdding()
{
    AccountsDriver driver;
    driver.passGate();
    driver.clickRow(u"clerk"_s, true);
    QCOMPARE(driver.modeButton()->text(), u"修改"_s);

    // "old" is the last row, so 40 pixels below it is empty list space; a double click there
    // leaves changing mode.
    const QRect lastRow = driver.list()->visualItemRect(driver.row(u"old"_s));
    driver.clickList(QPoint(lastRow.center().x(), lastRow.bottom() + 40), true);

    QCOMPARE(driver.modeButton()->text(), u"添加"_s);
}

void TestAccountsWindow::remove_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("remains");

    QTest::newRow("administrator")
        << u"admin"_s << true << false << u"系统管理员不允许删除"_s << true;
    QTest::newRow("question cancelled") << u"clerk"_s << false << true << QString() << true;
    QTest::newRow("deleted") << u"clerk"_s << true << true << u"删除成功"_s << false;
}

void TestAccountsWindow::remove()
{
    QFETCH(QString, selected);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(QString, note);
    QFETCH(bool, remains);
    AccountsDriver driver;
    driver.passGate();
    // The answer is scripted before the click, since the question is asked while the delete runs.
    driver.prompter.answerQuestion(answer);

    // A single click only selects the row; the delete acts on the selection.
    driver.clickRow(selected, false);
    QTest::mouseClick(driver.deleteButton(), Qt::LeftButton);

    const QStringList questions = driver.prompter.texts(PromptKind::Question);
    // The administrator is refused before any question is asked, so only the clerk cases see one.
    QCOMPARE(questions, asked ? QStringList{u"是否删除"_s} : QStringList());
    if (asked)
        QCOMPARE(driver.prompter.prompts().first().caption, u"信息"_s);
    QCOMPARE(driver.balloons(), note.isEmpty() ? QStringList() : QStringList{note});
    QCOMPARE(driver.fixture.idOf(selected) > 0, remains);
    QCOMPARE(driver.row(selected) != nullptr, remains);
}

QTEST_MAIN(TestAccountsWindow)
#include "tst_accounts_window.moc"
