#pragma once

#include "data/record_table.h"

#include <QDateTime>
#include <QString>

// The ledger's records besides the purchase line (which has data/purchase_line), each with its
// column table: the schema of its table and every statement that reads or writes it are built
// from these, so the stores name no column of their own. Positions are the columns' stored
// order.
namespace cxycg {

// `仓库添加名称`: a site warehouse (a project): its name, which is all that links the purchase
// lines to it, and its running number.
struct Site {
    qint64 id = 0;
    QString name;   // 仓库名称B
    QString number; // RD单号
};
enum class SiteColumn { Id, Name, Number };
const RecordTable<Site> &siteTable();

// `打印文本抬头添加`: a row may carry a statement header (a name and four fields), an invoice
// header (a name and five fields), or both.
struct PrintHeaderRow {
    qint64 id = 0;
    QString statementName; // 抬头选项
    QString receiver;      // 收货单位
    QString deliverer;     // 送货单位
    QString contact;       // 联系人
    QString phone;         // 电话
    QString buyer;         // 购买方名称
    QString seller;        // 销售方名称
    QString invoiceCode;   // 发票代码
    QString taxRemark;     // 税备注
    QString invoiceNumber; // 号码
    QString invoiceName;   // 抬头选项B
};
enum class PrintHeaderColumn {
    Id,
    StatementName,
    Receiver,
    Deliverer,
    Contact,
    Phone,
    Buyer,
    Seller,
    InvoiceCode,
    TaxRemark,
    InvoiceNumber,
    InvoiceName,
};
const RecordTable<PrintHeaderRow> &printHeaderTable();

// `汇款姓名录入`: a person who remits money into the cash funds, and the running number.
struct Remitter {
    qint64 id = 0;
    QString number; // 序号
    QString name;   // 姓名
};
enum class RemitterColumn { Id, Number, Name };
const RecordTable<Remitter> &remitterTable();

// `汇款明细库`: money remitted into the cash funds. The amount is the stored text, read as a
// number only where it is shown or added up.
struct Remittance {
    qint64 id = 0;
    QString number; // 人民币编号
    QDateTime date; // 汇款日期
    QString remitter;
    QString amount; // 现金
    QString remark; // 备注, a long text
};
enum class RemittanceColumn { Id, Number, Date, Remitter, Amount, Remark };
const RecordTable<Remittance> &remittanceTable();

// `生活开支明细`: a living expense. The amount is stored as typed (any text).
struct Expense {
    qint64 id = 0;
    QDateTime date; // the day, at midnight
    QString item;   // 开支事项
    QString amount; // 生活开支现金, as typed
    QString remark; // 生活备注
};
enum class ExpenseColumn { Id, Date, Item, Amount, Remark };
const RecordTable<Expense> &expenseTable();

// `操作员`: an operator account. The password is the stored form (a hash, or an older
// version's plain text).
struct OperatorRecord {
    qint64 id = 0;
    QString account;        // 登录账号
    QString storedPassword; // 密码
    QDateTime lastLogin;    // 登录日期
    qint64 loginCount = 0;  // 登录次数
};
enum class OperatorColumn { Id, Account, Password, LastLogin, LoginCount };
const RecordTable<OperatorRecord> &operatorTable();

// `出库_记录`: one issue number handed out per approval run; the last row holds the last one.
struct IssueRecord {
    qint64 id = 0;
    QString issueNumber; // CD编号
};
enum class IssueRecordColumn { Id, IssueNumber };
const RecordTable<IssueRecord> &issueRecordTable();

// `登录失败`, the program's own bookkeeping beside the ledger: failed logins in a row per
// account, keyed by the account, and when the last one was (milliseconds since the epoch).
struct LoginFailure {
    QString account;
    qint64 failures = 0;
    qint64 lastFailureMs = 0;
};
enum class LoginFailureColumn { Account, Failures, LastFailure };
const RecordTable<LoginFailure> &loginFailureTable();

} // namespace cxycg
