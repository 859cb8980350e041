/*
 * Checks how the administrator's first password is chosen. It covers when the stored password
 * counts as unset, how FirstStartDialog validates its two entries, and how setFirstAdminPassword
 * treats both the installation's initial-password setting and an account that already has a
 * password. Success is judged by logging in with logIn and by the stored hash, failure by balloons
 * and by the account staying unset.
 */
#include "app/account_rules.h"
#include "app/first_start_dialog.h"
#include "app/login_rules.h"
#include "data/settings_catalogue.h"
#include "operator_fixture.h"
#include "widgets/scripted_prompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

namespace {

// No select-all here, because each field starts empty and is typed into only once.
void typeText(QLineEdit *edit, const QString &text)
{
    QTest::mouseClick(edit, Qt::LeftButton);
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(edit, &event);
}

// The installation's initial administrator password as kept in the settings file; empty when none
// is recorded.
QString initialPassword(SettingsFile &settings)
{
    return settings::read(settings, settings::initialAdminPassword());
}

} // namespace

class TestFirstStart : public QObject {
    Q_OBJECT

private slots:
    void adminPasswordIsUnset_data();
    void adminPasswordIsUnset();
    void dialog_data();
    void dialog();
    void keepsTheInstallationsInitialPassword();
    void neverReplacesAPasswordThatIsSet();
};

void TestFirstStart::adminPasswordIsUnset_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("unset");

    QTest::newRow("none") << QString() << true;
    QTest::newRow("hashed") << hashedOnce(adminPassword) << false;
    // Only a missing password counts as unset; a plain-text one from an older version is still a
    // password.
    QTest::newRow("plain text of an older version") << u"旧密码"_s << false;
}

void TestFirstStart::adminPasswordIsUnset()
{
    QFETCH(QString, stored);
    QFETCH(bool, unset);
    OperatorFixture fixture{stored};

    QCOMPARE(cxycg::adminPasswordIsUnset(fixture.data), unset);
}

void TestFirstStart::dialog_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<QString>("note");

    QTest::newRow("chosen") << u"新管理员密码"_s << u"新管理员密码"_s << QString();
    QTest::newRow("empty") << QString() << QString() << u"密码不能为空"_s;
    QTest::newRow("repeated differently")
        << u"新管理员密码"_s << u"新管理员密玛"_s << u"两次输入的密码不一致"_s;
}

void TestFirstStart::dialog()
{
    QFETCH(QString, password);
    QFETCH(QString, repeated);
    QFETCH(QString, note);
    // An empty stored password, so the administrator starts unset and the dialog may set one.
    OperatorFixture fixture{QString()};
    ScriptedPrompter prompter;
    FirstStartDialog dialog(fixture.data, fixture.settings, prompter);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *first = dialog.findChild<QLineEdit *>(u"编辑框_新密码"_s);
    auto *second = dialog.findChild<QLineEdit *>(u"编辑框_确认密码"_s);
    QVERIFY(first && second);
    QCOMPARE(first->echoMode(), QLineEdit::Password);
    QCOMPARE(second->echoMode(), QLineEdit::Password);

    typeText(first, password);
    typeText(second, repeated);
    QTest::mouseClick(dialog.findChild<QAbstractButton *>(u"按钮_确定"_s), Qt::LeftButton);

    LoginResult login;
    // A refused entry leaves everything as it was: the dialog stays open, the administrator stays
    // unset, an empty password cannot log in and no initial password is recorded.
    if (!note.isEmpty()) {
        QCOMPARE(prompter.texts(PromptKind::Balloon), QStringList{note});
        QVERIFY(dialog.isVisible());
        QVERIFY(cxycg::adminPasswordIsUnset(fixture.data));
        QVERIFY(!cxycg::logIn(fixture.data, u"admin"_s, QString(), &login));
        QCOMPARE(initialPassword(fixture.settings), QString());
        return;
    }
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(prompter.prompts().isEmpty());
    QVERIFY(cxycg::logIn(fixture.data, u"admin"_s, password, &login));
    const QString stored = fixture.column(fixture.idOf(u"admin"_s), u"密码"_s).toString();
    QVERIFY(isHashedPassword(stored));
    // With no initial password recorded before, the new stored hash is recorded as it.
    QCOMPARE(initialPassword(fixture.settings), stored);
}

void TestFirstStart::keepsTheInstallationsInitialPassword()
{
    OperatorFixture fixture{QString()};
    const QString installed = hashedOnce(u"安装时的密码"_s);
    // An initial password recorded at installation must survive the choice of the first password.
    QVERIFY(settings::write(fixture.settings, settings::initialAdminPassword(), installed));
    QString error;

    QVERIFY(setFirstAdminPassword(fixture.data, fixture.settings, u"新管理员密码"_s, &error));

    QCOMPARE(initialPassword(fixture.settings), installed);
    LoginResult login;
    QVERIFY(cxycg::logIn(fixture.data, u"admin"_s, u"新管理员密码"_s, &login));
}

void TestFirstStart::neverReplacesAPasswordThatIsSet()
{
    // The default fixture gives the administrator adminPassword, so the first-password path must
    // refuse.
    OperatorFixture fixture;
    QString error;

    QVERIFY(!setFirstAdminPassword(fixture.data, fixture.settings, u"别人的密码"_s, &error));

    // The refusal comes with an error text, and both logins show that the old password is still
    // the one in force.
    QVERIFY(!error.isEmpty());
    LoginResult login;
    QVERIFY(cxycg::logIn(fixture.data, u"admin"_s, adminPassword, &login));
    QVERIFY(!cxycg::logIn(fixture.data, u"admin"_s, u"别人的密码"_s, &login));
}

QTEST_MAIN(TestFirstStart)
#include "tst_first_start.moc"
