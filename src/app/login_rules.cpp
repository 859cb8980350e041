/*
 * Holds the login rules the dialog applies. logIn checks a password through LoginThrottle and
 * OperatorTable and records a success, and LoginFailureCounter ends the process on the third
 * failed login. WorkstationLogin reads and writes one machine's auto-login and remember choices in
 * the settings file, keeping the password in the RememberedPasswordStore. It caches that password
 * after its first read, and each of its changes leaves the text of its latest failure in
 * lastError.
 */
#include "app/login_rules.h"

#include "app/login_throttle.h"
#include "app/operator_table.h"
#include "app/remembered_password_store.h"
#include "data/data_components.h"
#include "data/password.h"
#include "data/settings_catalogue.h"
#include "data/settings_file.h"

#include <QDateTime>
#include <cstdio>
#include <cstdlib>

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

// Both the auto-login and the remember setting use this value for on; their off values differ.
const QString chosen = u"自动"_s;
const QString autoLoginOff = u"手动"_s;
const QString rememberOff = u"关闭"_s;

constexpr int failuresAllowed = 2;

} // namespace

bool logIn(DataComponents &data, const QString &account, const QString &typedPassword,
           LoginResult *result, qint64 nowMs)
{
    *result = {};
    // An empty account returns false with the cleared result, so it reads as WrongPassword though
    // nothing was checked or counted.
    if (account.isEmpty())
        return false;
    LoginThrottle throttle(data.shared);
    result->waitSeconds = throttle.secondsToWait(account, nowMs);
    if (result->waitSeconds > 0) {
        result->refusal = LoginRefusal::TooSoon;
        return false;
    }
    OperatorTable table(data);
    const bool found = table.findAccount(account);
    // A store that cannot read the accounts has checked no password: nothing counts.
    if (!found && table.readFailed()) {
        result->refusal = LoginRefusal::StoreFailed;
        result->storeError = table.lastError();
        return false;
    }
    // An unknown account that the table read without error falls here too: it is counted against
    // the throttle like a wrong password and keeps refusal WrongPassword.
    if (!found || !storedPasswordMatches(table.storedPassword(), typedPassword)) {
        throttle.recordFailure(account, nowMs);
        return false;
    }
    throttle.clear(account);
    // From now on the trail of changes names this account for what the program writes.
    data.shared.setOperator(account);
    data.second.setOperator(account);
    result->previousLogins = table.loginCount();
    // Decided from the stored value before any write below changes the row.
    const bool storedInPlainText = !isHashedPassword(table.storedPassword());
    // The writes stop at the first that fails and leave its error in writeError; the login still
    // returns true.
    if (!table.setLastLogin(QDateTime::currentDateTime()) ||
        !table.setLoginCount(result->previousLogins + 1) ||
        (storedInPlainText && !table.setPassword(typedPassword)) || !table.save()) {
        result->writeError = table.lastError();
    }
    return true;
}

QStringList accountNames(DataComponents &data)
{
    QStringList names;
    for (const OperatorAccount &row : OperatorTable(data).accounts())
        names.append(row.account);
    return names;
}

QString loginFailureMessage()
{
    return u"用户名或密码错误!请仔细检查后再次登陆."_s;
}

void endProcessNow(int exitCode)
{
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

LoginFailureCounter::LoginFailureCounter(std::function<void(int)> endProcess)
    : m_endProcess(std::move(endProcess))
{}

QString LoginFailureCounter::countFailure()
{
    ++m_failures;
    // With two allowed, the third call (m_failures 3) ends the process; the empty return matters
    // only when endProcess returns, as one given by a test may.
    if (m_failures > failuresAllowed) {
        m_endProcess(EXIT_FAILURE);
        return {};
    }
    return u"第%1次错误"_s.arg(m_failures);
}

WorkstationLogin::WorkstationLogin(SettingsFile &settings, const QString &machineKey,
                                   RememberedPasswordStore &store)
    : m_settings(settings), m_machineKey(machineKey), m_store(store)
{}

bool WorkstationLogin::autoLogin() const
{
    return settings::read(m_settings, settings::autoLogin(m_machineKey)) == chosen;
}

bool WorkstationLogin::setAutoLogin(bool on)
{
    return settingWritten(
        settings::write(m_settings, settings::autoLogin(m_machineKey), on ? chosen : autoLoginOff));
}

bool WorkstationLogin::settingWritten(bool written)
{
    if (!written)
        m_lastError = m_settings.lastError();
    return written;
}

bool WorkstationLogin::secretStored(bool stored)
{
    if (!stored)
        m_lastError = QStringLiteral("本机保存的密码无法更改");
    return stored;
}

WorkstationLogin::Remember WorkstationLogin::remember() const
{
    const QString choice = settings::read(m_settings, settings::rememberLogin(m_machineKey));
    if (choice == chosen)
        return Remember::On;
    // Any text other than the two values reads as Unset.
    return choice == rememberOff ? Remember::Off : Remember::Unset;
}

QString WorkstationLogin::rememberedAccount() const
{
    return settings::read(m_settings, settings::rememberedAccount(m_machineKey));
}

QString WorkstationLogin::rememberedPassword()
{
    // forgetLogin and rememberLogin also fill m_password, so after either no keyring read or
    // legacy move happens here.
    if (!m_password) {
        moveLegacyRememberedPassword(m_settings, m_machineKey, m_store);
        m_password = m_store.read(m_machineKey);
    }
    return *m_password;
}

bool WorkstationLogin::rememberLogin(const QString &account, const QString &password)
{
    m_password = password;
    // The store is written before the settings, whatever they do; when both fail, lastError holds
    // the settings file's error, set last.
    const bool stored = secretStored(m_store.write(m_machineKey, password));
    return settingWritten(
               settings::write(m_settings, settings::rememberLogin(m_machineKey), chosen) &&
               settings::write(m_settings, settings::rememberedAccount(m_machineKey), account)) &&
           stored;
}

bool WorkstationLogin::forgetLogin()
{
    m_password = QString();
    const SettingKey legacy = settings::legacyRememberedPassword(m_machineKey);
    // If removing the stored password fails, the legacy setting is left alone, but the remember
    // choice is still written off.
    const bool forgotten = secretStored(m_store.remove(m_machineKey)) &&
                           settingWritten(m_settings.remove(legacy.section, legacy.key));
    return settingWritten(
               settings::write(m_settings, settings::rememberLogin(m_machineKey), rememberOff)) &&
           forgotten;
}

} // namespace cxycg
