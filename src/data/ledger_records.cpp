/*
 * Builds each record's column table once, on the first call, as a function-local static, and
 * returns a reference that stays valid until the program ends. Each table pairs the stored table
 * name with one column per field. The stores read and write columns by position, so moving, adding
 * or dropping an entry here without the same change to the record's column enum in the header puts
 * every value into the wrong column.
 */
#include "data/ledger_records.h"

namespace cxycg {

using namespace record_columns;
using namespace Qt::StringLiterals;

// Each table's columns in stored order, which is the order of the record's column enum.

const RecordTable<Site> &siteTable()
{
    // C++ builds a function-local static exactly once, even when threads make the first call
    // together; later calls reuse it.
    static const RecordTable<Site> table(
        u"仓库添加名称"_s,
        {key(&Site::id), text(u"仓库名称B"_s, &Site::name), text(u"RD单号"_s, &Site::number)});
    return table;
}

const RecordTable<PrintHeaderRow> &printHeaderTable()
{
    using Row = PrintHeaderRow;
    static const RecordTable<Row> table(
        u"打印文本抬头添加"_s,
        {key(&Row::id), text(u"抬头选项"_s, &Row::statementName),
         text(u"收货单位"_s, &Row::receiver), text(u"送货单位"_s, &Row::deliverer),
         text(u"联系人"_s, &Row::contact), text(u"电话"_s, &Row::phone),
         text(u"购买方名称"_s, &Row::buyer), text(u"销售方名称"_s, &Row::seller),
         text(u"发票代码"_s, &Row::invoiceCode), text(u"税备注"_s, &Row::taxRemark),
         text(u"号码"_s, &Row::invoiceNumber), text(u"抬头选项B"_s, &Row::invoiceName)});
    return table;
}

const RecordTable<Remitter> &remitterTable()
{
    static const RecordTable<Remitter> table(
        u"汇款姓名录入"_s,
        {key(&Remitter::id), text(u"序号"_s, &Remitter::number), text(u"姓名"_s, &Remitter::name)});
    return table;
}

const RecordTable<Remittance> &remittanceTable()
{
    // The remark is declared Memo for long text, while the amount stays plain text, as the record
    // keeps it.
    static const RecordTable<Remittance> table(
        u"汇款明细库"_s,
        {key(&Remittance::id), text(u"人民币编号"_s, &Remittance::number),
         date(u"汇款日期"_s, &Remittance::date), text(u"汇款人"_s, &Remittance::remitter),
         text(u"现金"_s, &Remittance::amount),
         text(u"备注"_s, &Remittance::remark, FieldType::Memo)});
    return table;
}

const RecordTable<Expense> &expenseTable()
{
    static const RecordTable<Expense> table(
        u"生活开支明细"_s,
        {key(&Expense::id), date(u"生活开支日期"_s, &Expense::date),
         text(u"开支事项"_s, &Expense::item), text(u"生活开支现金"_s, &Expense::amount),
         text(u"生活备注"_s, &Expense::remark)});
    return table;
}

const RecordTable<OperatorRecord> &operatorTable()
{
    using Row = OperatorRecord;
    // The login count uses the integer column's default type; the failure table below asks for
    // BigInt explicitly.
    static const RecordTable<Row> table(
        u"操作员"_s,
        {key(&Row::id), text(u"登录账号"_s, &Row::account), text(u"密码"_s, &Row::storedPassword),
         date(u"登录日期"_s, &Row::lastLogin), integer(u"登录次数"_s, &Row::loginCount)});
    return table;
}

const RecordTable<IssueRecord> &issueRecordTable()
{
    static const RecordTable<IssueRecord> table(
        u"出库_记录"_s, {key(&IssueRecord::id), text(u"CD编号"_s, &IssueRecord::issueNumber)});
    return table;
}

const RecordTable<LoginFailure> &loginFailureTable()
{
    using Row = LoginFailure;
    // There is no key() column: the account comes first and identifies the row. BigInt is needed
    // for the time because milliseconds since the epoch, about 1.7e12 today, overflow a 32-bit
    // integer, whose limit is about 2.1e9.
    static const RecordTable<Row> table(
        u"登录失败"_s, {text(u"登录账号"_s, &Row::account),
                        integer(u"失败次数"_s, &Row::failures, FieldType::BigInt),
                        integer(u"最后失败"_s, &Row::lastFailureMs, FieldType::BigInt)});
    return table;
}

} // namespace cxycg
