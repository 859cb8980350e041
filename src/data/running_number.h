#pragma once

#include "data/schema.h"

#include <QString>
#include <optional>

namespace cxycg {

class Database;

// The number after `last`: its first prefixLength characters, then its last `digits` characters
// read as a number plus one, zero-padded and cut to `digits` characters (so the counter wraps).
// An empty `last` gives `first`.
QString nextRunningNumber(const QString &last, int prefixLength, int digits, const QString &first);

// The four running numbers of the ledger, each kept in one column of one table.
enum class RunningNumber {
    IssueNumber,      // 出库_记录.CD编号, CD000001
    SiteNumber,       // 仓库添加名称.RD单号, RD000001
    RemittanceNumber, // 汇款明细库.人民币编号, RMB00001
    RemitterNumber,   // 汇款姓名录入.序号, D001
};

struct RunningNumberRule {
    LedgerTable table;
    QString column;
    int prefixLength;
    int digits;
    QString first;
};

const RunningNumberRule &runningNumberRule(RunningNumber number);

// The number a new row of the running number's table gets if nobody takes one first, for the
// windows that show it before a row is stored; the number itself is taken when the row is stored.
// No value when the store failed (its error is in the database's lastError()).
std::optional<QString> peekNextRunningNumber(Database &database, RunningNumber number);

// The next number of its table, from the table's last row in table order. Call it inside the
// Transaction in which the caller stores the row that takes the number: the table is locked for
// that transaction, so no two workstations are handed the same number. An empty text when the
// store fails (its error is in the database's lastError()).
QString takeNextRunningNumber(Database &database, RunningNumber number);

} // namespace cxycg
