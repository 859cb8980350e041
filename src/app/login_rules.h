#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace cxycg {

struct DataComponents;
class RememberedPasswordStore;
class SettingsFile;

// Why a login did not succeed: the password did not match (a failure that counts), or no
// password was checked at all.
enum class LoginRefusal { WrongPassword, TooSoon, StoreFailed };

// What a login tells the shell.
struct LoginResult {
    // The account's login count before this login.
    qint64 previousLogins = 0;
    // The store's words when the login's date and count could not be recorded; the login
    // itself stands, the password having matched.
    QString writeError;
    // A login that did not succeed: why, the seconds still to wait (TooSoon) or the store's
    // words (StoreFailed).
    LoginRefusal refusal = LoginRefusal::WrongPassword;
    int waitSeconds = 0;
    QString storeError;
};

// Checks the account's password against the first row of `操作员` in table order with that
// account name. On success records the login (date, count + 1), stores a password an older
// version kept in plain text in its hashed form, clears the account's failed logins, makes the
// account the operator the trail of changes names for the program's connections and fills
// *result. A wrong password is recorded against the account; an account that failed too often
// is refused without a check until its wait is over (see LoginThrottle), and a store that cannot
// be read refuses without counting anything.
bool logIn(DataComponents &data, const QString &account, const QString &typedPassword,
           LoginResult *result, qint64 nowMs = QDateTime::currentMSecsSinceEpoch());

// The account names for the login's list, in table order.
QStringList accountNames(DataComponents &data);

// The message of a failed login; its caption comes from LoginFailureCounter.
QString loginFailureMessage();

// Ends the process at once, as a third failed login or a closed login dialog must: no close
// steps run, since nothing has started that would need them.
void endProcessNow(int exitCode);

// The failed logins of the process; the count is never reset. The third failure ends the process.
class LoginFailureCounter {
public:
    explicit LoginFailureCounter(std::function<void(int)> endProcess = endProcessNow);

    // Counts a failure. The first two answer the caption of their message ("第1次错误",
    // "第2次错误"); the third ends the process and answers an empty text, for there is nobody
    // left to tell.
    QString countFailure();
    int failures() const { return m_failures; }

private:
    std::function<void(int)> m_endProcess;
    int m_failures = 0;
};

// The login choices of one workstation: whether it logs in by itself and whether it remembers
// an account and its password. The choices live in the shared settings file under the machine
// key; the password lives in the workstation's protected store, never in that file.
class WorkstationLogin {
public:
    enum class Remember { Unset, On, Off };

    WorkstationLogin(SettingsFile &settings, const QString &machineKey,
                     RememberedPasswordStore &store);

    bool autoLogin() const;
    bool setAutoLogin(bool on);

    Remember remember() const;
    QString rememberedAccount() const;
    // The first call also moves a password an older version left in the settings file into the
    // store. The password is kept for the life of the object, so a timer asking for it does not
    // query the keyring each time.
    QString rememberedPassword();

    // Remembers the account and its password for the next start.
    bool rememberLogin(const QString &account, const QString &password);
    // Stops remembering; the password is forgotten with the choice, so a workstation whose user
    // turned remembering off keeps no secret.
    bool forgetLogin();

    // What the last change that failed could not save, and why.
    const QString &lastError() const { return m_lastError; }

private:
    bool settingWritten(bool written);
    bool secretStored(bool stored);

    SettingsFile &m_settings;
    QString m_machineKey;
    RememberedPasswordStore &m_store;
    std::optional<QString> m_password;
    QString m_lastError;
};

} // namespace cxycg
