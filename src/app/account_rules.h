#pragma once

#include "app/operator_table.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

namespace cxycg {

struct DataComponents;
class SettingsFile;

// Every operator account in table order, for the lists that show them.
QList<OperatorAccount> listAccounts(DataComponents &data);

// The gate of the accounts window: passed when the password is the administrator's. Failures
// count against the administrator's account as failed logins do, and after too many the gate
// checks nothing until the wait is over.
struct GateResult {
    bool passed = false;
    int waitSeconds = 0; // the wait still ahead, when the gate was not even tried
};
GateResult passAdministratorGate(DataComponents &data, const QString &typed,
                                 qint64 nowMs = QDateTime::currentMSecsSinceEpoch());

// What a change to the operators came to, with the note the accounts window shows for it
// (empty when there is nothing to say).
struct AccountChange {
    enum class Outcome {
        Ignored, // nothing to do (an empty account name, a cancelled question)
        Done,
        Refused, // a rule protects the administrator or the account
        Failed,  // the row is missing or the store refused the write
    };

    Outcome outcome = Outcome::Ignored;
    QString note;
};

// A new operator with the password in its stored form. The administrator exists once only, and
// an account without a password could be entered by anybody, so both are refused.
AccountChange addAccount(DataComponents &data, const QString &account, const QString &password);

// Renames the operator of the ID and, when a password is given, replaces its password. The
// administrator keeps its name, and no other account may take it.
AccountChange changeAccount(DataComponents &data, qint64 id, const QString &account,
                            const QString &password);

// Deletes the operator of the ID once confirm() agrees; the administrator is never deleted and
// never asked about.
AccountChange deleteAccount(DataComponents &data, qint64 id, const std::function<bool()> &confirm);

// True when the administrator's row has no password yet: a new data directory made without one,
// whose administrator chooses it before the first login.
bool adminPasswordIsUnset(DataComponents &data);

// Stores the administrator's first password hashed in `操作员`, and the same stored form as the
// installation's initial administrator password in the settings file when it has none yet.
// False, with the store's words in *error, when the password could not be stored.
bool setFirstAdminPassword(DataComponents &data, SettingsFile &settings, const QString &password,
                           QString *error);

} // namespace cxycg
