/*
 * Tests the login dialog end to end through LoginDriver, which builds an operator fixture holding
 * "admin" and "clerk", an in-memory password store and a WorkstationLogin, then opens the dialog
 * over a second WorkstationLogin built on the same settings and key. Controls are looked up by
 * object name, text arrives as input-method commit events, and prompts, shell panels and
 * process-end codes are recorded rather than acted on. The cases cover the three ways to start a
 * login, the count of wrong passwords, waits that persist across a reopen, store failures,
 * remembered and automatic login, and how the check boxes write the workstation's settings.
 */
#include "app/login_dialog.h"
#include "app/remembered_password_store.h"
#include "data/session.h"
#include "data/settings_catalogue.h"
#include "operator_fixture.h"
#include "widgets/scripted_prompter.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

namespace {

// Scopes both the settings entries and the password store entry; the driver passes the same key to
// `workstation` and to each reopened WorkstationLogin, so what one writes the other reads.
const QString machineKey = u"%00%1A%2B"_s;
const QString clerkPassword = u"店员密码"_s;
// The exact message an auto-login tick shows when it cannot log in; autoLoginTick compares it with
// the prompter's text.
const QString autoLoginWarning = u"请先选择自动保存密码后才能生效哦！！"_s;

// Types as an input method does, which is how Chinese text arrives from the keyboard.
void typeText(QWidget *control, const QString &text)
{
    // Callers select all first so that the committed string takes the place of the box's contents
    // rather than being added to them.
    QInputMethodEvent event;
    event.setCommitString(text);
    // sendEvent delivers synchronously, so the text is already in the control when this returns.
    QApplication::sendEvent(control, &event);
}

// One workstation with a new data directory holding "admin" and "clerk", and the login dialog
// over it. The dialog's process end is recorded instead of ending the test.
class LoginDriver {
public:
    // Keeps clerk's row id so tests can read that row's "登录次数" column later.
    LoginDriver() { clerk = fixture.addOperator(u"clerk"_s, hashedOnce(clerkPassword)); }

    // A workstation that remembers clerk's login and logs in by itself.
    void rememberClerk(const QString &password)
    {
        // A failing QVERIFY returns only from this helper; the calling test goes on, with the
        // failure recorded.
        QVERIFY(workstation.rememberLogin(u"clerk"_s, password));
        QVERIFY(workstation.setAutoLogin(true));
    }

    // Opens the dialog and waits until it is on the screen; its auto-login timer does not fire
    // within a test.
    void open()
    {
        // An hour-long period (3,600,000 ms) keeps auto-login from ticking during the test.
        create(3600 * 1000);
        // qFatal aborts the whole run, since this void helper cannot fail the calling test through
        // a QTest macro.
        if (!QTest::qWaitForWindowExposed(dialog.get()))
            qFatal("the login dialog was not shown");
    }

    // Opens the dialog with a fast auto-login timer. Nothing waits here, so no tick can come
    // before the test has done its part; the ticks come in the test's QTRY_ checks.
    void openWithTimer(int periodMs) { create(periodMs); }

    // Searches the dialog's descendants by object name; QTimer is found the same way because
    // findChild works on any QObject. A missing name aborts at once instead of handing back a null
    // pointer.
    template <typename Control> Control *control(const QString &name)
    {
        auto *found = dialog->findChild<Control *>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }

    QComboBox *account() { return control<QComboBox>(u"组合框_登录账号"_s); }
    QLineEdit *password() { return control<QLineEdit>(u"编辑框_登陆密码"_s); }
    QCheckBox *autoLogin() { return control<QCheckBox>(u"选择框_自动登录"_s); }
    QCheckBox *remember() { return control<QCheckBox>(u"选择框_保存"_s); }
    QAbstractButton *logInButton() { return control<QAbstractButton>(u"透明标签_登陆"_s); }
    QTimer *timer() { return control<QTimer>(u"时钟1"_s); }

    // Types into the account box, then clicks into the password box and types there, as a
    // person does; leaving the account box picks a listed account typed into it.
    void type(const QString &accountText, const QString &passwordText)
    {
        // The click gives the account box focus, so the later click into the password box moves
        // focus away from it.
        QTest::mouseClick(account()->lineEdit(), Qt::LeftButton);
        account()->lineEdit()->selectAll();
        typeText(account()->lineEdit(), accountText);
        QTest::mouseClick(password(), Qt::LeftButton);
        password()->selectAll();
        typeText(password(), passwordText);
    }

    // Reads the same settings file that the dialog and `workstation` write to.
    QString setting(const SettingKey &key) { return settings::read(fixture.settings, key); }
    // True only after the dialog has accepted; before that, result() stays at its default, which
    // is not Accepted.
    bool loggedIn() const { return dialog->result() == QDialog::Accepted; }

    // Calling this a second time replaces both the WorkstationLogin and the dialog, which is how
    // restartGivesNoFreshAttempts stands in for a restarted program.
    void create(int periodMs)
    {
        LoginDialogOptions options;
        options.autoLoginPeriodMs = periodMs;
        // No login delay; the tests check the outcome directly after a click, with no wait.
        options.loginDelayMs = 0;
        // Records each code instead of ending the process; the lambda captures `this`, so the
        // driver must outlive the dialog.
        options.endProcess = [this](int code) {
            exits.append(code);
        };
        // A second workstation object, as a new process reads the settings afresh.
        reopened = std::make_unique<WorkstationLogin>(fixture.settings, machineKey, store);
        dialog = std::make_unique<LoginDialog>(fixture.data, session, *reopened, prompter, shell,
                                               options);
        dialog->show();
    }

    // Declared first because members are initialised in declaration order, and `workstation` below
    // needs fixture.settings to exist already.
    OperatorFixture fixture;
    qint64 clerk = -1;
    InMemoryPasswordStore store;
    WorkstationLogin workstation{fixture.settings, machineKey, store};
    std::unique_ptr<WorkstationLogin> reopened;
    Session session;
    ScriptedPrompter prompter;
    RecordingShell shell;
    // Codes passed to endProcess, in order: a 0 from Escape and a non-zero code after the third
    // wrong password.
    QList<int> exits;
    // Declared last so it is destroyed first, before the session, prompter, shell and
    // WorkstationLogin it was built on.
    std::unique_ptr<LoginDialog> dialog;
};

// The ways a person starts the login.
enum class Trigger { ClickOnFace, ReturnInPasswordBox, SpaceOnFocusedFace };

} // namespace

// Lets Trigger serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Trigger)

class TestLoginDialog : public QObject {
    Q_OBJECT

private slots:
    void logsIn_data();
    void logsIn();
    void thirdWrongPasswordEndsTheProcess();
    void closingWithoutLoginEndsTheProcess();
    void restartGivesNoFreshAttempts();
    void unreadableStoreCountsNoFailure();
    void fillsTheRememberedLogin();
    void autoLoginTick_data();
    void autoLoginTick();
    void uncheckingAutoLoginStopsIt();
    void checkBoxesKeepTheWorkstationsChoices();
    void choicesTheSettingsFileRefusesAreSaid();
    void clearEmptiesEverything();
    void pickingAnotherAccountForgetsThePassword();
};

void TestLoginDialog::logsIn_data()
{
    QTest::addColumn<Trigger>("trigger");

    QTest::newRow("click on the login face") << Trigger::ClickOnFace;
    QTest::newRow("return in the password box") << Trigger::ReturnInPasswordBox;
    QTest::newRow("space on the focused login face") << Trigger::SpaceOnFocusedFace;
}

void TestLoginDialog::logsIn()
{
    QFETCH(Trigger, trigger);
    LoginDriver driver;
    driver.open();
    // The caption and the value in panel 4 are set as soon as the dialog opens, before anyone logs
    // in.
    QCOMPARE(driver.shell.caption, u"澄溪苑采购系统"_s);
    QCOMPARE(driver.shell.panels.value(4), u"6.9.2.7"_s);
    // The list follows table order, so the fixture's admin sits at index 0 and clerk at index 1.
    QCOMPARE(driver.account()->count(), 2);
    QCOMPARE(driver.account()->itemText(1), u"clerk"_s);

    driver.type(u"clerk"_s, clerkPassword);
    switch (trigger) {
    case Trigger::ClickOnFace:
        QTest::mouseClick(driver.logInButton(), Qt::LeftButton);
        break;
    case Trigger::ReturnInPasswordBox:
        QTest::keyClick(driver.password(), Qt::Key_Return);
        break;
    case Trigger::SpaceOnFocusedFace:
        // Space activates only the button that has focus, so focus is moved onto it first.
        driver.logInButton()->setFocus();
        QTest::keyClick(driver.logInButton(), Qt::Key_Space);
        break;
    }

    QVERIFY(driver.loggedIn());
    QCOMPARE(driver.shell.panels.value(1), u"clerk"_s);
    QCOMPARE(driver.shell.panels.value(2), u"系统登录操作：[ 0 ]"_s);
    QCOMPARE(driver.session.account, u"clerk"_s);
    // What the windows write from now on, the trail of changes names under the account.
    QCOMPARE(driver.fixture.data.shared.operatorAccount(), u"clerk"_s);
    QCOMPARE(driver.fixture.data.second.operatorAccount(), u"clerk"_s);
    // A first login takes the stored count from 0 to 1.
    QCOMPARE(driver.fixture.column(driver.clerk, u"登录次数"_s).toInt(), 1);
    // Even with the box left unchecked, logging in writes the off value of the remember setting.
    QCOMPARE(driver.setting(settings::rememberLogin(machineKey)), u"关闭"_s);
    QVERIFY(driver.prompter.prompts().isEmpty());
    QVERIFY(driver.exits.isEmpty());
}

void TestLoginDialog::thirdWrongPasswordEndsTheProcess()
{
    LoginDriver driver;
    driver.open();
    // Three kinds of failure count the same: a wrong password, another account's password and an
    // account that does not exist.
    const QList<QPair<QString, QString>> attempts{
        {u"clerk"_s, u"wrong"_s},
        {u"clerk"_s, adminPassword}, // another account's password
        {u"nobody"_s, clerkPassword},
    };

    for (const auto &attempt : attempts) {
        driver.type(attempt.first, attempt.second);
        QTest::mouseClick(driver.logInButton(), Qt::LeftButton);
    }

    const QList<Prompt> &shown = driver.prompter.prompts();
    // Only the first two failures are shown, captioned with counts 1 and 2. The third shows
    // nothing and calls endProcess once with a non-zero code instead.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].caption, u"第1次错误"_s);
    QCOMPARE(shown[1].caption, u"第2次错误"_s);
    QCOMPARE(shown[0].text, u"用户名或密码错误!请仔细检查后再次登陆."_s);
    QCOMPARE(driver.exits.size(), 1);
    QVERIFY(driver.exits.first() != 0);
    QVERIFY(!driver.loggedIn());
    // Panel 1 receives the account only on a successful login.
    QVERIFY(driver.shell.panels.value(1).isEmpty());
}

// The failures are kept in the store: a new process must first wait, even with the right
// password, and its refused attempt counts toward nothing.
void TestLoginDialog::restartGivesNoFreshAttempts()
{
    LoginDriver driver;
    driver.open();
    for (int attempt = 0; attempt < 3; ++attempt) {
        driver.type(u"clerk"_s, u"wrong"_s);
        QTest::mouseClick(driver.logInButton(), Qt::LeftButton);
    }
    QCOMPARE(driver.exits.size(), 1);
    // Cleared so that only prompts from the reopened dialog are counted below.
    driver.prompter.clearPrompts();

    driver.open(); // the program started again
    driver.type(u"clerk"_s, clerkPassword);
    // The three failures just recorded in the store impose a wait of 5 seconds, so even the right
    // password is refused here.
    QTest::mouseClick(driver.logInButton(), Qt::LeftButton);

    QVERIFY(!driver.loggedIn());
    const QStringList messages = driver.prompter.texts(PromptKind::Message);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith(u"登录失败次数过多，请 "_s), qPrintable(messages.first()));
    // Still one exit: the refusal for waiting does not count toward the new dialog's three
    // failures.
    QCOMPARE(driver.exits.size(), 1);
}

void TestLoginDialog::unreadableStoreCountsNoFailure()
{
    LoginDriver driver;
    driver.open();
    // With every connection closed, the dialog cannot read the accounts at all.
    driver.fixture.data.closeAll();

    for (int attempt = 0; attempt < 3; ++attempt) {
        driver.type(u"clerk"_s, clerkPassword);
        QTest::mouseClick(driver.logInButton(), Qt::LeftButton);
    }

    // Three store failures in a row neither end the process nor log in; each one gets its own
    // prompt instead of a failure count.
    QVERIFY(driver.exits.isEmpty());
    QVERIFY(!driver.loggedIn());
    const QList<Prompt> &shown = driver.prompter.prompts();
    QCOMPARE(shown.size(), 3);
    QVERIFY2(shown.first().text.startsWith(u"无法读取操作员账号"_s),
             qPrintable(shown.first().text));
}

void TestLoginDialog::closingWithoutLoginEndsTheProcess()
{
    LoginDriver driver;
    driver.open();

    QTest::keyClick(driver.dialog.get(), Qt::Key_Escape);

    // Escape closes without logging in, and that ends the process with code 0, unlike the non-zero
    // code after three failures.
    QCOMPARE(driver.exits, QList<int>{0});
}

void TestLoginDialog::fillsTheRememberedLogin()
{
    LoginDriver driver;
    driver.rememberClerk(clerkPassword);

    // open() uses the hour-long timer, so the fields are filled but no automatic login happens.
    driver.open();

    QCOMPARE(driver.account()->currentText(), u"clerk"_s);
    QCOMPARE(driver.password()->text(), clerkPassword);
    QVERIFY(driver.remember()->isChecked());
    QVERIFY(driver.autoLogin()->isChecked());
    QVERIFY(!driver.loggedIn());
}

void TestLoginDialog::autoLoginTick_data()
{
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("typedInstead");
    QTest::addColumn<bool>("logsIn");

    // Rows: the remembered password left as is logs in; an empty remembered password or a box the
    // user has retyped shows the warning instead.
    QTest::newRow("remembered password in the box") << clerkPassword << QString() << true;
    QTest::newRow("nothing remembered") << QString() << QString() << false;
    QTest::newRow("box changed by the user") << clerkPassword << u"别的"_s << false;
}

void TestLoginDialog::autoLoginTick()
{
    QFETCH(QString, remembered);
    QFETCH(QString, typedInstead);
    QFETCH(bool, logsIn);
    LoginDriver driver;
    driver.rememberClerk(remembered);
    // A 20 ms period, so ticks come during the QTRY_ checks below.
    driver.openWithTimer(20);
    // The retyping happens before any event processing, so no tick can run ahead of it.
    if (!typedInstead.isEmpty()) {
        driver.password()->selectAll();
        typeText(driver.password(), typedInstead);
    }

    if (logsIn) {
        QTRY_VERIFY(driver.loggedIn());
        QCOMPARE(driver.shell.panels.value(1), u"clerk"_s);
        QVERIFY(driver.prompter.prompts().isEmpty());
    } else {
        // The warning is said once; the ticks go on without it.
        QTRY_COMPARE(driver.prompter.prompts().size(), 1);
        // About six ticks at 20 ms; the count must still be 1, so the warning is shown only once.
        QTest::qWait(120);
        QCOMPARE(driver.prompter.prompts().size(), 1);
        QCOMPARE(driver.prompter.texts(PromptKind::Message).first(), autoLoginWarning);
        QCOMPARE(driver.prompter.prompts().first().icon, PromptIcon::Warning);
        QVERIFY(!driver.loggedIn());
        // A refused tick does not stop the timer.
        QVERIFY(driver.timer()->isActive());
    }
}

void TestLoginDialog::uncheckingAutoLoginStopsIt()
{
    LoginDriver driver;
    driver.rememberClerk(clerkPassword);
    driver.openWithTimer(20);

    // The click lands before any tick has been processed, and the count of 0 below confirms that
    // no automatic login got in first.
    QTest::mouseClick(driver.autoLogin(), Qt::LeftButton);

    QTRY_VERIFY(!driver.timer()->isActive());
    QVERIFY(!driver.loggedIn());
    // Unchecking writes the manual value of the auto-login setting right away.
    QCOMPARE(driver.setting(settings::autoLogin(machineKey)), u"手动"_s);
    QCOMPARE(driver.fixture.column(driver.clerk, u"登录次数"_s).toInt(), 0);
}

void TestLoginDialog::checkBoxesKeepTheWorkstationsChoices()
{
    LoginDriver driver;
    driver.open();
    driver.type(u"clerk"_s, clerkPassword);

    // Checking the boxes writes the remembered account to the settings, the password to the store,
    // and auto-login as on, and it starts the timer.
    QTest::mouseClick(driver.remember(), Qt::LeftButton);
    QTest::mouseClick(driver.autoLogin(), Qt::LeftButton);

    QCOMPARE(driver.setting(settings::rememberLogin(machineKey)), u"自动"_s);
    QCOMPARE(driver.setting(settings::rememberedAccount(machineKey)), u"clerk"_s);
    QCOMPARE(driver.store.read(machineKey), clerkPassword);
    QCOMPARE(driver.setting(settings::autoLogin(machineKey)), u"自动"_s);
    QVERIFY(driver.timer()->isActive());

    // Unchecking both again clears the stored password and writes the off and manual values.
    QTest::mouseClick(driver.remember(), Qt::LeftButton);
    QTest::mouseClick(driver.autoLogin(), Qt::LeftButton);

    QCOMPARE(driver.setting(settings::rememberLogin(machineKey)), u"关闭"_s);
    QCOMPARE(driver.store.read(machineKey), QString());
    QCOMPARE(driver.setting(settings::autoLogin(machineKey)), u"手动"_s);
}

void TestLoginDialog::choicesTheSettingsFileRefusesAreSaid()
{
    LoginDriver driver;
    // A settings file that cannot be replaced: a directory stands under its name.
    QVERIFY(QDir().mkpath(driver.fixture.settings.path()));
    driver.open();
    driver.type(u"clerk"_s, clerkPassword);

    QTest::mouseClick(driver.remember(), Qt::LeftButton);
    QTest::mouseClick(driver.autoLogin(), Qt::LeftButton);

    const QList<Prompt> &prompts = driver.prompter.prompts();
    // One prompt per click, and each one names the settings path and carries the error caption.
    QCOMPARE(prompts.size(), 2);
    for (const Prompt &prompt : prompts) {
        QVERIFY2(prompt.text.startsWith(u"登录设置未能保存："_s), qPrintable(prompt.text));
        QVERIFY(prompt.text.contains(driver.fixture.settings.path()));
        QCOMPARE(prompt.caption, u"错误"_s);
    }
}

void TestLoginDialog::clearEmptiesEverything()
{
    LoginDriver driver;
    driver.rememberClerk(clerkPassword);
    driver.open();

    // The "透明标签_退出" button empties both fields, unchecks both boxes and writes auto-login as
    // manual.
    QTest::mouseClick(driver.control<QAbstractButton>(u"透明标签_退出"_s), Qt::LeftButton);

    QCOMPARE(driver.account()->currentText(), QString());
    QCOMPARE(driver.password()->text(), QString());
    QVERIFY(!driver.remember()->isChecked());
    QVERIFY(!driver.autoLogin()->isChecked());
    QCOMPARE(driver.setting(settings::autoLogin(machineKey)), u"手动"_s);
}

void TestLoginDialog::pickingAnotherAccountForgetsThePassword()
{
    LoginDriver driver;
    driver.rememberClerk(clerkPassword);
    driver.open();
    QCOMPARE(driver.account()->currentIndex(), 1);

    // Key_Up moves from clerk at index 1 to admin at index 0; the remembered password is not kept
    // for another account.
    QTest::keyClick(driver.account(), Qt::Key_Up);

    QCOMPARE(driver.account()->currentText(), u"admin"_s);
    QCOMPARE(driver.password()->text(), QString());
    QVERIFY(!driver.remember()->isChecked());

    // Going back to the remembered account fills its password in again, puts focus in the password
    // box and places the cursor at the end: position 4 for the four-character clerkPassword.
    QTest::keyClick(driver.account(), Qt::Key_Down);

    QCOMPARE(driver.account()->currentText(), u"clerk"_s);
    QCOMPARE(driver.password()->text(), clerkPassword);
    QVERIFY(driver.remember()->isChecked());
    QCOMPARE(QApplication::focusWidget(), driver.password());
    QCOMPARE(driver.password()->cursorPosition(), clerkPassword.size());
}

QTEST_MAIN(TestLoginDialog)
#include "tst_login_dialog.moc"
