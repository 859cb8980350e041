/*
 * Holds one operator row of the accounts table in memory, with the list of columns changed since
 * it was found or started. A find or addNew resets that state. Each setter updates the row and
 * records its column through change(). save() and saveWithTrail() write only the recorded columns:
 * an insert while adding, an update otherwise. markStored() then turns the row into the current
 * one. saveWithTrail() and deleteCurrent() read the stored row, write it and add the trail's row
 * in one transaction under a table lock, so the trail's before is the row actually replaced.
 */
#include "app/operator_table.h"

#include "data/audited_change.h"
#include "data/data_components.h"
#include "data/password.h"

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

// What the trail shows of a stored password: that there is one, never the password or its stored
// form, from which a password can be guessed.
QString passwordShown(const QString &stored)
{
    // A set password always shows as the same mask, so a change from one hash to another reads as
    // "******" to "******", and an unset one reads as empty text.
    return stored.isEmpty() ? QString() : u"******"_s;
}

// The trail's fields of a change to an account: its name where the change wrote a new one, and
// the password where the change wrote one. The login's date and count are the login's own
// bookkeeping and stay out.
AuditFields accountFields(const OperatorRecord &before, const OperatorRecord &after,
                          const QList<int> &written)
{
    const RecordTable<OperatorRecord> &table = operatorTable();
    AuditFields fields;
    // The name goes into the trail only when it was written and differs: setting the same name
    // again leaves it out.
    if (written.contains(at(OperatorColumn::Account)) && before.account != after.account)
        fields.append({table.columnName(OperatorColumn::Account), before.account, after.account});
    // Unlike the name, the password field is added whenever its column was written, even if both
    // sides show the same mask.
    if (written.contains(at(OperatorColumn::Password))) {
        fields.append({table.columnName(OperatorColumn::Password),
                       passwordShown(before.storedPassword), passwordShown(after.storedPassword)});
    }
    return fields;
}

AuditEvent accountEvent(AuditEvent event, qint64 id, const AuditFields &fields)
{
    // The caller's event keeps its own action and operator; only the table, the one row ID and the
    // fields are filled in here.
    event.table = operatorTable().stored().name();
    event.recordIds = {id};
    event.fields = fields;
    return event;
}

} // namespace

QString administratorAccount()
{
    return u"admin"_s;
}

bool storedPasswordMatches(const QString &stored, const QString &typed)
{
    // The empty check comes first, so an empty stored value never reaches verifyPassword, whatever
    // was typed.
    return !stored.isEmpty() && verifyPassword(stored, typed);
}

OperatorTable::OperatorTable(DataComponents &data) : m_database(data.shared)
{
    QList<QVariantList> rows;
    // Only whether this select succeeds is kept, as m_readable; the rows read are discarded, and
    // any error stays in m_lastError.
    m_readable = operatorTable().stored().select(m_database, {at(OperatorColumn::Id)}, {}, &rows,
                                                 &m_lastError, 1);
}

QList<OperatorAccount> OperatorTable::accounts()
{
    QList<OperatorAccount> accounts;
    QList<OperatorRecord> rows;
    // A closed table or a failed read both give an empty list; only the read failure leaves a
    // reason in m_lastError.
    if (!isOpen() || !operatorTable().readAll(m_database, &rows, &m_lastError))
        return accounts;
    for (const OperatorRecord &row : std::as_const(rows))
        accounts.append({row.id, row.account});
    return accounts;
}

bool OperatorTable::findAccount(const QString &account)
{
    return find({at(OperatorColumn::Account), account});
}

bool OperatorTable::findId(qint64 id)
{
    return find({at(OperatorColumn::Id), id});
}

bool OperatorTable::find(const ColumnCondition &condition)
{
    // Any add in progress and any unsaved change are dropped first, so after a failed find the
    // setters refuse with no current row.
    m_adding = false;
    m_hasCurrent = false;
    m_changed.clear();
    m_current = {};
    m_readFailed = !isOpen();
    if (m_readFailed)
        return false;
    // Missing and Failed both return false; only Failed sets m_readFailed, which separates an
    // absent account from an unreadable store.
    switch (operatorTable().readFirst(m_database, {condition}, &m_current, &m_lastError)) {
    case RecordLookup::Found:
        m_hasCurrent = true;
        return true;
    case RecordLookup::Missing:
        break;
    case RecordLookup::Failed:
        m_readFailed = true;
        break;
    }
    // Cleared again so a lookup that did not find a row leaves no partial fields behind.
    m_current = {};
    return false;
}

bool OperatorTable::fail(const QString &error)
{
    m_lastError = error;
    return false;
}

bool OperatorTable::change(OperatorColumn column)
{
    if (!m_hasCurrent && !m_adding)
        return fail(u"当前没有记录"_s);
    // Each column is listed once, in the order first set: calling setAccount twice leaves one
    // entry.
    if (!m_changed.contains(at(column)))
        m_changed << at(column);
    return true;
}

bool OperatorTable::setAccount(const QString &account)
{
    m_current.account = account;
    return change(OperatorColumn::Account);
}

bool OperatorTable::setPassword(const QString &password)
{
    // An empty hash is refused by setStoredPassword before m_current is touched, so the old
    // password stays.
    return setStoredPassword(hashPassword(password));
}

bool OperatorTable::setStoredPassword(const QString &stored)
{
    if (stored.isEmpty())
        return false;
    m_current.storedPassword = stored;
    return change(OperatorColumn::Password);
}

bool OperatorTable::setLastLogin(const QDateTime &when)
{
    m_current.lastLogin = when;
    return change(OperatorColumn::LastLogin);
}

bool OperatorTable::setLoginCount(qint64 count)
{
    m_current.loginCount = count;
    return change(OperatorColumn::LoginCount);
}

bool OperatorTable::addNew()
{
    if (!isOpen())
        return false;
    m_current = {};
    m_changed.clear();
    m_hasCurrent = false;
    m_adding = true;
    return true;
}

bool OperatorTable::save()
{
    // With nothing changed, nothing is written; the result is true when a row is current or an add
    // is pending. An addNew() with no field set therefore inserts no row.
    if (m_changed.isEmpty())
        return m_hasCurrent || m_adding;
    if (!write())
        return false;
    markStored();
    return true;
}

bool OperatorTable::write()
{
    const RecordTable<OperatorRecord> &table = operatorTable();
    // The insert writes the new row's ID back into m_current.id, which markStored() then keeps as
    // the current row.
    if (m_adding)
        return table.insertColumns(m_database, m_current, m_changed, &m_current.id, &m_lastError);
    switch (table.update(m_database, m_current, m_changed, &m_lastError)) {
    case RecordLookup::Found:
        return true;
    case RecordLookup::Missing:
        return fail(u"这条记录已被删除"_s);
    case RecordLookup::Failed:
        // On Failed, the update has already put its reason in m_lastError.
        break;
    }
    return false;
}

void OperatorTable::markStored()
{
    m_adding = false;
    m_hasCurrent = true;
    m_changed.clear();
}

bool OperatorTable::saveWithTrail(const AuditEvent &event)
{
    if (m_changed.isEmpty())
        return save();
    Transaction transaction(m_database);
    // The lock is taken before the stored row is read, so the row read and the row overwritten are
    // the same.
    if (!transaction.isActive() || !lockTable(m_database, operatorTable().stored().name()))
        return fail(m_database.lastError());
    // The row as stored now, under the lock: the trail's before is what this change replaces.
    OperatorRecord before;
    // When adding, before stays a default record, so the trail shows the name and password coming
    // from empty.
    if (!m_adding) {
        switch (operatorTable().readByKey(m_database, m_current.id, &before, &m_lastError)) {
        case RecordLookup::Found:
            break;
        case RecordLookup::Missing:
            return fail(u"这条记录已被删除"_s);
        case RecordLookup::Failed:
            return false;
        }
    }
    const AuditFields fields = accountFields(before, m_current, m_changed);
    // write() runs first through the short-circuit, so on an insert m_current.id already holds the
    // new ID when the event is built; either failure returns before commit.
    if (!write() ||
        !recordAuditEvent(m_database, accountEvent(event, m_current.id, fields), &m_lastError))
        return false;
    if (!transaction.commit())
        return fail(m_database.lastError());
    // The row counts as stored only after the commit succeeds.
    markStored();
    return true;
}

bool OperatorTable::deleteCurrent()
{
    if (!m_hasCurrent)
        return fail(u"当前没有记录"_s);
    // Pending edits are dropped: the account is going, and they would otherwise be written by a
    // later save.
    m_changed.clear();
    Transaction transaction(m_database);
    if (!transaction.isActive() || !lockTable(m_database, operatorTable().stored().name()))
        return fail(m_database.lastError());
    OperatorRecord removed;
    switch (operatorTable().readByKey(m_database, m_current.id, &removed, &m_lastError)) {
    case RecordLookup::Found:
        break;
    case RecordLookup::Missing:
        // Deleted already, on another workstation perhaps: nothing is left to delete.
        return true;
    case RecordLookup::Failed:
        return false;
    }
    // Both columns are treated as written against an empty record, so the trail shows the old name
    // going to empty and a set password going from the mask to empty.
    const QList<int> written{at(OperatorColumn::Account), at(OperatorColumn::Password)};
    const AuditEvent event = accountEvent(actionEvent(AuditAction::AccountRemoved), removed.id,
                                          accountFields(removed, OperatorRecord{}, written));
    // Only Failed from remove stops the delete; a Missing result still records the trail and
    // commits.
    if (operatorTable().remove(m_database, removed.id, &m_lastError) == RecordLookup::Failed ||
        !recordAuditEvent(m_database, event, &m_lastError))
        return false;
    if (!transaction.commit())
        return fail(m_database.lastError());
    return true;
}

} // namespace cxycg
