#pragma once

#include "data/record_table.h"
#include "data/schema.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// The purchase line: the ledger's one record that every window reads and writes. Pending lines
// live in `采购出入库`, approved ones in `采购出入库的副本`; both tables have the columns below,
// in this order. This file is the one place that names them, says how each is stored and read
// back, and spells out the stored texts of the line's states and the moves between them. Every
// INSERT, UPDATE and SELECT of the two tables is built from it.
namespace cxycg {

// Whether the line is still waiting for the manager (pending) or approved into stock.
enum class ApprovalState { Pending, Approved };
// Set at approval, changed by the signing in the approval preview; none while pending.
enum class AssetClass { None, FixedAsset, Consumable };
// Whether the site has paid for the line; none while pending, unpaid from approval on.
enum class PaymentState { None, Unpaid, Paid };

// The stored texts of the states: "未审批"/"已审批", "固定资产"/"耗材资产", "未收款"/"已收款";
// None is stored as an empty text (NULL).
QString stateText(ApprovalState state);
QString stateText(AssetClass state);
QString stateText(PaymentState state);
// A stored text read back; any text that is not one of the vocabulary's reads as pending, or as
// None.
ApprovalState approvalStateFromText(const QString &text);
AssetClass assetClassFromText(const QString &text);
PaymentState paymentStateFromText(const QString &text);

struct LineState {
    ApprovalState approval = ApprovalState::Pending;
    AssetClass asset = AssetClass::None;
    PaymentState payment = PaymentState::None;

    bool operator==(const LineState &other) const
    {
        return approval == other.approval && asset == other.asset && payment == other.payment;
    }
};

// What the approval and the signing windows do to a line.
enum class LineCommand {
    ApproveAsFixedAsset, // approval with the fixed-asset box ticked
    ApproveAsConsumable, // approval with the consumable box ticked
    Reverse,             // back to pending; the asset class and payment state are cleared
    SignFixedAsset,
    SignConsumable,
    SignPaid,
    SignUnpaid,
};

// The state a command leaves the line in, or no value when the command does not apply to a line
// in that state: only a pending line is approved, and only an approved line is reversed or
// signed. Signing a line with what it already holds is allowed and changes nothing.
std::optional<LineState> stateAfter(const LineState &state, LineCommand command);

// The columns in stored order.
enum class LineColumn {
    Id,
    Site,           // 仓库名称
    StockInDate,    // 入库日期
    IssueDate,      // 出库日期: a date text while pending, a date once approved
    DeliveryNumber, // CD单号
    IssueNumber,    // CD编号, given at approval
    GoodsName,      // 商品名称
    Specification,  // 商品规格
    Unit,           // 商品单位
    Quantity,       // 商品数量
    PurchasePrice,  // 采购单价
    SalePrice,      // 销售单价
    PurchaseAmount, // 采购金额
    SaleAmount,     // 销售金额
    Remark,         // 备注
    Approval,       // 审批签名
    IssueSlip,      // CD出库单号
    PaymentRemark,  // 出款编号
    PaymentDate,    // 收款日期: a date text while pending, a date once approved
    ChangeDate,     // 变更日期
    Asset,          // 变更资产
    Payment,        // 回款情况
};
inline constexpr int lineColumnCount = static_cast<int>(LineColumn::Payment) + 1;
using LineColumns = QList<LineColumn>;

// A purchase line as the program works with it. Quantities, prices and amounts are texts, as
// the ledger stores them; an empty text is stored as NULL.
struct PurchaseLine {
    qint64 id = 0;
    QString site;
    QDateTime stockInDate;
    QDateTime issueDate;
    QString deliveryNumber;
    QString issueNumber;
    QString goodsName;
    QString specification;
    QString unit;
    QString quantity;
    QString purchasePrice;
    QString salePrice;
    QString purchaseAmount;
    QString saleAmount;
    QString remark;
    LineState state;
    QString issueSlip;
    QString paymentRemark;
    QDateTime paymentDate;
    QDateTime changeDate;
};

// The table of the lines in a state, and the state of a table's lines.
LedgerTable lineTable(ApprovalState state);
ApprovalState lineTableState(LedgerTable table);

// The stored column name, and the names of several.
QString lineColumnName(LineColumn column);
QStringList lineColumnNames(const LineColumns &columns);
// The quoted names of the columns joined by ", ", as a statement lists them.
QString lineColumnList(const LineColumns &columns);
// Every column but the ID, in stored order.
const LineColumns &storedLineColumns();
// The columns a line entered by hand is written with, new or corrected, and a line a split
// writes back: all but the ID and the columns approval and payment fill in.
const LineColumns &enteredLineColumns();

// The column table of the lines in a table: the statements, the schema and the checks before a
// write are built from it. A column's position is its LineColumn.
const RecordTable<PurchaseLine> &lineRecordTable(LedgerTable table);

// The column definitions of a line table, for the schema.
const QList<ColumnDefinition> &lineColumnDefinitions(LedgerTable table);

// The value a column of the line is bound with in the table, in the form the table keeps it.
QVariant boundLineValue(const PurchaseLine &line, LineColumn column, LedgerTable table);
// The values of the columns, in order; false, with *error saying why, when a text is longer than
// a Text column holds (the store would keep it whole, so the check comes first).
bool boundLineValues(const PurchaseLine &line, LedgerTable table, const LineColumns &columns,
                     QVariantList *values, QString *error);
// Sets the column of the line from the value the table gave back.
void readLineValue(PurchaseLine *line, LineColumn column, LedgerTable table,
                   const QVariant &stored);
// The text a cell of the column shows: texts as stored, dates in the ledger's date text, the ID
// as a number, states as their stored texts.
QString lineCellText(const PurchaseLine &line, LineColumn column);
// Whether a cell of the column shows the stored text itself (every text column does; the ID,
// the dates and the states show a text made of what is stored).
bool lineCellShowsStoredText(LineColumn column);
// The text a cell of the column shows for the value the table gave back.
QString lineCellTextOfStored(LineColumn column, LedgerTable table, const QVariant &stored);

// Statements over the line tables: "SELECT columns FROM table" (a condition and an order are the
// caller's to append), "INSERT INTO table (columns) VALUES (?, …)" and
// "UPDATE table SET column = ?, … WHERE "ID" = ?".
QString selectLinesStatement(LedgerTable table, const LineColumns &columns);
QString insertLineStatement(LedgerTable table, const LineColumns &columns);
QString updateLineStatement(LedgerTable table, const LineColumns &columns);

// The columns of the query's current row, selected in the given order, as a line.
PurchaseLine lineFromQuery(const QSqlQuery &query, LedgerTable table, const LineColumns &columns);

// Reads the lines of a list from their stored values as readLineValue() does and gives their
// cells' texts as lineCellText() does, making each date and each date's text once: the lines of a
// list share a few hundred dates, and making a date from its text, and the text a cell shows from
// the date, cost more than the rest of a line. Meant for one page of a list, whose dates it keeps.
class LineListReader {
public:
    LineListReader(LedgerTable table, LineColumns columns);

    // Sets the column at that position of the list from the value the table gave back.
    void read(PurchaseLine *line, int position, const QVariant &stored);
    QString cellText(const PurchaseLine &line, LineColumn column);

private:
    LedgerTable m_table;
    LineColumns m_columns;
    QList<QHash<QString, QDateTime>> m_dates; // per position: stored text → date
    QHash<QDateTime, QString> m_dateTexts;
};

class Database;

// Stores a new line with the columns and answers the ID the store gave it. False when the store
// failed or a text is too long; *error says why and nothing is stored.
bool insertLine(Database &database, LedgerTable table, const PurchaseLine &line,
                const LineColumns &columns, qint64 *id, QString *error);

// Takes the write locks of both line tables inside a transaction that moves lines between them,
// the pending table's first. A move writes both tables; taking both locks at its start, always in
// this order (the order in which every other transaction that writes both tables writes them),
// means no two such transactions ever hold one lock each and wait for the other's. Other
// workstations' reads go on; their writes to the line tables wait for the move. Nothing to do
// where the transaction's write lock covers the whole store.
bool lockLineTablesForMove(Database &database);

using LineLookup = RecordLookup;
// Reads the columns of the line with the ID into *line, which keeps that ID. Failed when the
// store failed (*error says why).
LineLookup readLineById(Database &database, LedgerTable table, qint64 id,
                        const LineColumns &columns, PurchaseLine *line, QString *error);

// Overwrites the columns of lines by their IDs with one statement prepared once, for runs that
// write many lines.
class LineUpdate {
public:
    LineUpdate(Database &database, LedgerTable table, const LineColumns &columns);
    ~LineUpdate();
    LineUpdate(const LineUpdate &) = delete;
    LineUpdate &operator=(const LineUpdate &) = delete;

    // Writes the line's columns into the row with the line's ID; *found says whether there was
    // one. False when the store failed or a text is too long (*error says why).
    bool write(const PurchaseLine &line, bool *found, QString *error);

private:
    Database &m_database;
    LedgerTable m_table;
    LineColumns m_columns;
    std::optional<QSqlQuery> m_query;
};

} // namespace cxycg
