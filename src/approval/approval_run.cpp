#include "approval/approval_run.h"

#include "approval/split_store.h"
#include "approval/stored_values.h"
#include "data/bulk_insert.h"
#include "data/database.h"
#include "data/running_number.h"
#include "data/text_forms.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <optional>

namespace cxycg {
namespace {

const QString approvalStateColumn = QStringLiteral("审批签名");
const QString approvedState = QStringLiteral("已审批");
const QString pendingState = QStringLiteral("未审批");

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
    const QString &state() const { return approve ? approvedState : pendingState; }
};

using ColumnValues = QList<QPair<QString, QVariant>>;

// A date box's day in the form the table keeps the column in: date text in the pending table,
// a date in the approved one.
QVariant dayValue(LedgerTable table, const QString &column, const QDateTime &value)
{
    const QDateTime day(value.date(), QTime(0, 0));
    const TableDefinition &definition = ledgerTable(table);
    if (definition.columns.at(definition.columnIndex(column)).type == FieldType::Date)
        return storedDate(day);
    return storedText(dateText(day));
}

// What an approval writes into a line. A single approval takes the cells trimmed but for the
// goods specification; a batch approval trims the goods specification too and leaves the amounts as
// they stand, so a batch keeps what the grid's recomputation wrote.
ColumnValues approvalValues(const ApprovalLine &line, const ApprovalBoxes &boxes, bool batch,
                            const QString &issueNumber)
{
    const auto amount = [batch](const QString &text) {
        return batch ? text : text.trimmed();
    };
    const LedgerTable table = LedgerTable::PendingLines;
    return {
        {QStringLiteral("出库日期"), dayValue(table, QStringLiteral("出库日期"), boxes.issueDate)},
        {QStringLiteral("商品数量"), line.quantity.trimmed()},
        {QStringLiteral("销售单价"), line.salePrice.trimmed()},
        {QStringLiteral("销售金额"), amount(line.saleAmount)},
        {approvalStateColumn, approvedState},
        {QStringLiteral("收款日期"),
         dayValue(table, QStringLiteral("收款日期"), boxes.paymentDate)},
        {QStringLiteral("出款编号"), boxes.paymentRemark.trimmed()},
        {QStringLiteral("商品名称"), line.goodsName.trimmed()},
        {QStringLiteral("商品规格"), batch ? line.specification.trimmed() : line.specification},
        {QStringLiteral("采购单价"), line.purchasePrice.trimmed()},
        {QStringLiteral("采购金额"), amount(line.purchaseAmount)},
        {QStringLiteral("备注"), line.remark.trimmed()},
        {QStringLiteral("CD编号"), issueNumber},
        {QStringLiteral("变更资产"),
         boxes.fixedAsset ? QStringLiteral("固定资产") : QStringLiteral("耗材资产")},
        {QStringLiteral("回款情况"), QStringLiteral("未收款")},
    };
}

// What a reversal writes: the cells as they stand, the dates from the boxes, the approval fields
// emptied. Only a batch reversal writes the quantity back.
ColumnValues reversalValues(const ApprovalLine &line, const ApprovalBoxes &boxes, bool batch)
{
    const LedgerTable table = LedgerTable::ApprovedLines;
    ColumnValues values = {
        {QStringLiteral("出库日期"), dayValue(table, QStringLiteral("出库日期"), boxes.issueDate)},
        {QStringLiteral("销售单价"), line.salePrice},
        {QStringLiteral("销售金额"), line.saleAmount},
        {approvalStateColumn, pendingState},
        {QStringLiteral("收款日期"),
         dayValue(table, QStringLiteral("收款日期"), boxes.paymentDate)},
        {QStringLiteral("出款编号"), QString()},
        {QStringLiteral("商品名称"), line.goodsName},
        {QStringLiteral("商品规格"), line.specification},
        {QStringLiteral("采购单价"), line.purchasePrice},
        {QStringLiteral("采购金额"), line.purchaseAmount},
        {QStringLiteral("备注"), line.remark},
        {QStringLiteral("CD编号"), QString()},
        {QStringLiteral("变更资产"), QString()},
        {QStringLiteral("回款情况"), QString()},
    };
    if (batch)
        values.append({QStringLiteral("商品数量"), line.quantity});
    return values;
}

// Writes the values into the line with an ID, one prepared UPDATE reused for every line.
class LineWriter {
public:
    LineWriter(Database &database, LedgerTable table) : m_database(database), m_table(table) {}

    // Whether the line was there to write; false on failure, with *error set.
    bool write(qint64 id, const ColumnValues &values, bool *found, QString *error)
    {
        QVariantList bound;
        QStringList assignments;
        for (const auto &[column, value] : values) {
            if (value.typeId() == QMetaType::QString) {
                const QString tooLong = textLengthError(column, value.toString());
                if (!tooLong.isEmpty()) {
                    *error = tooLong;
                    return false;
                }
                bound << storedText(value.toString());
            } else {
                bound << value;
            }
            assignments << SqlDialect::quoted(column) + QStringLiteral(" = ?");
        }
        bound << id;
        if (!m_query) {
            m_query.emplace(m_database.connection());
            const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE \"ID\" = ?")
                                    .arg(SqlDialect::quoted(tableName(m_table)),
                                         assignments.join(QStringLiteral(", ")));
            if (!m_query->prepare(sql)) {
                *error = errorText(m_query->lastError());
                return false;
            }
        }
        for (qsizetype i = 0; i < bound.size(); ++i)
            m_query->bindValue(static_cast<int>(i), bound.at(i));
        if (!m_query->exec()) {
            *error = errorText(m_query->lastError());
            return false;
        }
        *found = m_query->numRowsAffected() > 0;
        return true;
    }

private:
    Database &m_database;
    LedgerTable m_table;
    std::optional<QSqlQuery> m_query;
};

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

// Moves every line of the run's source table in the run's state into the target table, in table
// order, with new IDs. The lines are taken out with one DELETE that returns them, so exactly the
// rows deleted are the rows written; the caller's transaction keeps the two together.
bool moveLines(Database &database, const RunKind &kind, int *moved, QString *error)
{
    const TableDefinition &source = ledgerTable(kind.source());
    const TableDefinition &target = ledgerTable(kind.target());
    QStringList columns;
    QStringList quotedColumns = {QStringLiteral("\"ID\"")};
    for (qsizetype i = 1; i < source.columns.size(); ++i) {
        columns << source.columns.at(i).name;
        quotedColumns << SqlDialect::quoted(source.columns.at(i).name);
    }
    QSqlQuery taken(database.connection());
    taken.setForwardOnly(true);
    const QString sql =
        QStringLiteral("DELETE FROM %1 WHERE %2 = ? RETURNING %3")
            .arg(SqlDialect::quoted(source.name), SqlDialect::quoted(approvalStateColumn),
                 quotedColumns.join(QStringLiteral(", ")));
    if (!run(taken, sql, {kind.state()})) {
        *error = errorText(taken.lastError());
        return false;
    }
    QList<QPair<qint64, QVariantList>> rows;
    while (taken.next()) {
        QVariantList values;
        values.reserve(columns.size());
        for (qsizetype i = 1; i < source.columns.size(); ++i) {
            values << carriedValue(source.columns.at(i).type, target.columns.at(i).type,
                                   taken.value(static_cast<int>(i)));
        }
        rows.append({taken.value(0).toLongLong(), values});
    }
    if (taken.lastError().isValid()) {
        *error = errorText(taken.lastError());
        return false;
    }
    // A DELETE returns its rows in no promised order; the target keeps the source's order.
    std::sort(rows.begin(), rows.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    BulkInsert insert(database, target.name, columns);
    for (const auto &row : std::as_const(rows)) {
        if (!insert.add(row.second)) {
            *error = insert.lastError();
            return false;
        }
    }
    if (!insert.flush()) {
        *error = insert.lastError();
        return false;
    }
    *moved = static_cast<int>(rows.size());
    return true;
}

bool recordIssueNumber(Database &database, const QString &issueNumber, QString *error)
{
    const QString sql = QStringLiteral("INSERT INTO %1 (\"CD编号\") VALUES (?)")
                            .arg(SqlDialect::quoted(tableName(LedgerTable::IssueNumbers)));
    if (database.execute(sql, {issueNumber}))
        return true;
    *error = database.lastError();
    return false;
}

// What a run refuses before it writes a line.
RunOutcome refusal(const QList<ApprovalLine> &lines, const RunKind &kind)
{
    if (kind.batch) {
        const bool idMissing = std::any_of(lines.cbegin(), lines.cend(),
                                           [](const ApprovalLine &line) { return line.id == 0; });
        return idMissing ? RunOutcome::IdMissing : RunOutcome::Done;
    }
    if (kind.approve && lines.constFirst().salePrice.trimmed().isEmpty())
        return RunOutcome::SalePriceMissing;
    return RunOutcome::Done;
}

// The steps of a run inside its transaction; the outcome decides whether it commits.
RunResult runSteps(Database &database, const SplitStore *splits, const QList<ApprovalLine> &lines,
                   const ApprovalBoxes &boxes, const RunKind &kind)
{
    RunResult result;
    // An approval takes its issue number first: the number's lock then orders concurrent
    // approvals before either touches a line.
    if (kind.approve) {
        result.issueNumber = takeNextRunningNumber(database, RunningNumber::IssueNumber);
        if (result.issueNumber.isEmpty()) {
            result.error = database.lastError();
            return result;
        }
    }
    if (splits) {
        if (!splits->insertPendingLines(database, boxes.changeDate, &result.error))
            return result;
        result.splitLinesAdded = splits->isReinsertionDue() ? splits->splitCount() : 0;
    }
    result.outcome = refusal(lines, kind);
    if (result.outcome != RunOutcome::Done)
        return result;

    LineWriter writer(database, kind.source());
    for (const ApprovalLine &line : lines) {
        // A batch approval leaves the lines without a sale price pending.
        if (kind.approve && kind.batch && line.salePrice.trimmed().isEmpty())
            continue;
        const ColumnValues values =
            kind.approve ? approvalValues(line, boxes, kind.batch, result.issueNumber)
                         : reversalValues(line, boxes, kind.batch);
        bool found = false;
        if (!writer.write(line.id, values, &found, &result.error)) {
            result.outcome = RunOutcome::Failed;
            return result;
        }
        if (!found && !kind.batch) {
            result.outcome = RunOutcome::LineMissing;
            return result;
        }
        result.linesWritten += found ? 1 : 0;
    }
    if ((kind.approve && !recordIssueNumber(database, result.issueNumber, &result.error)) ||
        !moveLines(database, kind, &result.linesMoved, &result.error)) {
        result.outcome = RunOutcome::Failed;
    }
    return result;
}

RunResult run(Database &database, SplitStore *splits, const QList<ApprovalLine> &lines,
              const ApprovalBoxes &boxes, const RunKind &kind)
{
    Transaction transaction(database);
    if (!transaction.isActive())
        return {RunOutcome::Failed, {}, 0, 0, 0, database.lastError()};
    RunResult result = runSteps(database, splits, lines, boxes, kind);
    // A refusal keeps what came before it, the re-inserted split lines; a failure keeps nothing.
    if (result.outcome == RunOutcome::Failed)
        return result;
    if (!transaction.commit()) {
        result.outcome = RunOutcome::Failed;
        result.error = database.lastError();
        return result;
    }
    if (splits)
        splits->clear();
    if (result.outcome != RunOutcome::Done)
        result.issueNumber.clear(); // taken but not recorded: the next run takes it again
    return result;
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

RunResult approveLine(Database &database, SplitStore &splits, const ApprovalLine &line,
                      const ApprovalBoxes &boxes)
{
    return run(database, &splits, {line}, boxes, {true, false});
}

RunResult approveLines(Database &database, SplitStore &splits, const QList<ApprovalLine> &lines,
                       const ApprovalBoxes &boxes)
{
    return run(database, &splits, lines, boxes, {true, true});
}

RunResult reverseLine(Database &database, const ApprovalLine &line, const ApprovalBoxes &boxes)
{
    return run(database, nullptr, {line}, boxes, {false, false});
}

RunResult reverseLines(Database &database, const QList<ApprovalLine> &lines,
                       const ApprovalBoxes &boxes)
{
    return run(database, nullptr, lines, boxes, {false, true});
}

QString upcomingIssueNumber(Database &database)
{
    const RunningNumberRule &rule = runningNumberRule(RunningNumber::IssueNumber);
    const QString sql =
        QStringLiteral("SELECT %1 FROM %2 ORDER BY \"ID\" DESC LIMIT 1")
            .arg(SqlDialect::quoted(rule.column), SqlDialect::quoted(tableName(rule.table)));
    const QVariant last = database.scalar(sql);
    if (!last.isValid() && database.lastError() != QStringLiteral("查询没有结果"))
        return {};
    return nextRunningNumber(last.toString(), rule.prefixLength, rule.digits, rule.first);
}

} // namespace cxycg
