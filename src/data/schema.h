#pragma once

#include <QList>
#include <QString>

// The ledger's tables and columns. Names are the stored Chinese names; columns are in stored
// order, because some rules address them by position.
namespace cxycg {

// The field type codes every reader and writer converts by. The values are the codes the ledger
// has always used for its column kinds, so they double as the "field type" a record set reports.
enum class FieldType {
    SmallInt = 2,
    Long = 3,
    Single = 4,
    Double = 5,
    Date = 7,
    YesNo = 11,
    Text = 202,
    Memo = 203,
    // 64 bits, for the program's own bookkeeping (times in milliseconds); no ledger column.
    BigInt = 20,
};

// Longest text a Text column holds.
inline constexpr int maximumTextLength = 255;

struct ColumnDefinition {
    QString name;
    FieldType type;
    bool autoNumber = false;
};

struct TableDefinition {
    QString name;
    QList<ColumnDefinition> columns;

    int columnIndex(const QString &columnName) const;
};

// The nine tables, one enumerator each; ledgerTable() gives its definition.
enum class LedgerTable {
    PendingLines,   // 采购出入库
    ApprovedLines,  // 采购出入库的副本
    IssueNumbers,   // 出库_记录
    Sites,          // 仓库添加名称
    PrintHeaders,   // 打印文本抬头添加
    Remittances,    // 汇款明细库
    Remitters,      // 汇款姓名录入
    Operators,      // 操作员
    LivingExpenses, // 生活开支明细
};

const TableDefinition &ledgerTable(LedgerTable table);
QString tableName(LedgerTable table);
const QList<TableDefinition> &ledgerTables();

// The definition of a ledger table by its stored name, or nullptr.
const TableDefinition *findLedgerTable(const QString &name);

} // namespace cxycg
