#include "purchasing/line_store.h"

#include "data/audit_trail.h"
#include "data/conflict_retry.h"
#include "data/database.h"
#include "data/line_trail.h"
#include "data/sql_dialect.h"
#include "data/table_access.h"
#include "data/text_forms.h"
#include "purchasing/entry_rules.h"

#include <QSqlError>
#include <QSqlQuery>
#include <optional>
#include <utility>

namespace cxycg {
namespace {

QDateTime dayOf(const QDateTime &value)
{
    return value.isValid() ? QDateTime(value.date(), QTime(0, 0)) : QDateTime();
}

QString quotedLineColumn(LineColumn column)
{
    return SqlDialect::quoted(lineColumnName(column));
}

} // namespace

PurchaseLine enteredLine(const PurchaseLine &typed, ApprovalState state)
{
    PurchaseLine line;
    line.site = typed.site;
    line.stockInDate = dayOf(typed.stockInDate);
    line.deliveryNumber = storedDeliveryNumber(typed.deliveryNumber);
    line.goodsName = typed.goodsName.trimmed();
    line.specification = typed.specification;
    line.unit = typed.unit.trimmed();
    line.quantity = plainNumberText(numberFromText(typed.quantity));
    line.purchasePrice = plainNumberText(numberFromText(typed.purchasePrice));
    line.salePrice = typed.salePrice;
    line.purchaseAmount = typed.purchaseAmount;
    line.saleAmount = typed.saleAmount;
    line.remark = typed.remark.trimmed();
    line.state.approval = state;
    line.changeDate = dayOf(typed.changeDate);
    return line;
}

namespace {

// Runs a change to one line and writes its row into the trail, in one transaction: the change
// gives its outcome and, when it changed the line, the trail's event; the row is written only
// then, and a failure of either leaves nothing.
template <typename Outcome, typename Change>
Outcome changeWithTrail(Database &database, Outcome failed, QString *error, Change &&change)
{
    Transaction transaction(database);
    if (!transaction.isActive()) {
        *error = database.lastError();
        return failed;
    }
    std::optional<AuditEvent> event;
    const Outcome outcome = change(&event);
    if (outcome == failed || !event)
        return outcome;
    if (!recordAuditEvent(database, *event, error))
        return failed;
    if (!transaction.commit()) {
        *error = database.lastError();
        return failed;
    }
    return outcome;
}

AuditEvent lineEvent(AuditAction action, LedgerTable table, const PurchaseLine &line,
                     AuditFields fields)
{
    AuditEvent event;
    event.action = action;
    event.table = tableName(table);
    event.recordIds = {line.id};
    event.site = line.site;
    event.fields = std::move(fields);
    return event;
}

// Reads the whole line as stored, locked until the transaction ends where the store locks rows.
LineLookup readWholeLine(Database &database, LedgerTable table, qint64 id, PurchaseLine *line,
                         QString *error)
{
    LineColumns columns = storedLineColumns();
    columns.prepend(LineColumn::Id);
    QSqlQuery query(database.connection());
    const QString sql = selectLinesStatement(table, columns) +
                        QStringLiteral(" WHERE %1 = ?").arg(quotedLineColumn(LineColumn::Id)) +
                        database.dialect().rowLockClause();
    if (!run(query, sql, {id})) {
        *error = errorText(query.lastError());
        return LineLookup::Failed;
    }
    if (!query.next()) {
        if (query.lastError().isValid()) {
            *error = errorText(query.lastError());
            return LineLookup::Failed;
        }
        return LineLookup::Missing;
    }
    *line = lineFromQuery(query, table, columns);
    return LineLookup::Found;
}

} // namespace

bool addPendingLine(Database &database, const PurchaseLine &typed, qint64 *id, QString *error)
{
    const LedgerTable table = LedgerTable::PendingLines;
    return retryingConflicts(database, [&] {
        return changeWithTrail(database, false, error, [&](std::optional<AuditEvent> *event) {
            PurchaseLine line = enteredLine(typed, ApprovalState::Pending);
            if (!insertLine(database, table, line, enteredLineColumns(), id, error))
                return false;
            line.id = *id;
            *event = lineEvent(AuditAction::Entry, table, line,
                               addedFields(lineRecordTable(table), line));
            return true;
        });
    });
}

CorrectionOutcome correctLine(Database &database, LedgerTable table, qint64 id,
                              const PurchaseLine &typed, QString *error)
{
    return changeWithTrail(
        database, CorrectionOutcome::Failed, error, [&](std::optional<AuditEvent> *event) {
            // The line as it was, for the trail's before; read again once written, for its after
            // as the store keeps it.
            PurchaseLine before;
            switch (readWholeLine(database, table, id, &before, error)) {
            case LineLookup::Failed:
                return CorrectionOutcome::Failed;
            case LineLookup::Missing:
                return CorrectionOutcome::Missing;
            case LineLookup::Found:
                break;
            }
            PurchaseLine line = enteredLine(typed, lineTableState(table));
            line.id = id;
            LineUpdate update(database, table, enteredLineColumns());
            bool found = false;
            if (!update.write(line, &found, error))
                return CorrectionOutcome::Failed;
            if (!found)
                return CorrectionOutcome::Missing;
            PurchaseLine after;
            if (readWholeLine(database, table, id, &after, error) != LineLookup::Found)
                return CorrectionOutcome::Failed;
            *event = lineEvent(AuditAction::Correction, table, after,
                               changedFields(lineRecordTable(table), before, after));
            return CorrectionOutcome::Corrected;
        });
}

RemovalOutcome removePendingLine(Database &database, qint64 id, const QString &goodsName,
                                 QString *error)
{
    const LedgerTable table = LedgerTable::PendingLines;
    return changeWithTrail(
        database, RemovalOutcome::Failed, error, [&](std::optional<AuditEvent> *event) {
            // A line without a goods name shows an empty text, which binds as no value: on both
            // sides of the comparison that counts as the empty text. The statement gives back the
            // line it deleted, as it was, for the trail.
            LineColumns columns = storedLineColumns();
            columns.prepend(LineColumn::Id);
            QSqlQuery remove(database.connection());
            const QString sql =
                QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND COALESCE(%3, '') = COALESCE(?, '') "
                               "RETURNING %4")
                    .arg(SqlDialect::quoted(tableName(table)), quotedLineColumn(LineColumn::Id),
                         quotedLineColumn(LineColumn::GoodsName), lineColumnList(columns));
            if (!run(remove, sql, {id, goodsName})) {
                *error = errorText(remove.lastError());
                return RemovalOutcome::Failed;
            }
            if (!remove.next()) {
                if (remove.lastError().isValid()) {
                    *error = errorText(remove.lastError());
                    return RemovalOutcome::Failed;
                }
                return RemovalOutcome::Gone;
            }
            const PurchaseLine removed = lineFromQuery(remove, table, columns);
            *event = lineEvent(AuditAction::Deletion, table, removed,
                               removedFields(lineRecordTable(table), removed));
            return RemovalOutcome::Removed;
        });
}

LineLookup readLine(Database &database, LedgerTable table, qint64 id, PurchaseLine *line,
                    QString *error)
{
    return readLineById(database, table, id, enteredLineColumns(), line, error);
}

namespace {

// The lines of one table whose goods name contains a text, regardless of case, with the given
// select list and what follows the condition.
QString goodsStatement(const Database &database, LedgerTable table, const QString &selected,
                       const QString &tail)
{
    // A ledger holds a million lines but a few thousand goods names at most. The statement walks
    // the distinct names through the goods-name index, one seek per name, tests those for the
    // text, and reads only the lines of the names that match: the cost follows the names and
    // the lines found, not the size of the ledger. Both sides are lowered, the names in the
    // statement and the bound text by the caller, so the text stays a plain value and no
    // pattern is built from it.
    const QString contains = database.dialect().containsCondition(QStringLiteral("lower(name)"));
    const QString goodsColumn = quotedLineColumn(LineColumn::GoodsName);
    return QStringLiteral("WITH RECURSIVE names(name) AS ("
                          "SELECT MIN(%2) FROM %1 UNION ALL "
                          "SELECT (SELECT MIN(%2) FROM %1 WHERE %2 > names.name) "
                          "FROM names WHERE names.name IS NOT NULL) "
                          "SELECT %3 FROM %1 "
                          "WHERE %2 IN (SELECT name FROM names WHERE name IS NOT NULL AND %4) ")
               .arg(SqlDialect::quoted(tableName(table)), goodsColumn, selected, contains) +
           tail;
}

} // namespace

QString goodsSearchStatement(const Database &database, LedgerTable table)
{
    const QString id = quotedLineColumn(LineColumn::Id);
    return goodsStatement(database, table, id, QStringLiteral("ORDER BY ") + id);
}

QString goodsSpecificationsStatement(const Database &database, LedgerTable table)
{
    return goodsStatement(database, table,
                          quotedLineColumn(LineColumn::Id) + QStringLiteral(", ") +
                              quotedLineColumn(LineColumn::Specification),
                          QString());
}

bool readUnits(Database &database, QStringList *units, QString *error)
{
    // By the approved table's unit index, so opening the window reads a few index pages, not
    // every approved line.
    if (indexedDistinctValues(database, LedgerTable::ApprovedLines,
                              lineColumnName(LineColumn::Unit), units)) {
        return true;
    }
    *error = database.lastError();
    return false;
}

} // namespace cxycg
