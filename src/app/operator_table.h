#pragma once

#include "data/audit_trail.h"
#include "data/ledger_records.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace cxycg {

class Database;
struct DataComponents;

// The administrator's account: it gates the accounts window and the database restore, and can be
// neither deleted nor renamed.
QString administratorAccount();

// True when the typed password matches a value of `密码`. An unset password matches nothing, so
// an account without one can never be entered, not even with an empty password box.
bool storedPasswordMatches(const QString &stored, const QString &typed);

// One row of `操作员` as the lists show it; the password never leaves the table.
struct OperatorAccount {
    qint64 id = -1;
    QString account;
};

// The operator accounts of `操作员`, one account at a time: find one, change it and save, or
// start a new one and save it.
class OperatorTable {
public:
    explicit OperatorTable(DataComponents &data);

    // False also when the table's first rows could not be read (a damaged page, a table gone):
    // such a table is not there to look in.
    bool isOpen() const { return m_readable; }

    // Every account in table order: its ID and name.
    QList<OperatorAccount> accounts();

    // Makes the first account in table order with the account name (or the ID) the current one;
    // false when there is none, or when the store failed to read (then readFailed() is true and
    // lastError() says why). The value is bound, so any account text is safe to look for.
    bool findAccount(const QString &account);
    bool findId(qint64 id);
    // Whether the last find came to nothing because the store could not be read, not because the
    // table holds no such row.
    bool readFailed() const { return m_readFailed; }

    // The current account's fields.
    QString account() const { return m_current.account; }
    QString storedPassword() const { return m_current.storedPassword; }
    qint64 loginCount() const { return m_current.loginCount; }
    bool isAdministratorRow() const { return account() == administratorAccount(); }

    // Changes to the current account, stored by save().
    bool setAccount(const QString &account);
    // `密码` becomes the stored (hashed) form of the password; false when no hash could be made.
    bool setPassword(const QString &password);
    bool setStoredPassword(const QString &stored);
    bool setLastLogin(const QDateTime &when);
    bool setLoginCount(qint64 count);

    // Starts a new account, stored by save() with the fields set since.
    bool addNew();
    // Stores the changes; the trail of changes is not told (a login's date and count).
    bool save();
    // Stores the changes with the trail's row of the event (its action, and the operator when it
    // is not the connection's) in one transaction. The row names the account by its ID and keeps
    // a changed name, and of the password only whether there is one.
    bool saveWithTrail(const AuditEvent &event);
    // Deletes the current account with the trail's row of its removal, in one transaction.
    bool deleteCurrent();
    QString lastError() const { return m_lastError; }

private:
    bool find(const ColumnCondition &condition);
    // Writes the changed columns; markStored() once they are kept.
    bool write();
    void markStored();
    bool change(OperatorColumn column);
    bool fail(const QString &error);

    Database &m_database;
    bool m_readable = false;
    bool m_readFailed = false;
    bool m_hasCurrent = false;
    bool m_adding = false;
    OperatorRecord m_current;
    QList<int> m_changed;
    QString m_lastError;
};

} // namespace cxycg
