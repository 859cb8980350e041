#pragma once

#include "app/login_rules.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTimer;
class QVBoxLayout;

namespace cxycg {

struct DataComponents;
class Prompter;
struct Session;
class ShellStatus;

// What the program and the tests may choose about the login dialog.
struct LoginDialogOptions {
    // The auto-login timer's period.
    int autoLoginPeriodMs = 3000;
    // The wait before each login, during which the window stays alive.
    int loginDelayMs = 200;
    // Ends the process: after the third failed login, and when the dialog is closed without one.
    std::function<void(int)> endProcess = endProcessNow;
    // The supplier's line at the bottom of the dialog.
    QString supportLine = QStringLiteral("技术支持：请联系本系统的软件供应商");
};

// The login dialog "管理系统": an account, its password, and the workstation's choices to
// remember them and to log in by itself. It closes itself after a successful login, having
// recorded the operator in the session and the shell's status bar; closing it in any other way
// ends the process.
class LoginDialog : public QDialog {
    Q_OBJECT

public:
    LoginDialog(DataComponents &data, Session &session, WorkstationLogin &workstation,
                Prompter &prompter, ShellStatus &shell,
                LoginDialogOptions options = LoginDialogOptions(), QWidget *parent = nullptr);

    // Closing without a login ends the process.
    void reject() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildControls();
    void fillFromRemembered();
    void autoLoginTick();
    void autoLoginClicked(bool checked);
    void rememberClicked(bool checked);
    // Tells the user which login choice the settings file or the password store did not take.
    void reportUnsaved(bool saved);
    void clearClicked();
    void accountPicked(int index);
    void logIn();
    void loginSucceeded(const QString &account, const LoginResult &result);
    void loginRefused(const LoginResult &result);
    void loginFailed();

    DataComponents &m_data;
    Session &m_session;
    WorkstationLogin &m_workstation;
    Prompter &m_prompter;
    ShellStatus &m_shell;
    LoginDialogOptions m_options;
    LoginFailureCounter m_failures;

    // The account filled in from the workstation's remembered login, to tell whether the user
    // picked another one.
    QString m_filledInAccount;
    // Set while a login, a message or a keyring access is under way: each lets events through,
    // and a timer tick or a second click arriving then must not start another login.
    bool m_autoLoginWarned = false;
    bool m_busy = false;

    QComboBox *m_account = nullptr;
    QLineEdit *m_password = nullptr;
    QCheckBox *m_autoLogin = nullptr;
    QCheckBox *m_remember = nullptr;
    QTimer *m_timer = nullptr;
    QVBoxLayout *m_card = nullptr;
};

} // namespace cxycg
