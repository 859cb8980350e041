#pragma once

#include "data/record_table.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The ledger's trail of changes: who changed what, when, from which workstation, and the values
// before and after. A change and its row are written by the same transaction, so neither exists
// without the other. The trail is only ever added to: the store refuses to change or delete its
// rows (a trigger on either store; on PostgreSQL the ledger's role also lacks the rights).
namespace cxycg {

class Database;
class SqlDialect;

// What was done: a closed set, each with the text the trail stores and the browser shows.
enum class AuditAction {
    Entry,
    Correction,
    Deletion,
    Split,
    Approval,
    Reversal,
    SignedPaid,
    SignedUnpaid,
    AssetClass,
    Import,
    RemittanceAdded,
    RemittanceCorrected,
    RemittanceDeleted,
    ExpenseAdded,
    ExpenseCorrected,
    ExpenseDeleted,
    SiteAdded,
    SiteRenamed,
    SiteDeleted,
    HeaderChanged,
    RemitterChanged,
    AccountAdded,
    AccountRemoved,
    AccountRenamed,
    PasswordChanged,
    LoginFailed,
    LoginLocked,
    Restore,
    Initialise,
};

const QList<AuditAction> &auditActions();
QString auditActionText(AuditAction action);
std::optional<AuditAction> auditActionFromText(QStringView text);

// One field a change touched, with its value before and after as the ledger's texts (empty for
// a row that did not exist before, or no longer exists after).
struct AuditField {
    QString name;
    QString before;
    QString after;

    bool operator==(const AuditField &other) const
    {
        return name == other.name && before == other.before && after == other.after;
    }
};
using AuditFields = QList<AuditField>;

// One change, as the code that makes it describes it. The time, the operator and the
// workstation are filled in when it is written.
struct AuditEvent {
    AuditAction action = AuditAction::Entry;
    QString table;           // the table changed; empty for none (a login)
    QList<qint64> recordIds; // the rows changed, kept as ranges ("1-1000,1003")
    QString issueNumber;     // the batch a run belongs to (出库单号)
    QString site;
    // How many rows the change touched; the number of record IDs when left at -1.
    qint64 count = -1;
    AuditFields fields;
    // The operator the change is recorded under; empty for the database's (setOperator). A failed
    // login names the account that was tried.
    QString operatorAccount;
};

// A row of the trail as stored and read back.
struct AuditRecord {
    qint64 id = 0;
    QDateTime time;          // 时间: server time on PostgreSQL, this workstation's on SQLite
    QString operatorAccount; // 操作员
    QString workstation;     // 工作站
    QString action;          // 操作
    QString table;           // 表名
    QString recordIds;       // 记录号, ranges
    QString issueNumber;     // 出库单号
    QString site;            // 仓库名称
    qint64 count = 0;        // 行数
    QString changes;         // 变更, the fields as a JSON array of [name, before, after]
};
enum class AuditColumn {
    Id,
    Time,
    Operator,
    Workstation,
    Action,
    Table,
    RecordIds,
    IssueNumber,
    Site,
    Count,
    Changes,
};
const RecordTable<AuditRecord> &auditTable();

// Writes the event into the trail on the connection, within the transaction open there (the
// caller's, so the change and its row commit or roll back together). False with *error. A
// correction that changed no field writes nothing.
bool recordAuditEvent(Database &database, const AuditEvent &event, QString *error);

// For the approval bench alone, which times the same run with and without its row in the trail:
// while an object of this class lives, recordAuditEvent() writes nothing and answers true, on
// every thread. Nothing in the program makes one.
class AuditTrailSkippedForBenchmark {
public:
    AuditTrailSkippedForBenchmark();
    ~AuditTrailSkippedForBenchmark();
    AuditTrailSkippedForBenchmark(const AuditTrailSkippedForBenchmark &) = delete;
    AuditTrailSkippedForBenchmark &operator=(const AuditTrailSkippedForBenchmark &) = delete;
};

// The fields whose stored values differ between two records of a table, with the values as
// texts; the key is left out.
template <typename Record>
AuditFields changedFields(const RecordTable<Record> &table, const Record &before,
                          const Record &after);

// Every value a new record holds, with an empty before, or a removed one held, with an empty
// after; the key and the values that are empty left out. A record is not compared with a
// default one: a default's values (a line's pending state, a count of 0) are values a record
// holds like any other.
template <typename Record>
AuditFields addedFields(const RecordTable<Record> &table, const Record &added);
template <typename Record>
AuditFields removedFields(const RecordTable<Record> &table, const Record &removed);

// The texts of values as the trail keeps them: a date in the stored date form, a number in its
// shortest form, a text as it is.
QString auditValueText(const QVariant &value);

// IDs as ranges, "1-3,7,9-10", and back. The IDs need not be sorted; each is kept once.
QString idRangesText(QList<qint64> ids);
QList<qint64> idsFromRanges(QStringView text);

// The fields as the trail stores them, and back; a text that is not such an array reads as none.
QString auditFieldsText(const AuditFields &fields);
AuditFields auditFieldsFromText(const QString &text);

// Makes the trail where the database lacks it (one made before there was a trail and not yet
// upgraded), so that a restore or an initialisation can write its row into it.
bool ensureAuditTrail(Database &database, QString *error);

// Gives an SQLite database that is about to take another's place the trail of the one it
// replaces, attached to its connection as `schema`: the replacement's own trail (a backup's
// older one, or a new database's empty one) gives way to that whole trail, rows and IDs as they
// are. Within the caller's transaction.
bool takeOverAuditTrail(Database &replacement, const QString &schema, QString *error);

// The names every object of the trail begins with or is (its table, whose name also starts
// its index's, key's and trigger's, and the function of its trigger on PostgreSQL), for leaving
// the trail out of what a restore puts back.
QStringList auditTrailObjectNames();

// The statements that make the trail's table, its index of times and the triggers that keep its
// rows as written: the schema step that brings the trail.
QStringList auditTrailStatements(const SqlDialect &dialect);

template <typename Record>
AuditFields changedFields(const RecordTable<Record> &table, const Record &before,
                          const Record &after)
{
    AuditFields fields;
    const QList<int> &columns = table.stored().valueColumns();
    for (int column : columns) {
        const QString was = auditValueText(table.boundValue(before, column));
        const QString now = auditValueText(table.boundValue(after, column));
        if (was != now)
            fields.append({table.columnName(column), was, now});
    }
    return fields;
}

// Every value the record holds, in before (held) or after (not held).
template <typename Record>
AuditFields heldFields(const RecordTable<Record> &table, const Record &record, bool added)
{
    AuditFields fields;
    for (int column : table.stored().valueColumns()) {
        const QString value = auditValueText(table.boundValue(record, column));
        if (value.isEmpty())
            continue;
        const QString name = table.columnName(column);
        fields.append(added ? AuditField{name, {}, value} : AuditField{name, value, {}});
    }
    return fields;
}

template <typename Record>
AuditFields addedFields(const RecordTable<Record> &table, const Record &added)
{
    return heldFields(table, added, true);
}

template <typename Record>
AuditFields removedFields(const RecordTable<Record> &table, const Record &removed)
{
    return heldFields(table, removed, false);
}

} // namespace cxycg
