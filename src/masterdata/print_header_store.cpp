#include "masterdata/print_header_store.h"

#include "data/data_components.h"
#include "data/sql_dialect.h"
#include "data/table_access.h"

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

const QString fillInContent = u"请仔细填写内容"_s;

ChangeResult writeFailed(const QString &error)
{
    return ChangeResult::failed(u"写入数据失败，原因为："_s + error);
}

// The name and the fields as the field writer takes them.
QList<ColumnText> headerTexts(HeaderKind kind, const PrintHeader &header)
{
    QList<ColumnText> texts{{headerNameColumn(kind), header.name}};
    const QStringList columns = headerFieldColumns(kind);
    for (int i = 0; i < columns.size(); ++i)
        texts << ColumnText(columns.at(i), header.fields.value(i));
    return texts;
}

} // namespace

QString headerNameColumn(HeaderKind kind)
{
    return kind == HeaderKind::Statement ? u"抬头选项"_s : u"抬头选项B"_s;
}

QStringList headerFieldColumns(HeaderKind kind)
{
    if (kind == HeaderKind::Statement)
        return {u"收货单位"_s, u"送货单位"_s, u"联系人"_s, u"电话"_s};
    return {u"购买方名称"_s, u"销售方名称"_s, u"发票代码"_s, u"税备注"_s, u"号码"_s};
}

bool listPrintHeaders(Database &database, HeaderKind kind, QList<PrintHeader> *headers)
{
    headers->clear();
    const QString name = SqlDialect::quoted(headerNameColumn(kind));
    QStringList columns{name};
    for (const QString &column : headerFieldColumns(kind))
        columns << SqlDialect::quoted(column);
    QList<QStringList> rows;
    if (!selectTexts(database,
                     QStringLiteral("SELECT %1 FROM %2 WHERE %3 <> '' ORDER BY \"ID\"")
                         .arg(columns.join(u", "),
                              SqlDialect::quoted(tableName(LedgerTable::PrintHeaders)), name),
                     {}, &rows)) {
        return false;
    }
    for (QStringList &row : rows) {
        const QString headerName = row.takeFirst();
        headers->append({headerName, row});
    }
    return true;
}

ChangeResult addPrintHeader(DataComponents &data, HeaderKind kind, const PrintHeader &header)
{
    if (header.name.isEmpty())
        return ChangeResult::refused(fillInContent);
    QString error;
    switch (addUniqueRow(data.shared,
                         {LedgerTable::PrintHeaders, headerNameColumn(kind),
                          headerTexts(kind, header), std::nullopt},
                         &error)) {
    case UniqueRowOutcome::Stored:
        return ChangeResult::done();
    case UniqueRowOutcome::Taken:
        return ChangeResult::refused(u"已存在名称无需重复添加！！"_s);
    case UniqueRowOutcome::Failed:
        break;
    }
    return writeFailed(error);
}

ChangeResult changePrintHeader(DataComponents &data, HeaderKind kind, const QString &selectedName,
                               const PrintHeader &header)
{
    if (header.name.isEmpty())
        return ChangeResult::refused(fillInContent);
    SharedTable headers(data.shared, LedgerTable::PrintHeaders);
    switch (headers.findFirst({{headerNameColumn(kind), selectedName}})) {
    case SharedTable::Found::Yes:
        break;
    case SharedTable::Found::No:
        return ChangeResult::refused(u"修改错误！！"_s);
    case SharedTable::Found::Failed:
        return writeFailed(headers.lastError());
    }
    if (!headers.writeTexts(headerTexts(kind, header)) || !headers.save())
        return writeFailed(headers.lastError());
    return ChangeResult::done();
}

ChangeResult deletePrintHeader(DataComponents &data, HeaderKind kind, const QString &selectedName,
                               const std::function<bool()> &confirm)
{
    if (!confirm())
        return ChangeResult::ignored();
    SharedTable headers(data.shared, LedgerTable::PrintHeaders);
    QString error;
    switch (headers.findFirst({{headerNameColumn(kind), selectedName}})) {
    case SharedTable::Found::Yes:
        if (headers.deleteCurrent())
            return ChangeResult::done();
        error = headers.lastError();
        break;
    case SharedTable::Found::No:
        error = u"没有名为“%1”的抬头"_s.arg(selectedName);
        break;
    case SharedTable::Found::Failed:
        error = headers.lastError();
        break;
    }
    return ChangeResult::failed(u"删除失败!"_s + error);
}

} // namespace cxycg
