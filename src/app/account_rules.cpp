#include "app/account_rules.h"

#include "app/login_throttle.h"
#include "data/audited_change.h"
#include "data/data_components.h"
#include "data/password.h"
#include "data/settings_catalogue.h"
#include "data/settings_file.h"

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;
using Outcome = AccountChange::Outcome;

AccountChange ignored()
{
    return {Outcome::Ignored, {}};
}

AccountChange writeFailed()
{
    return {Outcome::Failed, u"写入数据失败"_s};
}

AccountChange administratorExists()
{
    return {Outcome::Refused, u"系统管理员不允许重复添加"_s};
}

// A password an older version kept in plain text is stored hashed whenever its row is changed,
// even when the change leaves the password as it is.
bool keepPasswordHashed(OperatorTable &table)
{
    const QString stored = table.storedPassword();
    return stored.isEmpty() || isHashedPassword(stored) || table.setPassword(stored);
}

} // namespace

QList<OperatorAccount> listAccounts(DataComponents &data)
{
    return OperatorTable(data).accounts();
}

GateResult passAdministratorGate(DataComponents &data, const QString &typed, qint64 nowMs)
{
    LoginThrottle throttle(data.shared);
    const int waitSeconds = throttle.secondsToWait(administratorAccount(), nowMs);
    if (waitSeconds > 0)
        return {false, waitSeconds};
    OperatorTable table(data);
    if (table.findAccount(administratorAccount()) &&
        storedPasswordMatches(table.storedPassword(), typed)) {
        throttle.clear(administratorAccount());
        return {true, 0};
    }
    throttle.recordFailure(administratorAccount(), nowMs);
    return {false, 0};
}

AccountChange addAccount(DataComponents &data, const QString &account, const QString &password)
{
    if (account == administratorAccount())
        return administratorExists();
    if (account.isEmpty())
        return ignored();
    if (password.isEmpty())
        return {Outcome::Refused, u"密码不能为空"_s};
    OperatorTable table(data);
    if (!table.addNew() || !table.setAccount(account) || !table.setPassword(password) ||
        !table.setLoginCount(0) || !table.saveWithTrail(actionEvent(AuditAction::AccountAdded))) {
        return writeFailed();
    }
    return {Outcome::Done, u"添加成功"_s};
}

AccountChange changeAccount(DataComponents &data, qint64 id, const QString &account,
                            const QString &password)
{
    if (account.isEmpty())
        return ignored();
    OperatorTable table(data);
    if (!table.findId(id))
        return writeFailed();
    if (table.isAdministratorRow() && account != administratorAccount())
        return {Outcome::Refused, u"系统管理员名称不允许修改，只允许修改密码"_s};
    if (!table.isAdministratorRow() && account == administratorAccount())
        return administratorExists();
    const bool renamed = account != table.account();
    const bool passwordSet =
        password.isEmpty() ? keepPasswordHashed(table) : table.setPassword(password);
    if (!passwordSet || !table.setAccount(account))
        return writeFailed();
    // A new password is the change the trail names, with a new name if there is one; a stored
    // form that was only hashed again changes no password.
    const bool saved = !password.isEmpty()
                           ? table.saveWithTrail(actionEvent(AuditAction::PasswordChanged))
                       : renamed ? table.saveWithTrail(actionEvent(AuditAction::AccountRenamed))
                                 : table.save();
    if (!saved)
        return writeFailed();
    return {Outcome::Done, u"修改成功"_s};
}

AccountChange deleteAccount(DataComponents &data, qint64 id, const std::function<bool()> &confirm)
{
    {
        // The question waits for the user, so the record set is not kept open across it.
        OperatorTable table(data);
        if (table.findId(id) && table.isAdministratorRow())
            return {Outcome::Refused, u"系统管理员不允许删除"_s};
    }
    if (!confirm())
        return ignored();
    OperatorTable table(data);
    if (!table.findId(id) || table.isAdministratorRow() || !table.deleteCurrent())
        return {Outcome::Failed, u"删除失败"_s};
    return {Outcome::Done, u"删除成功"_s};
}

bool adminPasswordIsUnset(DataComponents &data)
{
    OperatorTable table(data);
    return table.findAccount(administratorAccount()) && table.storedPassword().isEmpty();
}

bool setFirstAdminPassword(DataComponents &data, SettingsFile &settings, const QString &password,
                           QString *error)
{
    OperatorTable table(data);
    if (!table.findAccount(administratorAccount())) {
        *error = table.lastError();
        return false;
    }
    // Only a password that was never set is chosen this way; changing one takes the old one.
    if (!table.storedPassword().isEmpty()) {
        *error = u"管理员密码已经设置"_s;
        return false;
    }
    const QString stored = hashPassword(password);
    // Chosen before anyone has logged in, by the administrator.
    AuditEvent event = actionEvent(AuditAction::PasswordChanged);
    event.operatorAccount = administratorAccount();
    if (password.isEmpty() || !table.setStoredPassword(stored) || !table.saveWithTrail(event)) {
        *error = table.lastError();
        return false;
    }
    // The settings file only records the installation's first password; the login reads the
    // table, so a settings file that cannot be written costs nothing.
    const SettingKey initial = settings::initialAdminPassword();
    if (settings::read(settings, initial).isEmpty())
        settings::write(settings, initial, stored);
    return true;
}

} // namespace cxycg
