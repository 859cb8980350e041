/*
 * Free functions between the finance windows and the remittance table: listings with their totals,
 * the running number's preview, and reading, adding, correcting and deleting one remittance. Reads
 * report a failure through the database's lastError; writes return a ChangeResult that separates
 * refused input, for which the store is not asked, from a failure and from success, each with a
 * message for the user. Adding writes the row and its audit event in one transaction; correcting
 * and deleting go through updateAudited and removeAudited, keyed on the ID. Amounts are kept as
 * the trimmed typed text and turned into numbers by numberFromText when summed or shown.
 */
#include "funds/remittance_store.h"

#include "data/audited_change.h"
#include "data/database.h"
#include "data/running_number.h"
#include "data/text_forms.h"

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

bool readRows(Database &database, const ColumnConditions &conditions, RemittanceListing *listing)
{
    // Emptied first, so a failed read leaves an empty listing with a total of 0, never the
    // previous rows.
    listing->rows.clear();
    listing->total = 0;
    if (!database.isOpen()) {
        database.setLastError(u"数据库未连接"_s);
        return false;
    }
    QString error;
    if (!remittanceTable().readAll(database, &listing->rows, &error, conditions)) {
        database.setLastError(error);
        return false;
    }
    // The total is the sum of numberFromText over each row's stored amount text.
    for (const Remittance &row : std::as_const(listing->rows))
        listing->total += numberFromText(row.amount);
    return true;
}

// The input's day (at midnight) and its texts, trimmed, written into the remittance.
void writeInput(Remittance *remittance, const RemittanceInput &input)
{
    // A time of day is dropped: a remittance dated 14:30 on a day is stored as that day at 00:00.
    remittance->date = QDateTime(input.date, QTime(0, 0));
    remittance->remitter = input.remitter.trimmed();
    remittance->amount = input.amount.trimmed();
    remittance->remark = input.remark.trimmed();
}

ChangeResult writeFailed(const QString &error)
{
    return ChangeResult::failed(u"添加信息失败！！"_s + error);
}

// *gone lets the caller tell a deleted row from another failure, since both return a failed
// result.
ChangeResult goneResult(bool *gone)
{
    *gone = true;
    return ChangeResult::failed(u"修改失败！！此条记录已被删除。"_s);
}

} // namespace

// Figures and capitals come from the same parsed number, so the two columns of a row agree.
QString amountFigures(const QString &storedAmount)
{
    return twoDecimalText(numberFromText(storedAmount));
}

QString amountCapitals(const QString &storedAmount)
{
    return chineseCapitalText(numberFromText(storedAmount));
}

QString financeCaption(FinanceListMode mode, double total)
{
    // Only the Filter mode gets "合计"; All and also None get "总汇入".
    return u"财务    %1%2元     大写：%3"_s.arg(mode == FinanceListMode::Filter ? u"合计："_s
                                                                                : u"总汇入："_s,
                                                twoDecimalText(total), chineseCapitalText(total));
}

bool listAllRemittances(Database &database, RemittanceListing *listing, QString *message)
{
    // readRows has already set the database's last error, which the message appends.
    if (readRows(database, {}, listing))
        return true;
    *message = u"查询失败!"_s + database.lastError();
    return false;
}

ChangeResult listRemittances(Database &database, const RemittanceFilter &filter,
                             RemittanceListing *listing)
{
    listing->rows.clear();
    listing->total = 0;
    // The listing is cleared before this refusal, so a refused filter also leaves it empty.
    if (filter.remitter.isEmpty())
        return ChangeResult::refused(u"请选择汇款人！！！"_s);
    // From the first moment of the first day to before the day after the last, so a date stored
    // with a time of day still counts for its day.
    using Comparison = ColumnCondition::Comparison;
    const int date = at(RemittanceColumn::Date);
    // Remitter equal, date at least from-day 00:00, date before the day after to-day at 00:00.
    // Example: from the 1st to the 3rd gives [1st 00:00, 4th 00:00), so a remittance stored at
    // 17:00 on the 3rd is included.
    const ColumnConditions conditions{
        {at(RemittanceColumn::Remitter), filter.remitter},
        {date, record_columns::boundDate(QDateTime(filter.from, QTime(0, 0))), Comparison::AtLeast},
        {date, record_columns::boundDate(QDateTime(filter.to.addDays(1), QTime(0, 0))),
         Comparison::Before}};
    if (!readRows(database, conditions, listing))
        return ChangeResult::failed(u"查询失败!"_s + database.lastError());
    return ChangeResult::done();
}

bool nextRemittanceNumberToShow(Database &database, QString *number)
{
    // A peek: the number is not used up, and *number is left untouched when there is none.
    const std::optional<QString> next =
        peekNextRunningNumber(database, RunningNumber::RemittanceNumber);
    if (next)
        *number = *next;
    return next.has_value();
}

bool readRemittance(Database &database, qint64 id, Remittance *remittance, bool *found)
{
    QString error;
    // The three lookup outcomes become a bool and *found: Missing is a successful read, Failed
    // sets the last error and clears *found.
    switch (remittanceTable().readByKey(database, id, remittance, &error)) {
    case RecordLookup::Found:
        *found = true;
        return true;
    case RecordLookup::Missing:
        *found = false;
        return true;
    case RecordLookup::Failed:
        break;
    }
    *found = false;
    database.setLastError(error);
    return false;
}

QString amountRefusal(const QString &amount)
{
    // A remittance without an amount counts as 0: the amount was forgotten, not meant.
    if (foldFullWidth(amount).trimmed().isEmpty())
        return u"请填写金额！！"_s;
    return amountEntryRefusal(amount);
}

ChangeResult addRemittance(Database &database, const RemittanceInput &input, QString *storedNumber)
{
    // When both are empty the general refusal comes first; otherwise the amount rule decides, so
    // an empty amount is asked for by name.
    if (input.remitter.trimmed().isEmpty() && input.amount.trimmed().isEmpty())
        return ChangeResult::refused(u"请完整的填入内容！！"_s);
    const QString refusal = amountRefusal(input.amount);
    if (!refusal.isEmpty())
        return ChangeResult::refused(refusal);
    Transaction transaction(database);
    if (!transaction.isActive())
        return writeFailed(database.lastError());
    // Taken under the table's lock, so a number another workstation stored since the window
    // showed its preview is not stored twice.
    const QString number = takeNextRunningNumber(database, RunningNumber::RemittanceNumber);
    if (number.isEmpty())
        return writeFailed(database.lastError());
    Remittance remittance;
    remittance.number = number;
    writeInput(&remittance, input);
    QString error;
    // insert fills remittance.id first, so the audit event records the new row, with its ID,
    // against an empty Remittance as the state before.
    if (!remittanceTable().insert(database, remittance, &remittance.id, &error) ||
        !recordAuditEvent(database,
                          recordChangeEvent(actionEvent(AuditAction::RemittanceAdded),
                                            remittanceTable(), Remittance{}, remittance),
                          &error))
        return writeFailed(error);
    if (!transaction.commit())
        return writeFailed(database.lastError());
    *storedNumber = number;
    return ChangeResult::done(u"添加记录成功！！"_s);
}

ChangeResult correctRemittance(Database &database, qint64 id, const RemittanceInput &input,
                               bool *gone)
{
    *gone = false;
    // Only the amount rule applies here; the both-empty check is add's alone.
    const QString refusal = amountRefusal(input.amount);
    if (!refusal.isEmpty())
        return ChangeResult::refused(refusal);
    // Only these four columns are written, so the number and ID stay as stored.
    const QList<int> written{at(RemittanceColumn::Date), at(RemittanceColumn::Remitter),
                             at(RemittanceColumn::Amount), at(RemittanceColumn::Remark)};
    QString error;
    switch (updateAudited<Remittance>(
        database, remittanceTable(), {{at(RemittanceColumn::Id), id}},
        [&input](Remittance *remittance) { writeInput(remittance, input); }, written,
        actionEvent(AuditAction::RemittanceCorrected), &error)) {
    case RecordLookup::Found:
        break;
    case RecordLookup::Missing:
        // Deleted on another workstation since the list was shown: nothing was written.
        return goneResult(gone);
    case RecordLookup::Failed:
        return writeFailed(error);
    }
    return ChangeResult::done(u"修改记录成功！！"_s);
}

ChangeResult deleteRemittance(Database &database, qint64 id, const std::function<bool()> &confirm)
{
    // Refused before confirm() is called, so no question is asked without a chosen row.
    if (id <= 0)
        return ChangeResult::refused(u"未选择浏览的项目添加，请重新选择！！"_s);
    // A declined confirmation returns ignored, not refused, and nothing is written.
    if (!confirm())
        return ChangeResult::ignored();
    QString error;
    Remittance removed;
    switch (removeAudited(database, remittanceTable(), {{at(RemittanceColumn::Id), id}},
                          actionEvent(AuditAction::RemittanceDeleted), &removed, &error)) {
    case RecordLookup::Found:
        break;
    case RecordLookup::Missing:
        // Deleted on another workstation: nothing is left to delete, and the list is rebuilt.
        return ChangeResult::done(u"此条记录已不存在！！"_s);
    case RecordLookup::Failed:
        return ChangeResult::failed(u"删除失败!"_s + error);
    }
    return ChangeResult::done(u"删除成功！！！"_s);
}

} // namespace cxycg
