#pragma once

#include "data/audit_trail.h"
#include "data/database.h"
#include "data/record_table.h"
#include "data/table_access.h"

#include <functional>

// Changes to one record together with their row in the trail of changes. Each runs in one
// transaction that holds the table's write lock from the read of the record to the commit, so the
// values the trail names as before are the ones the change replaced, even where another
// workstation writes the table at the same time; the change and its row commit together or not
// at all.
namespace cxycg {

// The event of an action, with the site it concerns if any; the change fills in the rest.
inline AuditEvent actionEvent(AuditAction action, const QString &site = {})
{
    AuditEvent event;
    event.action = action;
    event.site = site;
    return event;
}

// The trail's row of a change to one record: its table, its ID and the fields that differ between
// the record before and after, or every value of one added or removed (given as an empty record
// on the other side). The event brings the
// action and whatever else the change names (a site).
template <typename Record>
AuditEvent recordChangeEvent(AuditEvent event, const RecordTable<Record> &table,
                             const Record &before, const Record &after)
{
    event.table = table.stored().name();
    event.recordIds = {after.id != 0 ? after.id : before.id};
    if (before.id == 0)
        event.fields = addedFields(table, after);
    else if (after.id == 0)
        event.fields = removedFields(table, before);
    else
        event.fields = changedFields(table, before, after);
    return event;
}

namespace audited_change_detail {

// Begins the transaction's work on the table: false with the store's words when it could not.
inline bool lockForChange(Database &database, const Transaction &transaction, const QString &table,
                          QString *error)
{
    if (transaction.isActive() && lockTable(database, table))
        return true;
    *error = database.lastError();
    return false;
}

// Writes the event and commits: false with the store's words when either failed, and then the
// transaction rolls back with the change.
inline bool recordAndCommit(Database &database, Transaction &transaction, const AuditEvent &event,
                            QString *error)
{
    if (!recordAuditEvent(database, event, error))
        return false;
    if (transaction.commit())
        return true;
    *error = database.lastError();
    return false;
}

} // namespace audited_change_detail

// Inserts the record (its new ID into record->id) and writes the event's row with every field it
// holds. False with the store's words in *error.
template <typename Record>
bool insertAudited(Database &database, const RecordTable<Record> &table, Record *record,
                   const AuditEvent &event, QString *error)
{
    Transaction transaction(database);
    if (!transaction.isActive()) {
        *error = database.lastError();
        return false;
    }
    if (!table.insert(database, *record, &record->id, error))
        return false;
    return audited_change_detail::recordAndCommit(
        database, transaction, recordChangeEvent(event, table, Record{}, *record), error);
}

// Applies change() to the first record in table order that meets the conditions and writes the
// columns given, with the event's row of the fields that differ. Missing when no record meets
// them; nothing is then written.
template <typename Record>
RecordLookup updateAudited(Database &database, const RecordTable<Record> &table,
                           const ColumnConditions &which,
                           const std::function<void(Record *)> &change, const QList<int> &columns,
                           const AuditEvent &event, QString *error)
{
    Transaction transaction(database);
    if (!audited_change_detail::lockForChange(database, transaction, table.stored().name(), error))
        return RecordLookup::Failed;
    Record before;
    const RecordLookup found = table.readFirst(database, which, &before, error);
    if (found != RecordLookup::Found)
        return found;
    Record after = before;
    change(&after);
    const RecordLookup updated = table.update(database, after, columns, error);
    if (updated != RecordLookup::Found)
        return updated;
    if (!audited_change_detail::recordAndCommit(
            database, transaction, recordChangeEvent(event, table, before, after), error))
        return RecordLookup::Failed;
    return RecordLookup::Found;
}

// Deletes the first record in table order that meets the conditions, with the event's row of the
// fields it held; *removed receives it. Missing when no record meets them; nothing is then
// written.
template <typename Record>
RecordLookup removeAudited(Database &database, const RecordTable<Record> &table,
                           const ColumnConditions &which, const AuditEvent &event, Record *removed,
                           QString *error)
{
    Transaction transaction(database);
    if (!audited_change_detail::lockForChange(database, transaction, table.stored().name(), error))
        return RecordLookup::Failed;
    const RecordLookup found = table.readFirst(database, which, removed, error);
    if (found != RecordLookup::Found)
        return found;
    const RecordLookup gone = table.remove(database, removed->id, error);
    if (gone != RecordLookup::Found)
        return gone;
    if (!audited_change_detail::recordAndCommit(
            database, transaction, recordChangeEvent(event, table, *removed, Record{}), error))
        return RecordLookup::Failed;
    return RecordLookup::Found;
}

// Adds the record unless another record holds its unique column's value (see addUniqueRow), with
// the running number, if any, in the number's column, and writes the event's row with every field
// the stored record holds. A value that is taken writes nothing.
template <typename Record>
UniqueRowOutcome addUniqueRecord(Database &database, const RecordTable<Record> &table,
                                 const Record &record, int uniqueColumn,
                                 std::optional<RunningNumber> number, const AuditEvent &event,
                                 QString *error)
{
    const auto insert = [&](const QString &given, QString *insertError) {
        Record stored = record;
        if (number) {
            const int column = table.definition().columnIndex(runningNumberRule(*number).column);
            table.readValue(&stored, column, given);
        }
        return table.insert(database, stored, &stored.id, insertError) &&
               recordAuditEvent(database, recordChangeEvent(event, table, Record{}, stored),
                                insertError);
    };
    return addUniqueRow(database, table.stored(),
                        {uniqueColumn, table.boundValue(record, uniqueColumn)}, number, insert,
                        error);
}

} // namespace cxycg
