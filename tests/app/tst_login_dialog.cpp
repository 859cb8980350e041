#include "app/login_dialog.h"
#include "app/remembered_password_store.h"
#include "data/session.h"
#include "data/settings_catalogue.h"
#include "operator_fixture.h"
#include "widgets/scripted_prompter.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

namespace {

const QString machineKey = u"%00%1A%2B"_s;
const QString clerkPassword = u"店员密码"_s;
const QString autoLoginWarning = u"请先选择自动保存密码后才能生效哦！！"_s;

// Types as an input method does, which is how Chinese text arrives from the keyboard.
void typeText(QWidget *control, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(control, &event);
}

// One workstation with a new data directory holding "admin" and "clerk", and the login dialog
// over it. The dialog's process end is recorded instead of ending the test.
class LoginBench {
public:
    LoginBench() { clerk = fixture.addOperator(u"clerk"_s, hashedOnce(clerkPassword)); }

    // A workstation that remembers clerk's login and logs in by itself.
    void rememberClerk(const QString &password)
    {
        QVERIFY(workstation.rememberLogin(u"clerk"_s, password));
        QVERIFY(workstation.setAutoLogin(true));
    }

    // Opens the dialog and waits until it is on the screen; its auto-login timer does not fire
    // within a test.
    void open()
    {
        create(3600 * 1000);
        if (!QTest::qWaitForWindowExposed(dialog.get()))
            qFatal("the login dialog was not shown");
    }

    // Opens the dialog with a fast auto-login timer. Nothing waits here, so no tick can come
    // before the test has done its part; the ticks come in the test's QTRY_ checks.
    void openWithTimer(int periodMs) { create(periodMs); }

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
        QTest::mouseClick(account()->lineEdit(), Qt::LeftButton);
        account()->lineEdit()->selectAll();
        typeText(account()->lineEdit(), accountText);
        QTest::mouseClick(password(), Qt::LeftButton);
        password()->selectAll();
        typeText(password(), passwordText);
    }

    QString setting(const SettingKey &key) { return settings::read(fixture.settings, key); }
    bool loggedIn() const { return dialog->result() == QDialog::Accepted; }

    void create(int periodMs)
    {
        LoginDialogOptions options;
        options.autoLoginPeriodMs = periodMs;
        options.loginDelayMs = 0;
        options.endProcess = [this](int code) {
            exits.append(code);
        };
        // A second workstation object, as a new process reads the settings afresh.
        reopened = std::make_unique<WorkstationLogin>(fixture.settings, machineKey, store);
        dialog = std::make_unique<LoginDialog>(fixture.data, session, *reopened, prompter, shell,
                                               options);
        dialog->show();
    }

    OperatorFixture fixture;
    qint64 clerk = -1;
    InMemoryPasswordStore store;
    WorkstationLogin workstation{fixture.settings, machineKey, store};
    std::unique_ptr<WorkstationLogin> reopened;
    Session session;
    ScriptedPrompter prompter;
    RecordingShell shell;
    QList<int> exits;
    std::unique_ptr<LoginDialog> dialog;
};

// The ways a person starts the login.
enum class Trigger { ClickOnFace, ReturnInPasswordBox, SpaceOnFocusedFace };

} // namespace

Q_DECLARE_METATYPE(Trigger)

class TestLoginDialog : public QObject {
    Q_OBJECT

private slots:
    void logsIn_data();
    void logsIn();
    void thirdWrongPasswordEndsTheProcess();
    void closingWithoutLoginEndsTheProcess();
    void fillsTheRememberedLogin();
    void autoLoginTick_data();
    void autoLoginTick();
    void uncheckingAutoLoginStopsIt();
    void checkBoxesKeepTheWorkstationsChoices();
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
    LoginBench bench;
    bench.open();
    QCOMPARE(bench.shell.caption, u"澄溪苑采购系统"_s);
    QCOMPARE(bench.shell.panels.value(4), u"6.9.2.7"_s);
    QCOMPARE(bench.account()->count(), 2);
    QCOMPARE(bench.account()->itemText(1), u"clerk"_s);

    bench.type(u"clerk"_s, clerkPassword);
    switch (trigger) {
    case Trigger::ClickOnFace:
        QTest::mouseClick(bench.logInButton(), Qt::LeftButton);
        break;
    case Trigger::ReturnInPasswordBox:
        QTest::keyClick(bench.password(), Qt::Key_Return);
        break;
    case Trigger::SpaceOnFocusedFace:
        bench.logInButton()->setFocus();
        QTest::keyClick(bench.logInButton(), Qt::Key_Space);
        break;
    }

    QVERIFY(bench.loggedIn());
    QCOMPARE(bench.shell.panels.value(1), u"clerk"_s);
    QCOMPARE(bench.shell.panels.value(2), u"系统登录操作：[ 0 ]"_s);
    QCOMPARE(bench.session.account, u"clerk"_s);
    QCOMPARE(bench.fixture.column(bench.clerk, u"登录次数"_s).toInt(), 1);
    QCOMPARE(bench.setting(settings::rememberLogin(machineKey)), u"关闭"_s);
    QVERIFY(bench.prompter.prompts().isEmpty());
    QVERIFY(bench.exits.isEmpty());
}

void TestLoginDialog::thirdWrongPasswordEndsTheProcess()
{
    LoginBench bench;
    bench.open();
    const QList<QPair<QString, QString>> attempts{
        {u"clerk"_s, u"wrong"_s},
        {u"clerk"_s, adminPassword}, // another account's password
        {u"nobody"_s, clerkPassword},
    };

    for (const auto &attempt : attempts) {
        bench.type(attempt.first, attempt.second);
        QTest::mouseClick(bench.logInButton(), Qt::LeftButton);
    }

    const QList<Prompt> &shown = bench.prompter.prompts();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].caption, u"第1次错误"_s);
    QCOMPARE(shown[1].caption, u"第2次错误"_s);
    QCOMPARE(shown[0].text, u"用户名或密码错误!请仔细检查后再次登陆."_s);
    QCOMPARE(bench.exits.size(), 1);
    QVERIFY(bench.exits.first() != 0);
    QVERIFY(!bench.loggedIn());
    QVERIFY(bench.shell.panels.value(1).isEmpty());
}

void TestLoginDialog::closingWithoutLoginEndsTheProcess()
{
    LoginBench bench;
    bench.open();

    QTest::keyClick(bench.dialog.get(), Qt::Key_Escape);

    QCOMPARE(bench.exits, QList<int>{0});
}

void TestLoginDialog::fillsTheRememberedLogin()
{
    LoginBench bench;
    bench.rememberClerk(clerkPassword);

    bench.open();

    QCOMPARE(bench.account()->currentText(), u"clerk"_s);
    QCOMPARE(bench.password()->text(), clerkPassword);
    QVERIFY(bench.remember()->isChecked());
    QVERIFY(bench.autoLogin()->isChecked());
    QVERIFY(!bench.loggedIn());
}

void TestLoginDialog::autoLoginTick_data()
{
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("typedInstead");
    QTest::addColumn<bool>("logsIn");

    QTest::newRow("remembered password in the box") << clerkPassword << QString() << true;
    QTest::newRow("nothing remembered") << QString() << QString() << false;
    QTest::newRow("box changed by the user") << clerkPassword << u"别的"_s << false;
}

void TestLoginDialog::autoLoginTick()
{
    QFETCH(QString, remembered);
    QFETCH(QString, typedInstead);
    QFETCH(bool, logsIn);
    LoginBench bench;
    bench.rememberClerk(remembered);
    bench.openWithTimer(20);
    if (!typedInstead.isEmpty()) {
        bench.password()->selectAll();
        typeText(bench.password(), typedInstead);
    }

    if (logsIn) {
        QTRY_VERIFY(bench.loggedIn());
        QCOMPARE(bench.shell.panels.value(1), u"clerk"_s);
        QVERIFY(bench.prompter.prompts().isEmpty());
    } else {
        // The warning comes back with every tick until the user acts.
        QTRY_VERIFY(bench.prompter.prompts().size() >= 2);
        QCOMPARE(bench.prompter.texts(PromptKind::Message).first(), autoLoginWarning);
        QCOMPARE(bench.prompter.prompts().first().icon, PromptIcon::Warning);
        QVERIFY(!bench.loggedIn());
        QVERIFY(bench.timer()->isActive());
    }
}

void TestLoginDialog::uncheckingAutoLoginStopsIt()
{
    LoginBench bench;
    bench.rememberClerk(clerkPassword);
    bench.openWithTimer(20);

    QTest::mouseClick(bench.autoLogin(), Qt::LeftButton);

    QTRY_VERIFY(!bench.timer()->isActive());
    QVERIFY(!bench.loggedIn());
    QCOMPARE(bench.setting(settings::autoLogin(machineKey)), u"手动"_s);
    QCOMPARE(bench.fixture.column(bench.clerk, u"登录次数"_s).toInt(), 0);
}

void TestLoginDialog::checkBoxesKeepTheWorkstationsChoices()
{
    LoginBench bench;
    bench.open();
    bench.type(u"clerk"_s, clerkPassword);

    QTest::mouseClick(bench.remember(), Qt::LeftButton);
    QTest::mouseClick(bench.autoLogin(), Qt::LeftButton);

    QCOMPARE(bench.setting(settings::rememberLogin(machineKey)), u"自动"_s);
    QCOMPARE(bench.setting(settings::rememberedAccount(machineKey)), u"clerk"_s);
    QCOMPARE(bench.store.read(machineKey), clerkPassword);
    QCOMPARE(bench.setting(settings::autoLogin(machineKey)), u"自动"_s);
    QVERIFY(bench.timer()->isActive());

    QTest::mouseClick(bench.remember(), Qt::LeftButton);
    QTest::mouseClick(bench.autoLogin(), Qt::LeftButton);

    QCOMPARE(bench.setting(settings::rememberLogin(machineKey)), u"关闭"_s);
    QCOMPARE(bench.store.read(machineKey), QString());
    QCOMPARE(bench.setting(settings::autoLogin(machineKey)), u"手动"_s);
}

void TestLoginDialog::clearEmptiesEverything()
{
    LoginBench bench;
    bench.rememberClerk(clerkPassword);
    bench.open();

    QTest::mouseClick(bench.control<QAbstractButton>(u"透明标签_退出"_s), Qt::LeftButton);

    QCOMPARE(bench.account()->currentText(), QString());
    QCOMPARE(bench.password()->text(), QString());
    QVERIFY(!bench.remember()->isChecked());
    QVERIFY(!bench.autoLogin()->isChecked());
    QCOMPARE(bench.setting(settings::autoLogin(machineKey)), u"手动"_s);
}

void TestLoginDialog::pickingAnotherAccountForgetsThePassword()
{
    LoginBench bench;
    bench.rememberClerk(clerkPassword);
    bench.open();
    QCOMPARE(bench.account()->currentIndex(), 1);

    QTest::keyClick(bench.account(), Qt::Key_Up);

    QCOMPARE(bench.account()->currentText(), u"admin"_s);
    QCOMPARE(bench.password()->text(), QString());
    QVERIFY(!bench.remember()->isChecked());

    QTest::keyClick(bench.account(), Qt::Key_Down);

    QCOMPARE(bench.account()->currentText(), u"clerk"_s);
    QCOMPARE(bench.password()->text(), clerkPassword);
    QVERIFY(bench.remember()->isChecked());
    QCOMPARE(QApplication::focusWidget(), bench.password());
    QCOMPARE(bench.password()->cursorPosition(), clerkPassword.size());
}

QTEST_MAIN(TestLoginDialog)
#include "tst_login_dialog.moc"
