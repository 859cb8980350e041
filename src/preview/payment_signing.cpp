#include "preview/payment_signing.h"

#include "approval/approval_queries.h"
#include "data/audit_trail.h"
#include "data/conflict_retry.h"
#include "data/database.h"
#include "data/line_trail.h"
#include "data/purchase_line.h"
#include "data/short_lock_wait.h"
#include "data/sql_dialect.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace cxycg {

using namespace Qt::StringLiterals;

static_assert(signingChunkSize <= lineIdsPerStatement, "a chunk's states come in one statement");

namespace {

constexpr LedgerTable signedTable = LedgerTable::ApprovedLines;

// The state columns a move from one state to another writes: those whose state it changes.
LineColumns changedColumns(const LineState &from, const LineState &to)
{
    LineColumns changed;
    if (from.approval != to.approval)
        changed << LineColumn::Approval;
    if (from.asset != to.asset)
        changed << LineColumn::Asset;
    if (from.payment != to.payment)
        changed << LineColumn::Payment;
    return changed;
}

// Lines of a chunk that move alike: the columns their move writes and the state it writes there.
struct Move {
    LineColumns columns;
    LineState to;
    QList<qint64> ids;
};

// What a signing changed, for its one row in the trail: the lines it wrote, their sites and the
// states it moved them through.
struct Signed {
    QList<qint64> ids;
    QList<QString> sites;
    LineStateChanges states;
};

// The statements of one signing, each prepared once: the read of a chunk's states, and a write
// for each set of columns a move writes.
class SigningStatements {
public:
    explicit SigningStatements(Database &database)
        : m_database(database), m_read(database, signedTable)
    {}

    bool read(const QList<qint64> &ids, QHash<qint64, LineState> *states, QSqlError *failure)
    {
        return m_read.read(ids, states, failure);
    }

    // Writes the move into its lines by their IDs, only while they are still approved (another
    // workstation may have reversed one since its state was read); the statement gives back the
    // IDs and sites of the lines it wrote, which go into *done.
    bool write(const Move &move, const QHash<qint64, LineState> &before, Signed *done,
               QSqlError *failure)
    {
        IdListStatement &update = writeOf(move.columns);
        QVariantList values;
        PurchaseLine moved;
        moved.state = move.to;
        for (LineColumn column : move.columns)
            values << boundLineValue(moved, column, signedTable);
        values << stateText(ApprovalState::Approved);
        if (!update.exec(values, move.ids, failure))
            return false;
        QSqlQuery &rows = update.query();
        while (rows.next()) {
            const qint64 id = rows.value(0).toLongLong();
            done->ids << id;
            done->sites << rows.value(1).toString();
            done->states.add(before.value(id), move.to);
        }
        if (rows.lastError().isValid()) {
            *failure = rows.lastError();
            return false;
        }
        return true;
    }

private:
    IdListStatement &writeOf(const LineColumns &columns)
    {
        for (const auto &[written, statement] : m_writes) {
            if (written == columns)
                return *statement;
        }
        QStringList assignments;
        for (LineColumn column : columns)
            assignments << SqlDialect::quoted(lineColumnName(column)) + u" = ?"_s;
        const QString id = SqlDialect::quoted(lineColumnName(LineColumn::Id));
        const QString update = u"UPDATE %1 SET %2 WHERE %3 = ? AND %4 RETURNING %5, %6"_s.arg(
            SqlDialect::quoted(tableName(signedTable)), assignments.join(u", "_s),
            SqlDialect::quoted(lineColumnName(LineColumn::Approval)),
            m_database.dialect().idListCondition(id), id,
            SqlDialect::quoted(lineColumnName(LineColumn::Site)));
        m_writes.emplace_back(columns, std::make_unique<IdListStatement>(m_database, update));
        return *m_writes.back().second;
    }

    Database &m_database;
    LineStateRead m_read;
    std::vector<std::pair<LineColumns, std::unique_ptr<IdListStatement>>> m_writes;
};

// Moves the chunk's lines by the command; *changed counts those that now hold what it gives,
// *done keeps those it wrote.
bool signChunk(SigningStatements &statements, LineCommand command, const QList<qint64> &chunk,
               int *changed, Signed *done, QSqlError *failure)
{
    QHash<qint64, LineState> states;
    if (!statements.read(chunk, &states, failure))
        return false;
    QList<Move> moves;
    for (qint64 id : chunk) {
        const auto state = states.constFind(id);
        if (state == states.cend())
            continue; // gone
        const std::optional<LineState> next = stateAfter(*state, command);
        if (!next)
            continue; // no longer approved
        const LineColumns columns = changedColumns(*state, *next);
        if (columns.isEmpty()) {
            ++*changed; // holds it already
            continue;
        }
        const auto alike = std::find_if(moves.begin(), moves.end(), [&](const Move &move) {
            return move.columns == columns && move.to == *next;
        });
        if (alike == moves.end())
            moves.append({columns, *next, {id}});
        else
            alike->ids << id;
    }
    for (const Move &move : std::as_const(moves)) {
        const qsizetype writtenBefore = done->ids.size();
        if (!statements.write(move, states, done, failure))
            return false;
        *changed += int(done->ids.size() - writtenBefore);
    }
    return true;
}

AuditAction signingAction(LineCommand command)
{
    switch (command) {
    case LineCommand::SignPaid:
        return AuditAction::SignedPaid;
    case LineCommand::SignUnpaid:
        return AuditAction::SignedUnpaid;
    default:
        return AuditAction::AssetClass;
    }
}

// The signing's one row in the trail: the lines it wrote (not those that held the value
// already), their site when they share one, and the value it set with what the lines held
// before.
AuditEvent signingEvent(LineCommand command, const Signed &done)
{
    AuditEvent event;
    event.action = signingAction(command);
    event.table = tableName(signedTable);
    event.recordIds = done.ids;
    event.site = sharedText(done.sites);
    event.fields = done.states.fields();
    return event;
}

} // namespace

bool isSigningCommand(LineCommand command)
{
    switch (command) {
    case LineCommand::SignFixedAsset:
    case LineCommand::SignConsumable:
    case LineCommand::SignPaid:
    case LineCommand::SignUnpaid:
        return true;
    case LineCommand::ApproveAsFixedAsset:
    case LineCommand::ApproveAsConsumable:
    case LineCommand::Reverse:
        break;
    }
    return false;
}

QString signingQuestion(LineCommand command)
{
    switch (command) {
    case LineCommand::SignFixedAsset:
        return u"变更固定资产"_s;
    case LineCommand::SignConsumable:
        return u"变更耗材资产"_s;
    case LineCommand::SignPaid:
        return u"已收款[红色]"_s;
    case LineCommand::SignUnpaid:
        return u"未收款[蓝色]"_s;
    case LineCommand::ApproveAsFixedAsset:
    case LineCommand::ApproveAsConsumable:
    case LineCommand::Reverse:
        break;
    }
    return {};
}

QString signingConfirmation(LineCommand command, qsizetype listed)
{
    return signingQuestion(command) + u"\n\n将变更列表中的全部 %1 条记录。"_s.arg(listed);
}

QString signingDoneText(LineCommand command)
{
    switch (command) {
    case LineCommand::SignFixedAsset:
        return u"温馨提示：变更固定资产成功...."_s;
    case LineCommand::SignConsumable:
        return u"温馨提示：变更耗材资产成功...."_s;
    case LineCommand::SignPaid:
        return u"温馨提示：资金签字‘已收款’成功...."_s;
    case LineCommand::SignUnpaid:
        return u"温馨提示：资金签字‘未收款’成功...."_s;
    case LineCommand::ApproveAsFixedAsset:
    case LineCommand::ApproveAsConsumable:
    case LineCommand::Reverse:
        break;
    }
    return {};
}

QString signingBusyText()
{
    return u"数据库正忙：另一个程序正在写入数据库，本次签字未作任何变更。请稍后再试。"_s;
}

QString signingResultText(LineCommand command, const SigningOutcome &outcome)
{
    QString text = signingDoneText(command);
    if (outcome.gone > 0) {
        text += u"\n已变更 %1 条；%2 条已不在已审批记录中（可能已在其他电脑上反审批），未变更。"_s
                    .arg(outcome.changed)
                    .arg(outcome.gone);
    }
    return text;
}

namespace {

bool signListedLinesOnce(Database &database, LineCommand command, const QList<qint64> &ids,
                         SigningOutcome *outcome, QString *error)
{
    *outcome = {};
    if (!isSigningCommand(command)) {
        *error = u"签字只能变更资产类别或回款情况"_s;
        return false;
    }
    // A line listed twice is one line: it must not count once as changed and once as gone.
    QList<qint64> distinct;
    distinct.reserve(ids.size());
    QSet<qint64> seen;
    for (qint64 id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            distinct << id;
        }
    }
    // Declared before the transaction, so its rollback, too, waits no longer than the rest.
    ShortLockWait wait(database, signingLockWait);
    const auto failed = [&](const QString &reason, const QSqlError &failure = QSqlError()) {
        *error = reason;
        outcome->busy = wait.gaveUp(failure);
        return false;
    };
    Transaction transaction(database);
    if (!transaction.isActive())
        return failed(database.lastError());
    int changed = 0;
    Signed done;
    SigningStatements statements(database);
    for (qsizetype first = 0; first < distinct.size(); first += signingChunkSize) {
        QSqlError failure;
        if (!signChunk(statements, command, distinct.mid(first, signingChunkSize), &changed, &done,
                       &failure))
            return failed(errorText(failure), failure);
    }
    // A signing that found every line holding the value already changed nothing to keep.
    QString trailError;
    if (!done.ids.isEmpty() &&
        !recordAuditEvent(database, signingEvent(command, done), &trailError))
        return failed(trailError);
    if (!transaction.commit())
        return failed(database.lastError());
    outcome->changed = changed;
    outcome->gone = int(distinct.size()) - changed;
    return true;
}

} // namespace

bool signListedLines(Database &database, LineCommand command, const QList<qint64> &ids,
                     SigningOutcome *outcome, QString *error)
{
    return retryingConflicts(
        database, [&] { return signListedLinesOnce(database, command, ids, outcome, error); });
}

} // namespace cxycg
