#include "data/schema_versions.h"

#include "data/audit_trail.h"
#include "data/database.h"
#include "data/purchase_line.h"

namespace cxycg {
namespace {

const LedgerTable lineTables[] = {LedgerTable::PendingLines, LedgerTable::ApprovedLines};

// The table that records the version, one row.
const TableDefinition &versionTable()
{
    static const TableDefinition table{QStringLiteral("架构版本"),
                                       {{QStringLiteral("版本"), FieldType::Long}}};
    return table;
}

// An index of a line table named after the table and what it serves, such as
// "采购出入库的副本_商品单位"; created only where missing (see SchemaStep).
QString lineIndexStatement(LedgerTable table, const QString &suffix, const LineColumns &columns,
                           const QString &condition = {})
{
    const QString name = tableName(table);
    QString statement = QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                            .arg(SqlDialect::quoted(name + suffix), SqlDialect::quoted(name),
                                 lineColumnList(columns));
    if (!condition.isEmpty())
        statement += QStringLiteral(" WHERE ") + condition;
    return statement;
}

// Each line table's index, by the suffix and columns given.
QStringList onBothLineTables(const QString &suffix, const LineColumns &columns)
{
    QStringList statements;
    for (LedgerTable table : lineTables)
        statements << lineIndexStatement(table, suffix, columns);
    return statements;
}

// Version 2: one site's lines in table order, for a walk a page at a time.
QStringList siteInTableOrder()
{
    return onBothLineTables(QStringLiteral("_仓库_编号"), {LineColumn::Site, LineColumn::Id});
}

// Version 3: the goods names the entry window searches; it walks the distinct names through the
// index and reads only the lines of those that match.
QStringList goodsNames()
{
    return onBothLineTables(QStringLiteral("_商品名称"), {LineColumn::GoodsName});
}

// Version 4: an approval moves the lines just approved out of the pending table, a reversal the
// lines just reversed out of the approved one: a few rows among hundreds of thousands in the
// other state. These partial indexes hold only such rows, so the move finds them without reading
// the table, and cost nothing for the lines that stay. The state is a literal, not a bound
// value, because a partial index needs one; it is the line's own stored text.
QStringList movingLines()
{
    const struct {
        LedgerTable table;
        ApprovalState moving;
    } moves[] = {{LedgerTable::PendingLines, ApprovalState::Approved},
                 {LedgerTable::ApprovedLines, ApprovalState::Pending}};
    QStringList statements;
    for (const auto &move : moves) {
        const QString state = stateText(move.moving);
        statements << lineIndexStatement(
            move.table, u'_' + state, {LineColumn::Id},
            QStringLiteral("%1 = '%2'")
                .arg(SqlDialect::quoted(lineColumnName(LineColumn::Approval)), state));
    }
    return statements;
}

// Version 5: the program's own bookkeeping beside the ledger, failed logins per account, which
// outlast a restart.
QStringList failedLogins()
{
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS \"登录失败\" ("
                           "\"登录账号\" TEXT PRIMARY KEY, \"失败次数\" BIGINT NOT NULL, "
                           "\"最后失败\" BIGINT NOT NULL)")};
}

// Version 6: the unit list of the entry window groups the approved lines' units: by this index
// it reads the index alone (0.1 s on a million lines) instead of every line (0.8 s). Only the
// approved table has it: the pending table takes the bulk of new lines, imports among them. For
// a short while both tables had it; a store from then loses the pending table's.
QStringList units()
{
    const QString pendingUnits = tableName(LedgerTable::PendingLines) + QStringLiteral("_商品单位");
    return {lineIndexStatement(LedgerTable::ApprovedLines, QStringLiteral("_商品单位"),
                               {LineColumn::Unit, LineColumn::Id}),
            QStringLiteral("DROP INDEX IF EXISTS %1").arg(SqlDialect::quoted(pendingUnits))};
}

// Version 7: the cash-flow window adds up every line's purchase (and, approved, sales) amount per
// site and the amounts of lines bought on credit (by their remark). Covered by these indexes,
// each sum reads an index a sixth of the table's size in the site order it groups by: 0.15 s
// instead of 0.8–1.0 s on a million lines, for about 17% more file.
QStringList coveredSums()
{
    const QString suffix = QStringLiteral("_金额合计");
    return {lineIndexStatement(LedgerTable::PendingLines, suffix,
                               {LineColumn::Site, LineColumn::Approval, LineColumn::PurchaseAmount,
                                LineColumn::Remark}),
            lineIndexStatement(LedgerTable::ApprovedLines, suffix,
                               {LineColumn::Site, LineColumn::Approval, LineColumn::PurchaseAmount,
                                LineColumn::SaleAmount, LineColumn::Remark})};
}

// Version 10: a site's lists of delivery numbers, goods names and 出款编号, and the payment
// collection's batches. Each list groups one column of a site's lines in order of their first
// line; the index holds a site's lines in the order of that column, with the line's ID last (a
// PostgreSQL index holds no row ID of its own), so the list reads one index range in order (a
// few ms for the biggest site) instead of every line of the site and a sort (0.2 s of processor
// time, more than a second from the disk). The approved table's indexes carry the approval state
// too, which the approval preview's lists ask for. The 出款编号 index also carries what the
// collection adds up per (site, 出款编号): its grouping then reads that index alone, in order
// (0.6 s instead of 1.6–2.8 s on a million lines). The pending table gets no 出款编号 index: the
// lists of that column are the approved lines'. On a million lines the five take 156 MB, 40%
// more file; a line entered costs no time one can measure, 1,000 lines approved some 15% more,
// ten thousand lines inserted at once about twice the time, and signing the payment or asset
// class of 100,000 listed lines about a second more, as the 出款编号 index holds both.
QStringList siteLists()
{
    const QString bySite = QStringLiteral("_仓库_");
    QStringList statements;
    for (LineColumn listed : {LineColumn::DeliveryNumber, LineColumn::GoodsName}) {
        const QString suffix = bySite + lineColumnName(listed);
        statements << lineIndexStatement(LedgerTable::PendingLines, suffix,
                                         {LineColumn::Site, listed, LineColumn::Id})
                   << lineIndexStatement(
                          LedgerTable::ApprovedLines, suffix,
                          {LineColumn::Site, listed, LineColumn::Approval, LineColumn::Id});
    }
    statements << lineIndexStatement(
        LedgerTable::ApprovedLines, bySite + lineColumnName(LineColumn::PaymentRemark),
        {LineColumn::Site, LineColumn::PaymentRemark, LineColumn::Approval,
         LineColumn::PurchaseAmount, LineColumn::SaleAmount, LineColumn::Asset, LineColumn::Payment,
         LineColumn::Id});
    return statements;
}

} // namespace

int latestSchemaVersion()
{
    return 11;
}

QStringList firstSchemaVersionStatements(const SqlDialect &dialect)
{
    QStringList statements;
    for (const TableDefinition &table : ledgerTables())
        statements << dialect.createTableStatement(table);
    statements << onBothLineTables(QStringLiteral("_仓库_日期"),
                                   {LineColumn::Site, LineColumn::StockInDate});
    return statements;
}

QList<SchemaStep> schemaStepsAfter(int version, const SqlDialect &dialect)
{
    // Versions 4, 8 and 9 changed num(): kept out of parallel plans, inlined for plain decimals,
    // an amount past the range of a double read as 0.
    const QList<SchemaStep> history = {
        {2, siteInTableOrder(), false},
        {3, goodsNames(), false},
        {4, movingLines(), true},
        {5, failedLogins(), false},
        {6, units(), false},
        {7, coveredSums(), false},
        {8, {}, true},
        {9, {}, true},
        {10, siteLists(), false},
        // The trail of changes, its index of times, and what keeps its rows as written.
        {11, auditTrailStatements(dialect), false},
    };
    QList<SchemaStep> steps;
    for (const SchemaStep &step : history) {
        if (step.version > version)
            steps << step;
    }
    return steps;
}

bool recordSchemaVersion(Database &database, int version)
{
    const QString table = SqlDialect::quoted(versionTable().name);
    const QString column = SqlDialect::quoted(versionTable().columns.first().name);
    if (!database.tableNames().contains(versionTable().name)) {
        return database.execute(database.dialect().createTableStatement(versionTable())) &&
               database.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(table, column),
                                {version});
    }
    return database.execute(QStringLiteral("UPDATE %1 SET %2 = ?").arg(table, column), {version});
}

bool readSchemaVersion(Database &database, int *version)
{
    if (!database.tableNames().contains(versionTable().name)) {
        *version = 1;
        return true;
    }
    const QVariant stored =
        database.scalar(QStringLiteral("SELECT %1 FROM %2")
                            .arg(SqlDialect::quoted(versionTable().columns.first().name),
                                 SqlDialect::quoted(versionTable().name)));
    if (!stored.isValid())
        return false;
    *version = stored.toInt();
    return true;
}

} // namespace cxycg
