/*
 * Reads and changes the remitter table for the remitter window. It lists the rows, shows the next
 * number, adds a remitter by trimmed name and deletes one by number. Each change returns a
 * ChangeResult whose outcome and message the caller shows, and a store failure puts the store's
 * error text after a fixed prefix. Adding goes through addUniqueRecord, which rejects a taken name
 * and numbers the row from the remitter running number. Deleting checks the remittances first,
 * asks confirm() next, and only then removes the row together with an audit event.
 */
#include "masterdata/remitter_store.h"

#include "data/audited_change.h"
#include "data/data_components.h"
#include "data/table_access.h"

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

ChangeResult deleteFailed(const QString &error)
{
    return ChangeResult::failed(u"删除失败!"_s + error);
}

} // namespace

bool listRemitters(Database &database, QList<Remitter> *remitters)
{
    QString error;
    // readAll reports failure through its out parameter, so the text is copied into the database's
    // last error, where callers read it with lastError().
    if (remitterTable().readAll(database, remitters, &error))
        return true;
    database.setLastError(error);
    return false;
}

bool nextRemitterNumberToShow(Database &database, QString *number)
{
    const std::optional<QString> next =
        peekNextRunningNumber(database, RunningNumber::RemitterNumber);
    // On failure *number is left untouched and false is returned.
    if (next)
        *number = *next;
    return next.has_value();
}

ChangeResult addRemitter(DataComponents &data, const QString &typedName)
{
    // Trimming comes before the empty check, so a name of blanks only is refused, and " A " is
    // stored and compared for uniqueness as "A".
    const QString name = typedName.trimmed();
    if (name.isEmpty())
        return ChangeResult::refused(u"请填写姓名！！"_s);
    QString error;
    Remitter remitter;
    remitter.name = name;
    switch (addUniqueRecord(data.shared, remitterTable(), remitter, at(RemitterColumn::Name),
                            RunningNumber::RemitterNumber,
                            actionEvent(AuditAction::RemitterChanged), &error)) {
    case UniqueRowOutcome::Stored:
        return ChangeResult::done(u"添录取成功！！"_s);
    case UniqueRowOutcome::Taken:
        return ChangeResult::refused(u"已经存在这个名称，无需重复增加！"_s);
    case UniqueRowOutcome::Failed:
        // A failure falls through to the message after the switch, which carries the store's error
        // text.
        break;
    }
    return ChangeResult::failed(u"添加信息失败！！"_s + error);
}

ChangeResult deleteRemitter(DataComponents &data, const Remitter &remitter,
                            const std::function<bool()> &confirm)
{
    if (remitter.number.isEmpty())
        return ChangeResult::refused(u"未选择，请重新选择！！"_s);
    // Use is checked by name, because a remittance's remitter column holds the name, not the
    // number; an empty optional means the query itself failed.
    const std::optional<bool> used =
        holdsText(data.shared, LedgerTable::Remittances,
                  remittanceTable().columnName(RemittanceColumn::Remitter), remitter.name);
    if (!used)
        return deleteFailed(data.shared.lastError());
    if (*used)
        return ChangeResult::refused(u"已录入信息，不能删除！！"_s);
    // The user is asked only after every check has passed, so nobody confirms a delete that would
    // then be refused.
    if (!confirm())
        return ChangeResult::ignored();
    QString error;
    Remitter removed;
    // The row is matched on its number alone; the removed row is written into removed.
    switch (removeAudited(data.shared, remitterTable(),
                          {{at(RemitterColumn::Number), remitter.number}},
                          actionEvent(AuditAction::RemitterChanged), &removed, &error)) {
    case RecordLookup::Found:
        return ChangeResult::done(u"删除成功！！！"_s);
    case RecordLookup::Missing:
        // Gone already, on another workstation perhaps: nothing is left to delete, and the
        // grid is refilled all the same.
        return ChangeResult::done();
    case RecordLookup::Failed:
        break;
    }
    return deleteFailed(error);
}

} // namespace cxycg
