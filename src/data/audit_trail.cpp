/*
 * Keeps the ledger's audit trail: a table with one row per change, the statements that make it and
 * stop its rows from being changed or deleted, and the writing of an event into it. actionNames
 * ties each AuditAction to the text stored in the 操作 column. auditTable describes the columns
 * once, and both the schema statements and recordAuditEvent are built on it. recordAuditEvent
 * turns an AuditEvent into an AuditRecord, with record IDs as range text and fields as a JSON
 * array, and inserts it on the caller's connection. While any AuditTrailSkippedForBenchmark lives,
 * nothing is written.
 */
#include "data/audit_trail.h"

#include "data/database.h"
#include "data/sql_dialect.h"
#include "data/text_forms.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <algorithm>
#include <atomic>

namespace cxycg {

using namespace record_columns;
using namespace Qt::StringLiterals;

namespace {

// Pairs an action with the text stored for it. The text is UTF-16 so that QString::fromUtf16 can
// read it without conversion.
struct ActionName {
    AuditAction action;
    const char16_t *text;
};

// In the order of AuditAction.
constexpr ActionName actionNames[] = {
    {AuditAction::Entry, u"录入"},
    {AuditAction::Correction, u"更正"},
    {AuditAction::Deletion, u"删除"},
    {AuditAction::Split, u"拆分"},
    {AuditAction::Approval, u"审批"},
    {AuditAction::Reversal, u"反审批"},
    {AuditAction::SignedPaid, u"签为已付"},
    {AuditAction::SignedUnpaid, u"签为未付"},
    {AuditAction::AssetClass, u"资产分类"},
    {AuditAction::Import, u"导入"},
    {AuditAction::RemittanceAdded, u"汇款添加"},
    {AuditAction::RemittanceCorrected, u"汇款更正"},
    {AuditAction::RemittanceDeleted, u"汇款删除"},
    {AuditAction::ExpenseAdded, u"开支添加"},
    {AuditAction::ExpenseCorrected, u"开支更正"},
    {AuditAction::ExpenseDeleted, u"开支删除"},
    {AuditAction::SiteAdded, u"仓库添加"},
    {AuditAction::SiteRenamed, u"仓库改名"},
    {AuditAction::SiteDeleted, u"仓库删除"},
    {AuditAction::HeaderChanged, u"抬头更改"},
    {AuditAction::RemitterChanged, u"汇款人更改"},
    {AuditAction::AccountAdded, u"账号添加"},
    {AuditAction::AccountRemoved, u"账号删除"},
    {AuditAction::AccountRenamed, u"账号改名"},
    {AuditAction::PasswordChanged, u"密码更改"},
    {AuditAction::LoginFailed, u"登录失败"},
    {AuditAction::LoginLocked, u"登录锁定"},
    {AuditAction::Restore, u"还原"},
    {AuditAction::Initialise, u"初始化"},
};

// How many AuditTrailSkippedForBenchmark objects live; 0 outside the approval bench.
std::atomic<int> benchmarkSkips{0};

// What the store says when a statement would change or delete a row of the trail.
const QString appendOnlyMessage = u"审计记录只可添加，不可修改或删除"_s;

// Every table, trigger and index name passes through the dialect's quoting, because the names are
// Chinese texts.
QString quotedName(const QString &name)
{
    return SqlDialect::quoted(name);
}

// This gives the table's name with a suffix, quoted. The triggers and the index of times are named
// this way, which is why auditTrailObjectNames can find them all by the table's name.
QString triggerName(const QString &suffix)
{
    return quotedName(auditTable().stored().name() + suffix);
}

// These are two triggers, one before UPDATE and one before DELETE. RAISE(ABORT) stops the
// statement with appendOnlyMessage. IF NOT EXISTS makes running them again harmless.
QStringList sqliteGuards()
{
    const QString table = quotedName(auditTable().stored().name());
    QStringList statements;
    for (const auto &[suffix, event] :
         {std::pair{u"_不可修改"_s, u"UPDATE"_s}, std::pair{u"_不可删除"_s, u"DELETE"_s}}) {
        statements << u"CREATE TRIGGER IF NOT EXISTS %1 BEFORE %2 ON %3 "
                      "BEGIN SELECT RAISE(ABORT, '%4'); END"_s.arg(triggerName(suffix), event,
                                                                   table, appendOnlyMessage);
    }
    return statements;
}

// On PostgreSQL the owner of the table (the ledger's role) gives up its own rights to change or
// delete rows as well, and a trigger stops anyone who holds them anyway, a superuser included.
const QString guardFunction = u"cxycg_audit_append_only"_s;

// CREATE TRIGGER has no IF NOT EXISTS form here, so the old trigger is dropped first and the list
// can be run again. The trigger is FOR EACH STATEMENT because PostgreSQL fires TRUNCATE triggers
// only at statement level.
QStringList postgresGuards()
{
    const QString table = quotedName(auditTable().stored().name());
    const QString &function = guardFunction;
    const QString trigger = triggerName(u"_只可添加"_s);
    return {u"CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS "
            "$$ BEGIN RAISE EXCEPTION '%2'; END $$"_s.arg(function, appendOnlyMessage),
            u"DROP TRIGGER IF EXISTS %1 ON %2"_s.arg(trigger, table),
            u"CREATE TRIGGER %1 BEFORE UPDATE OR DELETE OR TRUNCATE ON %2 "
            "FOR EACH STATEMENT EXECUTE FUNCTION %3()"_s.arg(trigger, table, function),
            u"REVOKE UPDATE, DELETE, TRUNCATE ON %1 FROM PUBLIC, CURRENT_USER"_s.arg(table)};
}

// Runs the statements in order and stops at the first failure, putting the database's last error
// into *error. Statements that ran before the failure are not undone here.
bool runAll(Database &database, const QStringList &statements, QString *error)
{
    for (const QString &statement : statements) {
        if (!database.execute(statement)) {
            *error = database.lastError();
            return false;
        }
    }
    return true;
}

// There is one ? for each value column. On PostgreSQL, the time column's ? becomes
// LOCALTIMESTAMP(0), the server's time to the second, and recordAuditEvent drops the matching
// bound value so that the counts still agree.
QString insertStatement(const SqlDialect &dialect)
{
    const StoredTable &stored = auditTable().stored();
    const QList<int> &columns = stored.valueColumns();
    QStringList places(columns.size(), u"?"_s);
    // The server's clock on a shared store, so the workstations' clocks cannot reorder the trail.
    if (dialect.backend() == Backend::PostgreSql)
        places[columns.indexOf(at(AuditColumn::Time))] = u"LOCALTIMESTAMP(0)"_s;
    return u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(quotedName(stored.name()),
                                                    stored.columnList(columns), places.join(u", "));
}

} // namespace

const QList<AuditAction> &auditActions()
{
    // The list is built once, in the order of actionNames, on first call.
    static const QList<AuditAction> actions = [] {
        QList<AuditAction> all;
        for (const ActionName &name : actionNames)
            all << name.action;
        return all;
    }();
    return actions;
}

QString auditActionText(AuditAction action)
{
    // Indexes actionNames by the enum's value, so the table's order must match AuditAction. For
    // example, Split is 3, which gives 拆分.
    return QString::fromUtf16(actionNames[static_cast<int>(action)].text);
}

std::optional<AuditAction> auditActionFromText(QStringView text)
{
    // A linear scan over the table; a text that is not in it gives nullopt.
    for (const ActionName &name : actionNames) {
        if (text == QStringView(name.text))
            return name.action;
    }
    return std::nullopt;
}

const RecordTable<AuditRecord> &auditTable()
{
    using Row = AuditRecord;
    // A single static instance whose columns follow the order of AuditColumn. 记录号 and 变更 are memo
    // fields, since range texts and JSON arrays can grow long.
    static const RecordTable<Row> table(
        u"审计记录"_s,
        {key(&Row::id), date(u"时间"_s, &Row::time), text(u"操作员"_s, &Row::operatorAccount),
         text(u"工作站"_s, &Row::workstation), text(u"操作"_s, &Row::action),
         text(u"表名"_s, &Row::table), text(u"记录号"_s, &Row::recordIds, FieldType::Memo),
         text(u"出库单号"_s, &Row::issueNumber), text(u"仓库名称"_s, &Row::site),
         integer(u"行数"_s, &Row::count, FieldType::BigInt),
         text(u"变更"_s, &Row::changes, FieldType::Memo)});
    return table;
}

QStringList auditTrailObjectNames()
{
    return {auditTable().stored().name(), guardFunction};
}

QStringList auditTrailStatements(const SqlDialect &dialect)
{
    const StoredTable &stored = auditTable().stored();
    QString create = dialect.createTableStatement(stored.definition());
    // The dialect's plain CREATE TABLE is rewritten, so running the list on a database that
    // already has the trail does not fail.
    create.replace(u"CREATE TABLE "_s, u"CREATE TABLE IF NOT EXISTS "_s);
    // The index covers time, then ID, and is named from the table name with the suffix _时间.
    QStringList statements = {create,
                              u"CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)"_s.arg(
                                  triggerName(u"_时间"_s), quotedName(stored.name()),
                                  stored.columnList({at(AuditColumn::Time), at(AuditColumn::Id)}))};
    statements << (dialect.backend() == Backend::Sqlite ? sqliteGuards() : postgresGuards());
    return statements;
}

bool ensureAuditTrail(Database &database, QString *error)
{
    return runAll(database, auditTrailStatements(database.dialect()), error);
}

bool takeOverAuditTrail(Database &replacement, const QString &schema, QString *error)
{
    // This is SQLite only: the DROP TRIGGER statements name no table, and main. and the attached
    // schema qualify the table.
    const StoredTable &stored = auditTable().stored();
    const QString table = quotedName(stored.name());
    const QString columns = stored.columnList(stored.allColumns());
    QStringList statements;
    // The guards stand aside for the one moment the trail is swapped, in a file not yet in use.
    for (const QString &suffix : {u"_不可修改"_s, u"_不可删除"_s})
        statements << u"DROP TRIGGER IF EXISTS %1"_s.arg(triggerName(suffix));
    // The replacement's own rows are emptied and then filled from the attached trail, ordered by
    // the key column (column 0), so the IDs are kept as they were. The guards are then put back.
    statements << u"DELETE FROM main.%1"_s.arg(table)
               << u"INSERT INTO main.%1 (%2) SELECT %2 FROM %3.%1 ORDER BY %4"_s.arg(
                      table, columns, quotedName(schema), quotedName(stored.columnName(0)))
               << sqliteGuards();
    return runAll(replacement, statements, error);
}

AuditTrailSkippedForBenchmark::AuditTrailSkippedForBenchmark()
{
    // A count rather than a flag, so nested or overlapping objects on several threads skip writing
    // until the last of them is destroyed.
    ++benchmarkSkips;
}

AuditTrailSkippedForBenchmark::~AuditTrailSkippedForBenchmark()
{
    --benchmarkSkips;
}

namespace {

// A correction saved without a changed value changed nothing: it leaves no row, as a run that
// moved no line leaves none.
bool changedNothing(const AuditEvent &event)
{
    // Only these four actions can be empty changes. Any other action writes a row even with no
    // fields.
    switch (event.action) {
    case AuditAction::Correction:
    case AuditAction::RemittanceCorrected:
    case AuditAction::ExpenseCorrected:
    case AuditAction::HeaderChanged:
        return event.fields.isEmpty();
    default:
        return false;
    }
}

} // namespace

bool recordAuditEvent(Database &database, const AuditEvent &event, QString *error)
{
    // A skip or an empty correction answers true, so the caller's transaction goes on as if the
    // row had been written.
    if (benchmarkSkips.load(std::memory_order_relaxed) > 0 || changedNothing(event))
        return true;
    // The host name is read once per process.
    static const QString workstation = QSysInfo::machineHostName();
    AuditRecord record;
    record.time = QDateTime::currentDateTime();
    // An event's own account takes precedence, as for a failed login; otherwise the account set on
    // the database is used.
    record.operatorAccount =
        event.operatorAccount.isEmpty() ? database.operatorAccount() : event.operatorAccount;
    record.workstation = workstation;
    record.action = auditActionText(event.action);
    record.table = event.table;
    record.recordIds = idRangesText(event.recordIds);
    record.issueNumber = event.issueNumber;
    record.site = event.site;
    // Any negative count falls back to the number of IDs as given.
    record.count = event.count >= 0 ? event.count : event.recordIds.size();
    record.changes = auditFieldsText(event.fields);

    const RecordTable<AuditRecord> &table = auditTable();
    QVariantList values;
    if (!table.boundValues(record, table.stored().valueColumns(), &values, error))
        return false;
    // The time was bound like any other value; on PostgreSQL it is taken out here so that it lines
    // up with insertStatement's LOCALTIMESTAMP(0).
    if (database.dialect().backend() == Backend::PostgreSql)
        values.removeAt(table.stored().valueColumns().indexOf(at(AuditColumn::Time)));
    QSqlQuery query(database.connection());
    if (!run(query, insertStatement(database.dialect()), values)) {
        *error = errorText(query.lastError());
        return false;
    }
    return true;
}

QString auditValueText(const QVariant &value)
{
    // A null value gives an empty text, which heldFields then skips.
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return storedDateText(value.toDateTime());
    case QMetaType::Double:
        return plainNumberText(value.toDouble());
    case QMetaType::Float:
        return singleNumberText(value.toFloat());
    case QMetaType::Bool:
        // Booleans are stored as 是 or 否.
        return value.toBool() ? u"是"_s : u"否"_s;
    default:
        return value.toString();
    }
}

QString idRangesText(QList<qint64> ids)
{
    // Sorting and removing duplicates first makes the input order and repeats irrelevant. For
    // example, {9,1,3,2,7,10,3} becomes 1,2,3,7,9,10, then 1-3,7,9-10.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    QString text;
    for (qsizetype i = 0; i < ids.size();) {
        qsizetype last = i;
        // This extends the run while each next ID is one more than the last. A run of one ID is
        // written without a dash.
        while (last + 1 < ids.size() && ids.at(last + 1) == ids.at(last) + 1)
            ++last;
        if (!text.isEmpty())
            text += u',';
        text += QString::number(ids.at(i));
        if (last > i)
            text += u'-' + QString::number(ids.at(last));
        i = last + 1;
    }
    return text;
}

QList<qint64> idsFromRanges(QStringView text)
{
    QList<qint64> ids;
    for (QStringView part : text.split(u',', Qt::SkipEmptyParts)) {
        // The search starts at 1, so a minus sign leading the first ID is not taken for the dash.
        // For example, -5--3 splits into -5 and -3.
        const qsizetype dash = part.indexOf(u'-', 1);
        bool firstOk = false;
        bool lastOk = true;
        const qint64 first = (dash < 0 ? part : part.left(dash)).toLongLong(&firstOk);
        const qint64 last = dash < 0 ? first : part.mid(dash + 1).toLongLong(&lastOk);
        // One unreadable or reversed part empties the whole result, not just that part.
        if (!firstOk || !lastOk || last < first)
            return {};
        // Each range is expanded in full: 1-1000 yields 1000 IDs.
        for (qint64 id = first; id <= last; ++id)
            ids << id;
    }
    return ids;
}

QString auditFieldsText(const AuditFields &fields)
{
    // No fields give an empty text rather than [], which matches the empty 变更 of a row that
    // records no values.
    if (fields.isEmpty())
        return {};
    QJsonArray array;
    for (const AuditField &field : fields)
        array.append(QJsonArray{field.name, field.before, field.after});
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

AuditFields auditFieldsFromText(const QString &text)
{
    AuditFields fields;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    // Text that is not a JSON array reads as an empty array, so it gives no fields.
    for (const QJsonValue &value : document.array()) {
        const QJsonArray triple = value.toArray();
        // Any element that is not a triple of name, before and after discards every field read so
        // far.
        if (triple.size() != 3)
            return {};
        fields.append({triple.at(0).toString(), triple.at(1).toString(), triple.at(2).toString()});
    }
    return fields;
}

} // namespace cxycg
