/*
 * Turns an AuditFilter into bound column conditions and uses them to count trail rows, to read
 * them a page at a time from the last shown record, and to render a record's fields as text.
 * conditions() feeds both readAuditPage() and countAuditRecords(), so a page and its count test
 * the same rows. readAuditPage() adds the position after the last shown row and the descending
 * order. It reads every stored column into an AuditRecord through the table's readValue().
 * auditColumnCaption() and auditStoredText() map the shown columns to stored names and texts.
 */
#include "audit/audit_query.h"

#include "data/database.h"
#include "data/sql_dialect.h"

#include <QSqlError>
#include <QSqlQuery>

namespace cxycg {

using namespace record_columns;
using namespace Qt::StringLiterals;

namespace {

// The start of a day as the 时间 column is compared with it.
QVariant dayStart(const QDate &day)
{
    return boundDate(QDateTime(day, QTime(0, 0)));
}

// Records the query's error text and returns false, so a caller fails in one statement.
bool storeFailed(const QSqlQuery &query, QString *error)
{
    *error = errorText(query.lastError());
    return false;
}

} // namespace

ColumnConditions AuditFilter::conditions() const
{
    using Comparison = ColumnCondition::Comparison;
    ColumnConditions conditions;
    // Half-open, [from, the day after to): a row written in the last second of the last day
    // is in, whatever fraction of a second the store keeps.
    if (from)
        conditions.append({at(AuditColumn::Time), dayStart(*from), Comparison::AtLeast});
    // E.g. to = 3 May gives 时间 < 4 May 00:00, so a row at 3 May 23:59:59.5 is included.
    if (to)
        conditions.append({at(AuditColumn::Time), dayStart(to->addDays(1)), Comparison::Before});
    const std::pair<AuditColumn, QString> texts[] = {{AuditColumn::Operator, operatorAccount},
                                                     {AuditColumn::Site, site},
                                                     {AuditColumn::IssueNumber, issueNumber}};
    for (const auto &[column, text] : texts) {
        // An empty text is left out, not compared, so an empty site does not select rows whose
        // site is empty.
        if (!text.isEmpty())
            conditions.append({at(column), text});
    }
    if (action)
        conditions.append({at(AuditColumn::Action), auditActionText(*action)});
    return conditions;
}

bool readAuditPage(Database &database, const AuditFilter &filter, const AuditRecord *lastShown,
                   int limit, QList<AuditRecord> *records, QString *error)
{
    const RecordTable<AuditRecord> &table = auditTable();
    const StoredTable &stored = table.stored();
    const QString id = SqlDialect::quoted(stored.columnName(at(AuditColumn::Id)));
    const QString time = SqlDialect::quoted(stored.columnName(at(AuditColumn::Time)));
    // A page's order and its position test must use the same key; with only one end of the range
    // set, the order is still by time.
    const bool byTime = filter.from || filter.to;
    QVariantList values;
    QString where = stored.whereClause(filter.conditions(), &values);
    if (lastShown) {
        where += where.isEmpty() ? u" WHERE "_s : u" AND "_s;
        // (time, id) < (t, i) takes rows older than the last shown one and, at an equal time,
        // those of lower ID, so rows sharing a time are neither skipped nor repeated.
        if (byTime) {
            where += u"(%1, %2) < (?, ?)"_s.arg(time, id);
            values << boundDate(lastShown->time);
        } else {
            where += id + u" < ?"_s;
        }
        // The ID is bound last in both branches, after the filter's values, matching the order of
        // the placeholders.
        values << lastShown->id;
    }
    // Both keys run descending so that the order agrees with the < position test above.
    const QString order = byTime ? u"%1 DESC, %2 DESC"_s.arg(time, id) : id + u" DESC"_s;
    const QList<int> &columns = stored.allColumns();
    const QString sql =
        stored.selectStatement(columns) + where + u" ORDER BY %1 LIMIT %2"_s.arg(order).arg(limit);
    QSqlQuery query(database.connection());
    query.setForwardOnly(true);
    // *records is written only on success, so a failed read leaves the caller's list as it was.
    if (!run(query, sql, values))
        return storeFailed(query, error);
    QList<AuditRecord> read;
    while (query.next()) {
        AuditRecord &record = read.emplaceBack();
        // Values are read by position: the select lists allColumns() in order, so index i is
        // columns.at(i).
        for (qsizetype i = 0; i < columns.size(); ++i)
            table.readValue(&record, columns.at(i), query.value(int(i)));
    }
    // next() returns false on an error as well as at the end, so the error is checked before the
    // rows are handed on.
    if (query.lastError().isValid())
        return storeFailed(query, error);
    *records = std::move(read);
    return true;
}

bool countAuditRecords(Database &database, const AuditFilter &filter, qint64 *count, QString *error)
{
    const StoredTable &stored = auditTable().stored();
    QVariantList values;
    const QString sql = u"SELECT COUNT(*) FROM %1"_s.arg(SqlDialect::quoted(stored.name())) +
                        stored.whereClause(filter.conditions(), &values);
    QSqlQuery query(database.connection());
    query.setForwardOnly(true);
    // COUNT(*) yields one row, so no row means the statement failed.
    if (!run(query, sql, values) || !query.next())
        return storeFailed(query, error);
    *count = query.value(0).toLongLong();
    return true;
}

QString auditColumnCaption(AuditShownColumn column)
{
    // Indexed by the AuditShownColumn value, so its entries must stay in the enum's order, one per
    // shown column.
    static const AuditColumn stored[] = {
        AuditColumn::Time,  AuditColumn::Operator,  AuditColumn::Workstation, AuditColumn::Action,
        AuditColumn::Table, AuditColumn::RecordIds, AuditColumn::IssueNumber, AuditColumn::Site,
        AuditColumn::Count, AuditColumn::Changes};
    return auditTable().columnName(stored[int(column)]);
}

QString auditStoredText(const AuditRecord &record, AuditShownColumn column)
{
    switch (column) {
    case AuditShownColumn::Time:
        // An unset time reads as empty text.
        return record.time.isValid() ? storedDateText(record.time) : QString();
    case AuditShownColumn::Operator:
        return record.operatorAccount;
    case AuditShownColumn::Workstation:
        return record.workstation;
    case AuditShownColumn::Action:
        return record.action;
    case AuditShownColumn::Table:
        return record.table;
    case AuditShownColumn::RecordIds:
        return record.recordIds;
    case AuditShownColumn::IssueNumber:
        return record.issueNumber;
    case AuditShownColumn::Site:
        return record.site;
    case AuditShownColumn::Count:
        return QString::number(record.count);
    case AuditShownColumn::Changes:
        return record.changes;
    }
    return {};
}

QString auditChangesText(const QString &stored, const QString &separator)
{
    const AuditFields fields = auditFieldsFromText(stored);
    // A text that yields no fields is returned unchanged.
    if (fields.isEmpty())
        return stored;
    QStringList parts;
    parts.reserve(fields.size());
    for (const AuditField &field : fields)
        parts << u"%1: %2 → %3"_s.arg(field.name, field.before, field.after);
    return parts.join(separator);
}

} // namespace cxycg
