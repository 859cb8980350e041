#include "data/schema.h"

#include "data/purchase_line.h"

namespace cxycg {
namespace {

ColumnDefinition autoNumber()
{
    return {QStringLiteral("ID"), FieldType::Long, true};
}

ColumnDefinition text(const char16_t *name)
{
    return {QString::fromUtf16(name), FieldType::Text};
}

ColumnDefinition date(const char16_t *name)
{
    return {QString::fromUtf16(name), FieldType::Date};
}

QList<TableDefinition> buildLedgerTables()
{
    // In the order of LedgerTable.
    return {
        // The purchase line knows its columns; only the issue and payment dates differ between
        // the two tables: texts while a line is pending, dates once it is approved.
        {QStringLiteral("采购出入库"), lineColumnDefinitions(LedgerTable::PendingLines)},
        {QStringLiteral("采购出入库的副本"), lineColumnDefinitions(LedgerTable::ApprovedLines)},
        {QStringLiteral("出库_记录"), {autoNumber(), text(u"CD编号")}},
        {QStringLiteral("仓库添加名称"), {autoNumber(), text(u"仓库名称B"), text(u"RD单号")}},
        {QStringLiteral("打印文本抬头添加"),
         {autoNumber(), text(u"抬头选项"), text(u"收货单位"), text(u"送货单位"), text(u"联系人"),
          text(u"电话"), text(u"购买方名称"), text(u"销售方名称"), text(u"发票代码"),
          text(u"税备注"), text(u"号码"), text(u"抬头选项B")}},
        {QStringLiteral("汇款明细库"),
         {autoNumber(),
          text(u"人民币编号"),
          date(u"汇款日期"),
          text(u"汇款人"),
          text(u"现金"),
          {QStringLiteral("备注"), FieldType::Memo}}},
        {QStringLiteral("汇款姓名录入"), {autoNumber(), text(u"序号"), text(u"姓名")}},
        {QStringLiteral("操作员"),
         {autoNumber(),
          text(u"登录账号"),
          text(u"密码"),
          date(u"登录日期"),
          {QStringLiteral("登录次数"), FieldType::Long}}},
        {QStringLiteral("生活开支明细"),
         {autoNumber(), date(u"生活开支日期"), text(u"开支事项"), text(u"生活开支现金"),
          text(u"生活备注")}},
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
