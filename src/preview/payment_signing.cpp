#include "preview/payment_signing.h"

#include "data/database.h"
#include "data/purchase_line.h"
#include "data/short_lock_wait.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace cxycg {

using namespace Qt::StringLiterals;

namespace {

// The column a change writes and the text it writes there, taken from the move the line's
// states allow an approved line.
struct Written {
    LineColumn column;
    QString text;
};

Written writtenBy(SigningChange change)
{
    switch (change) {
    case SigningChange::FixedAsset:
        return {LineColumn::Asset, stateText(AssetClass::FixedAsset)};
    case SigningChange::Consumable:
        return {LineColumn::Asset, stateText(AssetClass::Consumable)};
    case SigningChange::Paid:
        return {LineColumn::Payment, stateText(PaymentState::Paid)};
    case SigningChange::Unpaid:
        return {LineColumn::Payment, stateText(PaymentState::Unpaid)};
    }
    return {LineColumn::Payment, QString()};
}

QString updateStatement(const Written &written, int ids)
{
    return u"UPDATE %1 SET %2 = ? WHERE %3 = ? AND \"ID\" IN (%4)"_s.arg(
        SqlDialect::quoted(tableName(LedgerTable::ApprovedLines)),
        SqlDialect::quoted(lineColumnName(written.column)),
        SqlDialect::quoted(lineColumnName(LineColumn::Approval)),
        QStringList(ids, u"?"_s).join(u", "_s));
}

} // namespace

QString signingQuestion(SigningChange change)
{
    switch (change) {
    case SigningChange::FixedAsset:
        return u"变更固定资产"_s;
    case SigningChange::Consumable:
        return u"变更耗材资产"_s;
    case SigningChange::Paid:
        return u"已收款[红色]"_s;
    case SigningChange::Unpaid:
        return u"未收款[蓝色]"_s;
    }
    return {};
}

QString signingConfirmation(SigningChange change, qsizetype listed)
{
    return signingQuestion(change) + u"\n\n将变更列表中的全部 %1 条记录。"_s.arg(listed);
}

QString signingDoneText(SigningChange change)
{
    switch (change) {
    case SigningChange::FixedAsset:
        return u"温馨提示：变更固定资产成功...."_s;
    case SigningChange::Consumable:
        return u"温馨提示：变更耗材资产成功...."_s;
    case SigningChange::Paid:
        return u"温馨提示：资金签字‘已收款’成功...."_s;
    case SigningChange::Unpaid:
        return u"温馨提示：资金签字‘未收款’成功...."_s;
    }
    return {};
}

QString signingBusyText()
{
    return u"数据库正忙：另一个程序正在写入数据库，本次签字未作任何变更。请稍后再试。"_s;
}

QString signingResultText(SigningChange change, const SigningOutcome &outcome)
{
    QString text = signingDoneText(change);
    if (outcome.gone > 0) {
        text += u"\n已变更 %1 条；%2 条已不在已审批记录中（可能已在其他电脑上反审批），未变更。"_s
                    .arg(outcome.changed)
                    .arg(outcome.gone);
    }
    return text;
}

bool signListedLines(Database &database, SigningChange change, const QList<qint64> &ids,
                     SigningOutcome *outcome, QString *error)
{
    *outcome = {};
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
    const Written written = writtenBy(change);
    const QString approved = stateText(ApprovalState::Approved);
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
    QSqlQuery full(database.connection());
    if (distinct.size() >= signingChunkSize &&
        !full.prepare(updateStatement(written, signingChunkSize)))
        return failed(errorText(full.lastError()), full.lastError());
    int changed = 0;
    for (qsizetype first = 0; first < distinct.size(); first += signingChunkSize) {
        const qsizetype count = std::min<qsizetype>(signingChunkSize, distinct.size() - first);
        // Every full chunk reuses the statement prepared once; the last, shorter one has its own.
        QSqlQuery last(database.connection());
        QSqlQuery &update = count == signingChunkSize ? full : last;
        if (&update == &last && !last.prepare(updateStatement(written, int(count))))
            return failed(errorText(last.lastError()), last.lastError());
        update.bindValue(0, written.text);
        update.bindValue(1, approved);
        for (qsizetype at = 0; at < count; ++at)
            update.bindValue(int(at) + 2, distinct.at(first + at));
        if (!update.exec())
            return failed(errorText(update.lastError()), update.lastError());
        changed += update.numRowsAffected();
    }
    if (!transaction.commit())
        return failed(database.lastError());
    outcome->changed = changed;
    outcome->gone = int(distinct.size()) - changed;
    return true;
}

} // namespace cxycg
