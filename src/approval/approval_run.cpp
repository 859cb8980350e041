#include "approval/approval_run.h"

#include "approval/approval_queries.h"
#include "approval/split_store.h"
#include "data/audit_trail.h"
#include "data/conflict_retry.h"
#include "data/database.h"
#include "data/line_trail.h"
#include "data/running_number.h"
#include "data/stored_values.h"
#include "data/text_forms.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <optional>

namespace cxycg {
namespace {

struct RunKind {
    bool approve;
    bool batch;

    // The table whose lines the run writes; the run moves them into the other one.
    LedgerTable source() const
    {
        return approve ? LedgerTable::PendingLines : LedgerTable::ApprovedLines;
    }
    LedgerTable target() const
    {
        return approve ? LedgerTable::ApprovedLines : LedgerTable::PendingLines;
    }
    // The state the run leaves its lines in, by which the move finds them.
    ApprovalState state() const
    {
        return approve ? ApprovalState::Approved : ApprovalState::Pending;
    }
    LineCommand command(const ApprovalBoxes &boxes) const
    {
        if (!approve)
            return LineCommand::Reverse;
        return boxes.fixedAsset ? LineCommand::ApproveAsFixedAsset
                                : LineCommand::ApproveAsConsumable;
    }
};

// What a run writes into one line: the line with the values and the columns that take them.
struct LineWrite {
    PurchaseLine line;
    LineColumns columns;
};

QDateTime dayOf(const QDateTime &value)
{
    return QDateTime(value.date(), QTime(0, 0));
}

// What an approval writes into a line. A single approval takes the cells trimmed but for the
// goods specification; a batch approval trims the goods specification too and leaves the amounts as
// they stand, so a batch keeps what the grid's recomputation wrote.
LineWrite approvalWrite(const PurchaseLine &cells, const LineState &approved,
                        const ApprovalBoxes &boxes, bool batch, const QString &issueNumber)
{
    const auto amount = [batch](const QString &text) {
        return batch ? text : text.trimmed();
    };
    PurchaseLine line;
    line.id = cells.id;
    line.issueDate = dayOf(boxes.issueDate);
    line.quantity = cells.quantity.trimmed();
    line.salePrice = cells.salePrice.trimmed();
    line.saleAmount = amount(cells.saleAmount);
    line.state = approved;
    line.paymentDate = dayOf(boxes.paymentDate);
    line.paymentRemark = boxes.paymentRemark.trimmed();
    line.goodsName = cells.goodsName.trimmed();
    line.specification = batch ? cells.specification.trimmed() : cells.specification;
    line.purchasePrice = cells.purchasePrice.trimmed();
    line.purchaseAmount = amount(cells.purchaseAmount);
    line.remark = cells.remark.trimmed();
    line.issueNumber = issueNumber;
    return {line,
            {LineColumn::IssueDate, LineColumn::Quantity, LineColumn::SalePrice,
             LineColumn::SaleAmount, LineColumn::Approval, LineColumn::PaymentDate,
             LineColumn::PaymentRemark, LineColumn::GoodsName, LineColumn::Specification,
             LineColumn::PurchasePrice, LineColumn::PurchaseAmount, LineColumn::Remark,
             LineColumn::IssueNumber, LineColumn::Asset, LineColumn::Payment}};
}

// What a reversal writes: the cells as they stand, the dates from the boxes, the approval fields
// emptied. Only a batch reversal writes the quantity back.
LineWrite reversalWrite(const PurchaseLine &cells, const LineState &reversed,
                        const ApprovalBoxes &boxes, bool batch)
{
    PurchaseLine line;
    line.id = cells.id;
    line.issueDate = dayOf(boxes.issueDate);
    line.salePrice = cells.salePrice;
    line.saleAmount = cells.saleAmount;
    line.state = reversed;
    line.paymentDate = dayOf(boxes.paymentDate);
    line.goodsName = cells.goodsName;
    line.specification = cells.specification;
    line.purchasePrice = cells.purchasePrice;
    line.purchaseAmount = cells.purchaseAmount;
    line.remark = cells.remark;
    line.quantity = cells.quantity;
    LineColumns columns = {
        LineColumn::IssueDate,      LineColumn::SalePrice,     LineColumn::SaleAmount,
        LineColumn::Approval,       LineColumn::PaymentDate,   LineColumn::PaymentRemark,
        LineColumn::GoodsName,      LineColumn::Specification, LineColumn::PurchasePrice,
        LineColumn::PurchaseAmount, LineColumn::Remark,        LineColumn::IssueNumber,
        LineColumn::Asset,          LineColumn::Payment};
    if (batch)
        columns.append(LineColumn::Quantity);
    return {line, columns};
}

// A stored value carried into a column of the other table: the issue and payment dates change
// between date text (pending) and dates (approved); every other column keeps its value.
QVariant carriedValue(FieldType from, FieldType to, const QVariant &stored)
{
    if (stored.isNull())
        return QVariant(QString());
    if (from == FieldType::Text && to == FieldType::Date) {
        const QString text = stored.toString();
        return text.isEmpty() ? QVariant(QString()) : storedDate(dateFromText(text));
    }
    if (from == FieldType::Date && to == FieldType::Text)
        return storedText(dateText(SqlDialect::dateFromStored(stored)));
    if (from == FieldType::Date)
        return storedDate(SqlDialect::dateFromStored(stored));
    return storedText(stored.toString());
}

// How a column of the moving lines is written into the other table, as an expression over the
// source row with its bound values. A text column keeps its text, an empty one as NULL. A date
// column goes by the text form of its stored value: each distinct value among the moving lines is
// carried here, by the program's own reading of dates, and a value whose carried form differs
// from its text is mapped to it in the store; the others (a date already in the stored form)
// are written as their text. A run's lines share their new dates, so the pairs are few.
bool carriedColumn(Database &database, const ColumnDefinition &from, const ColumnDefinition &to,
                   const QString &moving, const QVariantList &movingValues, QString *expression,
                   QVariantList *values, QString *error)
{
    const QString column = SqlDialect::quoted(from.name);
    if (from.type != FieldType::Date && to.type != FieldType::Date) {
        *expression = QStringLiteral("NULLIF(%1, '')").arg(column);
        return true;
    }
    const QString text = QStringLiteral("CAST(%1 AS TEXT)").arg(column);
    QSqlQuery distinct(database.connection());
    distinct.setForwardOnly(true);
    if (!run(distinct, QStringLiteral("SELECT DISTINCT ") + text + moving, movingValues)) {
        *error = errorText(distinct.lastError());
        return false;
    }
    QStringList pairs;
    while (distinct.next()) {
        if (distinct.value(0).isNull())
            continue; // stays NULL
        const QString stored = distinct.value(0).toString();
        const QVariant carried = carriedValue(from.type, to.type, stored);
        if (!carried.isNull() && carried.toString() == stored)
            continue;
        pairs << QStringLiteral("WHEN ? THEN ?");
        *values << stored << carried;
    }
    if (distinct.lastError().isValid()) {
        *error = errorText(distinct.lastError());
        return false;
    }
    *expression = database.dialect().castTo(
        to.type,
        pairs.isEmpty()
            ? text
            : QStringLiteral("CASE %1 %2 ELSE %1 END").arg(text, pairs.join(QLatin1Char(' '))));
    return true;
}

// The lines a move took out of one table and wrote into the other: their IDs in each (in no set
// order, but the new IDs follow the old ones' order) and their sites.
struct MovedLines {
    QList<qint64> oldIds;
    QList<qint64> newIds;
    QList<QString> sites;
};

// Runs a statement that gives back rows of IDs, and of sites when it selects two columns, and
// reads them all, so the statement has run to its end before the next one.
bool runReturning(QSqlQuery &query, const QString &sql, const QVariantList &values,
                  QList<qint64> *ids, QList<QString> *sites, QString *error)
{
    query.setForwardOnly(true);
    if (!run(query, sql, values)) {
        *error = errorText(query.lastError());
        return false;
    }
    while (query.next()) {
        *ids << query.value(0).toLongLong();
        if (sites)
            *sites << query.value(1).toString();
    }
    if (query.lastError().isValid()) {
        *error = errorText(query.lastError());
        return false;
    }
    return true;
}

// Moves every line of the run's source table in the run's state into the target table, in table
// order, with new IDs: one INSERT ... SELECT, then one DELETE of the same lines, in one
// transaction (a savepoint of the run's). No other transaction writes either table meanwhile
// (SQLite's transaction holds the write lock; on PostgreSQL the run holds both tables' locks),
// and the two counts must agree, so exactly the lines written are the lines taken out. Both
// statements give back the IDs they wrote and took out, for the run's row in the trail.
bool moveLines(Database &database, const RunKind &kind, MovedLines *moved, QString *error)
{
    Transaction transaction(database);
    if (!transaction.isActive()) {
        *error = database.lastError();
        return false;
    }
    const TableDefinition &source = ledgerTable(kind.source());
    const TableDefinition &target = ledgerTable(kind.target());
    const QString moving = QStringLiteral(" FROM %1 WHERE %2 = ?")
                               .arg(SqlDialect::quoted(source.name),
                                    SqlDialect::quoted(lineColumnName(LineColumn::Approval)));
    const QVariantList movingValues = {stateText(kind.state())};
    QStringList columns;
    QStringList expressions;
    QVariantList values;
    for (qsizetype i = 1; i < source.columns.size(); ++i) {
        QString expression;
        if (!carriedColumn(database, source.columns.at(i), target.columns.at(i), moving,
                           movingValues, &expression, &values, error)) {
            return false;
        }
        columns << SqlDialect::quoted(target.columns.at(i).name);
        expressions << expression;
    }
    const QString id = SqlDialect::quoted(lineColumnName(LineColumn::Id));
    MovedLines lines;
    QSqlQuery insert(database.connection());
    if (!runReturning(insert,
                      QStringLiteral("INSERT INTO %1 (%2) SELECT %3")
                              .arg(SqlDialect::quoted(target.name),
                                   columns.join(QStringLiteral(", ")),
                                   expressions.join(QStringLiteral(", "))) +
                          moving + QStringLiteral(" ORDER BY ") + id +
                          QStringLiteral(" RETURNING %1, %2")
                              .arg(id, SqlDialect::quoted(lineColumnName(LineColumn::Site))),
                      values + movingValues, &lines.newIds, &lines.sites, error)) {
        return false;
    }
    QSqlQuery remove(database.connection());
    if (!runReturning(remove,
                      QStringLiteral("DELETE") + moving + QStringLiteral(" RETURNING ") + id,
                      movingValues, &lines.oldIds, nullptr, error)) {
        return false;
    }
    if (lines.oldIds.size() != lines.newIds.size()) {
        *error = QStringLiteral("移动的行数不符：写入 %1 行，删除 %2 行")
                     .arg(lines.newIds.size())
                     .arg(lines.oldIds.size());
        return false;
    }
    if (!transaction.commit()) {
        *error = database.lastError();
        return false;
    }
    *moved = std::move(lines);
    return true;
}

// The issue numbers the lines hold, each once, in order: a reversal clears them, and its row in
// the trail keeps them.
bool readIssueNumbers(Database &database, LedgerTable table, const QList<qint64> &ids,
                      QStringList *numbers, QSqlError *failure)
{
    IdListStatement read(database,
                         QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %3")
                             .arg(SqlDialect::quoted(lineColumnName(LineColumn::IssueNumber)),
                                  SqlDialect::quoted(tableName(table)),
                                  database.dialect().idListCondition(
                                      SqlDialect::quoted(lineColumnName(LineColumn::Id)))));
    QSet<QString> found;
    for (qsizetype first = 0; first < ids.size(); first += lineIdsPerStatement) {
        if (!read.exec({}, ids.mid(first, lineIdsPerStatement), failure))
            return false;
        QSqlQuery &rows = read.query();
        while (rows.next()) {
            const QString number = rows.value(0).toString();
            if (!number.isEmpty())
                found.insert(number);
        }
        if (rows.lastError().isValid()) {
            *failure = rows.lastError();
            return false;
        }
    }
    *numbers = QStringList(found.cbegin(), found.cend());
    numbers->sort();
    return true;
}

// The run's one row in the trail: the lines' new IDs in the table they came to, the run's issue
// number (a reversal's when all its lines held the same one) and site (when all share one), how
// many moved, and as fields the old and new IDs, the states the run changed, and for a reversal
// the issue numbers it cleared. Per line values stay out of it: a run writes a thousand lines.
AuditEvent runEvent(const RunKind &kind, const RunResult &result, const MovedLines &moved,
                    const LineStateChanges &states, const QStringList &clearedIssueNumbers)
{
    AuditEvent event;
    event.action = kind.approve ? AuditAction::Approval : AuditAction::Reversal;
    event.table = tableName(kind.target());
    event.recordIds = moved.newIds;
    event.issueNumber = kind.approve ? result.issueNumber : sharedText(clearedIssueNumbers);
    event.site = sharedText(moved.sites);
    event.fields << movedIdsField(moved.oldIds, moved.newIds) << states.fields();
    if (!clearedIssueNumbers.isEmpty()) {
        event.fields << AuditField{lineColumnName(LineColumn::IssueNumber),
                                   clearedIssueNumbers.join(u'/'), QString()};
    }
    return event;
}

bool recordIssueNumber(Database &database, const QString &issueNumber, QString *error)
{
    const RunningNumberRule &rule = runningNumberRule(RunningNumber::IssueNumber);
    const QString sql =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (?)")
            .arg(SqlDialect::quoted(tableName(rule.table)), SqlDialect::quoted(rule.column));
    if (database.execute(sql, {issueNumber}))
        return true;
    *error = database.lastError();
    return false;
}

// What a run refuses before it writes a line.
RunOutcome refusal(const QList<PurchaseLine> &lines, const RunKind &kind)
{
    if (kind.batch) {
        const bool idMissing = std::any_of(lines.cbegin(), lines.cend(),
                                           [](const PurchaseLine &line) { return line.id == 0; });
        return idMissing ? RunOutcome::IdMissing : RunOutcome::Done;
    }
    if (kind.approve && lines.constFirst().salePrice.trimmed().isEmpty())
        return RunOutcome::SalePriceMissing;
    return RunOutcome::Done;
}

// The steps of a run inside its transaction; the outcome decides whether it commits.
RunResult runSteps(Database &database, const SplitStore *splits, const QList<PurchaseLine> &lines,
                   const ApprovalBoxes &boxes, const RunKind &kind)
{
    RunResult result;
    // Both line tables' locks come first, before a line is read: runs on several workstations
    // then go one after the other instead of each holding one table and waiting for the other.
    if (!lockLineTablesForMove(database)) {
        result.outcome = RunOutcome::Failed;
        result.error = database.lastError();
        return result;
    }
    // The issue number is taken under those locks, so two approvals never take the same one.
    if (kind.approve) {
        result.issueNumber = takeNextRunningNumber(database, RunningNumber::IssueNumber);
        if (result.issueNumber.isEmpty()) {
            result.error = database.lastError();
            return result;
        }
    }
    result.outcome = refusal(lines, kind);
    if (result.outcome != RunOutcome::Done)
        return result;
    // A batch approval leaves the lines without a sale price pending.
    QList<PurchaseLine> candidates;
    for (const PurchaseLine &cells : lines) {
        if (!(kind.approve && kind.batch && cells.salePrice.trimmed().isEmpty()))
            candidates << cells;
    }
    // Each line moves from the state it is stored in. One the run's move does not apply to (a
    // line approved already, or no longer approved) is refused like one that is gone, so only
    // lines the move applies to are written, whatever the grid shows.
    QList<qint64> ids;
    ids.reserve(candidates.size());
    for (const PurchaseLine &cells : std::as_const(candidates))
        ids << cells.id;
    QHash<qint64, LineState> stored;
    QSqlError failure;
    if (!LineStateRead(database, kind.source()).read(ids, &stored, &failure)) {
        result.outcome = RunOutcome::Failed;
        result.error = errorText(failure);
        return result;
    }
    const LineCommand command = kind.command(boxes);
    QList<PurchaseLine> written;
    QList<LineState> writtenStates; // the state each written line moves into
    for (const PurchaseLine &cells : std::as_const(candidates)) {
        const auto state = stored.constFind(cells.id);
        const std::optional<LineState> next =
            state == stored.cend() ? std::nullopt : stateAfter(*state, command);
        if (!next) {
            if (!kind.batch) {
                result.outcome = RunOutcome::LineMissing;
                return result;
            }
            continue;
        }
        written << cells;
        writtenStates << *next;
    }
    // A reversal clears the lines' issue numbers; the trail keeps which they were.
    QStringList clearedIssueNumbers;
    if (!kind.approve) {
        QList<qint64> writtenIds;
        for (const PurchaseLine &cells : std::as_const(written))
            writtenIds << cells.id;
        if (!readIssueNumbers(database, kind.source(), writtenIds, &clearedIssueNumbers,
                              &failure)) {
            result.outcome = RunOutcome::Failed;
            result.error = errorText(failure);
            return result;
        }
    }
    // The split rows are settled against the quantities stored before the lines are written.
    if (splits) {
        Reinsertion reinsertion;
        if (!splits->reinsert(database, written, boxes.changeDate, result.issueNumber, &reinsertion,
                              &result.error)) {
            result.outcome = RunOutcome::Failed;
            return result;
        }
        result.splitLinesAdded = reinsertion.linesAdded;
        result.settledSplitRows = reinsertion.settledRows;
    }

    std::optional<LineUpdate> update;
    LineStateChanges states;
    for (qsizetype i = 0; i < written.size(); ++i) {
        const PurchaseLine &cells = written.at(i);
        const LineWrite write =
            kind.approve
                ? approvalWrite(cells, writtenStates.at(i), boxes, kind.batch, result.issueNumber)
                : reversalWrite(cells, writtenStates.at(i), boxes, kind.batch);
        // Every line of a run writes the same columns: one statement, prepared once.
        if (!update)
            update.emplace(database, kind.source(), write.columns);
        bool found = false;
        if (!update->write(write.line, &found, &result.error)) {
            result.outcome = RunOutcome::Failed;
            return result;
        }
        if (!found && !kind.batch) {
            result.outcome = RunOutcome::LineMissing;
            return result;
        }
        if (found) {
            ++result.linesWritten;
            states.add(stored.value(cells.id), writtenStates.at(i));
        }
    }
    MovedLines moved;
    if ((kind.approve && !recordIssueNumber(database, result.issueNumber, &result.error)) ||
        !moveLines(database, kind, &moved, &result.error)) {
        result.outcome = RunOutcome::Failed;
        return result;
    }
    // An approval always records its issue number; a reversal that moved no line changed
    // nothing, and leaves no row.
    if ((kind.approve || !moved.newIds.isEmpty()) &&
        !recordAuditEvent(database, runEvent(kind, result, moved, states, clearedIssueNumbers),
                          &result.error)) {
        result.outcome = RunOutcome::Failed;
    }
    result.linesMoved = int(moved.newIds.size());
    return result;
}

RunResult runOnce(Database &database, SplitStore *splits, const QList<PurchaseLine> &lines,
                  const ApprovalBoxes &boxes, const RunKind &kind)
{
    Transaction transaction(database);
    if (!transaction.isActive())
        return {RunOutcome::Failed, {}, 0, 0, 0, {}, database.lastError()};
    RunResult result = runSteps(database, splits, lines, boxes, kind);
    // A refusal has written nothing; a failure keeps nothing.
    if (result.outcome == RunOutcome::Failed)
        return result;
    if (!transaction.commit()) {
        result.outcome = RunOutcome::Failed;
        result.error = database.lastError();
        return result;
    }
    if (splits)
        splits->forget(result.settledSplitRows);
    if (result.outcome != RunOutcome::Done)
        result.issueNumber.clear(); // taken but not recorded: the next run takes it again
    return result;
}

// A run another workstation's work broke off as a deadlock is run again, unseen.
RunResult run(Database &database, SplitStore *splits, const QList<PurchaseLine> &lines,
              const ApprovalBoxes &boxes, const RunKind &kind)
{
    return retryingConflicts(database,
                             [&] { return runOnce(database, splits, lines, boxes, kind); });
}

} // namespace

QString refusalMessage(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::SalePriceMissing:
        return QStringLiteral("审核失败，因为：销售单价未输入？");
    case RunOutcome::IdMissing:
        return QStringLiteral("没有找到审批CD编号");
    case RunOutcome::Done:
    case RunOutcome::LineMissing:
    case RunOutcome::Failed:
        break;
    }
    return {};
}

RunResult approveLine(Database &database, SplitStore &splits, const PurchaseLine &line,
                      const ApprovalBoxes &boxes)
{
    return run(database, &splits, {line}, boxes, {true, false});
}

RunResult approveLines(Database &database, SplitStore &splits, const QList<PurchaseLine> &lines,
                       const ApprovalBoxes &boxes)
{
    return run(database, &splits, lines, boxes, {true, true});
}

RunResult reverseLine(Database &database, const PurchaseLine &line, const ApprovalBoxes &boxes)
{
    return run(database, nullptr, {line}, boxes, {false, false});
}

RunResult reverseLines(Database &database, const QList<PurchaseLine> &lines,
                       const ApprovalBoxes &boxes)
{
    return run(database, nullptr, lines, boxes, {false, true});
}

} // namespace cxycg
