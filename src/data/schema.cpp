#include "data/schema.h"

#include "data/ledger_records.h"
#include "data/purchase_line.h"

namespace cxycg {
namespace {

QList<TableDefinition> buildLedgerTables()
{
    // In the order of LedgerTable. Each record's column table knows its columns; only the issue
    // and payment dates differ between the two line tables: texts while a line is pending,
    // dates once it is approved.
    return {
        lineRecordTable(LedgerTable::PendingLines).definition(),
        lineRecordTable(LedgerTable::ApprovedLines).definition(),
        issueRecordTable().definition(),
        siteTable().definition(),
        printHeaderTable().definition(),
        remittanceTable().definition(),
        remitterTable().definition(),
        operatorTable().definition(),
        expenseTable().definition(),
    };
}

} // namespace

int TableDefinition::columnIndex(const QString &columnName) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).name == columnName)
            return i;
    }
    return -1;
}

const QList<TableDefinition> &ledgerTables()
{
    static const QList<TableDefinition> tables = buildLedgerTables();
    return tables;
}

const TableDefinition &ledgerTable(LedgerTable table)
{
    return ledgerTables().at(static_cast<int>(table));
}

QString tableName(LedgerTable table)
{
    return ledgerTable(table).name;
}

const TableDefinition *findLedgerTable(const QString &name)
{
    for (const TableDefinition &table : ledgerTables()) {
        if (table.name == name)
            return &table;
    }
    return nullptr;
}

} // namespace cxycg
