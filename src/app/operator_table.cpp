#include "app/operator_table.h"

#include "data/data_components.h"
#include "data/password.h"

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

} // namespace

QString administratorAccount()
{
    return u"admin"_s;
}

bool storedPasswordMatches(const QString &stored, const QString &typed)
{
    return !stored.isEmpty() && verifyPassword(stored, typed);
}

OperatorTable::OperatorTable(DataComponents &data) : m_database(data.shared)
{
    QList<QVariantList> rows;
    m_readable = operatorTable().stored().select(m_database, {at(OperatorColumn::Id)}, {}, &rows,
                                                 &m_lastError, 1);
}

QList<OperatorAccount> OperatorTable::accounts()
{
    QList<OperatorAccount> accounts;
    QList<OperatorRecord> rows;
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
    m_adding = false;
    m_hasCurrent = false;
    m_changed.clear();
    m_current = {};
    m_readFailed = !isOpen();
    if (m_readFailed)
        return false;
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
    if (m_changed.isEmpty())
        return m_hasCurrent || m_adding;
    const RecordTable<OperatorRecord> &table = operatorTable();
    if (m_adding) {
        if (!table.insertColumns(m_database, m_current, m_changed, &m_current.id, &m_lastError))
            return false;
        m_adding = false;
        m_hasCurrent = true;
    } else {
        switch (table.update(m_database, m_current, m_changed, &m_lastError)) {
        case RecordLookup::Found:
            break;
        case RecordLookup::Missing:
            return fail(u"这条记录已被删除"_s);
        case RecordLookup::Failed:
            return false;
        }
    }
    m_changed.clear();
    return true;
}

bool OperatorTable::deleteCurrent()
{
    if (!m_hasCurrent)
        return fail(u"当前没有记录"_s);
    m_changed.clear();
    return operatorTable().remove(m_database, m_current.id, &m_lastError) != RecordLookup::Failed;
}

} // namespace cxycg
