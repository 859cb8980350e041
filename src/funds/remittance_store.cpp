#include "funds/remittance_store.h"

#include "data/database.h"
#include "data/record_set.h"
#include "data/running_number.h"
#include "data/sql_dialect.h"
#include "data/text_forms.h"

#include <QSqlError>
#include <QSqlQuery>

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

const QString numberColumn = u"人民币编号"_s;
const QString dateColumn = u"汇款日期"_s;
const QString remitterColumn = u"汇款人"_s;
const QString amountColumn = u"现金"_s;
const QString remarkColumn = u"备注"_s;

QString selectRemittances(const QString &where)
{
    return u"SELECT \"ID\", %1, %2, %3, %4, %5 FROM %6 %7 ORDER BY \"ID\""_s.arg(
        SqlDialect::quoted(numberColumn), SqlDialect::quoted(dateColumn),
        SqlDialect::quoted(remitterColumn), SqlDialect::quoted(amountColumn),
        SqlDialect::quoted(remarkColumn), SqlDialect::quoted(tableName(LedgerTable::Remittances)),
        where);
}

bool readRows(Database &database, const QString &sql, const QVariantList &values,
              RemittanceListing *listing)
{
    listing->rows.clear();
    listing->total = 0;
    if (!database.isOpen()) {
        database.setLastError(u"数据库未连接"_s);
        return false;
    }
    QSqlQuery query(database.connection());
    query.setForwardOnly(true);
    if (!run(query, sql, values)) {
        database.setLastError(errorText(query.lastError()));
        return false;
    }
    while (query.next()) {
        Remittance row;
        row.id = query.value(0).toLongLong();
        row.number = query.value(1).toString();
        if (!query.value(2).isNull())
            row.date = SqlDialect::dateFromStored(query.value(2));
        row.remitter = query.value(3).toString();
        row.amount = query.value(4).toString();
        row.remark = query.value(5).toString();
        listing->total += numberFromText(row.amount);
        listing->rows.append(row);
    }
    if (query.lastError().isValid()) {
        database.setLastError(errorText(query.lastError()));
        return false;
    }
    return true;
}

enum class Found { Yes, No, Failed };

// Makes the row with the ID the current row of the record set.
Found findById(RecordSet &records, qint64 id)
{
    if (!records.openTable(LedgerTable::Remittances) ||
        !records.setFilter({Criterion::equals(u"ID"_s, id)})) {
        return Found::Failed;
    }
    if (records.isAfterLast())
        return Found::No;
    // A move that failed in the store leaves no current row: only the row asked for counts.
    return records.currentId() == id ? Found::Yes : Found::Failed;
}

bool writeInput(RecordSet &records, const RemittanceInput &input)
{
    return records.writeDate(dateColumn, QDateTime(input.date, QTime(0, 0)), DatePart::DateOnly) &&
           records.writeField(remitterColumn, input.remitter.trimmed()) &&
           records.writeField(amountColumn, input.amount.trimmed()) &&
           records.writeField(remarkColumn, input.remark.trimmed());
}

ChangeResult writeFailed(const QString &error)
{
    return ChangeResult::failed(u"添加信息失败！！"_s + error);
}

} // namespace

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
    return u"财务    %1%2元     大写：%3"_s.arg(mode == FinanceListMode::Filter ? u"合计："_s
                                                                                : u"总汇入："_s,
                                                twoDecimalText(total), chineseCapitalText(total));
}

bool listAllRemittances(Database &database, RemittanceListing *listing, QString *message)
{
    if (readRows(database, selectRemittances(QString()), {}, listing))
        return true;
    *message = u"查询失败!"_s + database.lastError();
    return false;
}

ChangeResult listRemittances(Database &database, const RemittanceFilter &filter,
                             RemittanceListing *listing)
{
    listing->rows.clear();
    listing->total = 0;
    if (filter.remitter.isEmpty())
        return ChangeResult::refused(u"请选择汇款人！！！"_s);
    // From the first moment of the first day to before the day after the last, so a date stored
    // with a time of day still counts for its day.
    const QString where = u"WHERE %1 = ? AND %2 >= ? AND %2 < ?"_s.arg(
        SqlDialect::quoted(remitterColumn), SqlDialect::quoted(dateColumn));
    const QVariantList values{filter.remitter, storedDateText(QDateTime(filter.from, QTime(0, 0))),
                              storedDateText(QDateTime(filter.to.addDays(1), QTime(0, 0)))};
    if (!readRows(database, selectRemittances(where), values, listing))
        return ChangeResult::failed(u"查询失败!"_s + database.lastError());
    return ChangeResult::done();
}

bool nextRemittanceNumberToShow(Database &database, QString *number)
{
    const std::optional<QString> next =
        peekNextRunningNumber(database, RunningNumber::RemittanceNumber);
    if (next)
        *number = *next;
    return next.has_value();
}

bool readRemittance(Database &database, qint64 id, Remittance *remittance, bool *found)
{
    RemittanceListing listing;
    *found = false;
    if (!readRows(database, selectRemittances(u"WHERE \"ID\" = ?"_s), {id}, &listing))
        return false;
    if (!listing.rows.isEmpty()) {
        *remittance = listing.rows.first();
        *found = true;
    }
    return true;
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
    {
        RecordSet records(&database);
        if (!records.openTable(LedgerTable::Remittances) || !records.addNew() ||
            !records.writeField(numberColumn, number) || !writeInput(records, input) ||
            !records.save()) {
            return writeFailed(records.lastError());
        }
    }
    if (!transaction.commit())
        return writeFailed(database.lastError());
    *storedNumber = number;
    return ChangeResult::done(u"添加记录成功！！"_s);
}

ChangeResult correctRemittance(Database &database, qint64 id, const RemittanceInput &input,
                               bool *gone)
{
    *gone = false;
    const QString refusal = amountRefusal(input.amount);
    if (!refusal.isEmpty())
        return ChangeResult::refused(refusal);
    RecordSet records(&database);
    switch (findById(records, id)) {
    case Found::Yes:
        break;
    case Found::No:
        *gone = true;
        return ChangeResult::failed(u"修改失败！！此条记录已被删除。"_s);
    case Found::Failed:
        return writeFailed(records.lastError());
    }
    if (!writeInput(records, input))
        return writeFailed(records.lastError());
    if (!records.save()) {
        // Deleted on another workstation between the find and the save: nothing was written.
        const QString error = records.lastError();
        records.close();
        bool found = true;
        Remittance still;
        if (readRemittance(database, id, &still, &found) && !found) {
            *gone = true;
            return ChangeResult::failed(u"修改失败！！此条记录已被删除。"_s);
        }
        return writeFailed(error);
    }
    return ChangeResult::done(u"修改记录成功！！"_s);
}

ChangeResult deleteRemittance(Database &database, qint64 id, const std::function<bool()> &confirm)
{
    if (id <= 0)
        return ChangeResult::refused(u"未选择浏览的项目添加，请重新选择！！"_s);
    if (!confirm())
        return ChangeResult::ignored();
    RecordSet records(&database);
    switch (findById(records, id)) {
    case Found::Yes:
        break;
    case Found::No:
        // Deleted on another workstation: nothing is left to delete, and the list is rebuilt.
        return ChangeResult::done(u"此条记录已不存在！！"_s);
    case Found::Failed:
        return ChangeResult::failed(u"删除失败!"_s + records.lastError());
    }
    if (!records.deleteCurrent())
        return ChangeResult::failed(u"删除失败!"_s + records.lastError());
    return ChangeResult::done(u"删除成功！！！"_s);
}

} // namespace cxycg
