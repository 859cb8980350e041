#include "app/operator_table.h"

#include "data/data_components.h"
#include "data/password.h"

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

const QString idColumn = u"ID"_s;
const QString accountColumn = u"登录账号"_s;
const QString passwordColumn = u"密码"_s;
const QString lastLoginColumn = u"登录日期"_s;
const QString loginCountColumn = u"登录次数"_s;

} // namespace

QString administratorAccount()
{
    return u"admin"_s;
}

bool storedPasswordMatches(const QString &stored, const QString &typed)
{
    return !stored.isEmpty() && verifyPassword(stored, typed);
}

OperatorTable::OperatorTable(DataComponents &data) : m_records(&data.shared)
{
    m_readable = m_records.openTable(LedgerTable::Operators);
}

OperatorTable::~OperatorTable()
{
    m_records.close();
}

QList<OperatorAccount> OperatorTable::accounts()
{
    QList<OperatorAccount> accounts;
    if (!isOpen() || !m_records.moveFirst())
        return accounts;
    do {
        accounts.append({m_records.currentId(), account()});
    } while (m_records.moveNext());
    return accounts;
}

bool OperatorTable::findAccount(const QString &account)
{
    return findFromFirst(accountColumn, account);
}

bool OperatorTable::findId(qint64 id)
{
    return findFromFirst(idColumn, id);
}

bool OperatorTable::findFromFirst(const QString &column, const QVariant &value)
{
    m_readFailed = !isOpen();
    if (m_readFailed)
        return false;
    if (m_records.moveFirst() && m_records.find(column, value))
        return true;
    // A search that found nothing ends after the last row (an empty table too); one the store
    // broke off leaves the record set where it was.
    m_readFailed = !m_records.isAfterLast();
    return false;
}

QString OperatorTable::account() const
{
    return m_records.readField(accountColumn);
}

QString OperatorTable::storedPassword() const
{
    return m_records.readField(passwordColumn);
}

qint64 OperatorTable::loginCount() const
{
    return m_records.value(loginCountColumn).toLongLong();
}

bool OperatorTable::setAccount(const QString &account)
{
    return m_records.writeField(accountColumn, account);
}

bool OperatorTable::setPassword(const QString &password)
{
    return setStoredPassword(hashPassword(password));
}

bool OperatorTable::setStoredPassword(const QString &stored)
{
    return !stored.isEmpty() && m_records.setValue(passwordColumn, stored);
}

bool OperatorTable::setLastLogin(const QDateTime &when)
{
    return m_records.writeDate(lastLoginColumn, when);
}

bool OperatorTable::setLoginCount(qint64 count)
{
    return m_records.setValue(loginCountColumn, count);
}

} // namespace cxycg
