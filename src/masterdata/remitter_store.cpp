#include "masterdata/remitter_store.h"

#include "data/data_components.h"
#include "data/sql_dialect.h"
#include "data/table_access.h"

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

const QString numberColumn = u"序号"_s;
const QString nameColumn = u"姓名"_s;
const QString remittanceRemitterColumn = u"汇款人"_s;

ChangeResult deleteFailed(const QString &error)
{
    return ChangeResult::failed(u"删除失败!"_s + error);
}

} // namespace

bool listRemitters(Database &database, QList<Remitter> *remitters)
{
    remitters->clear();
    QList<QStringList> rows;
    if (!selectTexts(database,
                     QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY \"ID\"")
                         .arg(SqlDialect::quoted(numberColumn), SqlDialect::quoted(nameColumn),
                              SqlDialect::quoted(tableName(LedgerTable::Remitters))),
                     {}, &rows)) {
        return false;
    }
    for (const QStringList &row : std::as_const(rows))
        remitters->append({row.at(0), row.at(1)});
    return true;
}

bool nextRemitterNumberToShow(Database &database, QString *number)
{
    const std::optional<QString> next =
        peekNextRunningNumber(database, RunningNumber::RemitterNumber);
    if (next)
        *number = *next;
    return next.has_value();
}

ChangeResult addRemitter(DataComponents &data, const QString &typedName)
{
    const QString name = typedName.trimmed();
    if (name.isEmpty())
        return ChangeResult::refused(u"请填写姓名！！"_s);
    QString error;
    switch (addUniqueRow(
        data.shared,
        {LedgerTable::Remitters, nameColumn, {{nameColumn, name}}, RunningNumber::RemitterNumber},
        &error)) {
    case UniqueRowOutcome::Stored:
        return ChangeResult::done(u"添录取成功！！"_s);
    case UniqueRowOutcome::Taken:
        return ChangeResult::refused(u"已经存在这个名称，无需重复增加！"_s);
    case UniqueRowOutcome::Failed:
        break;
    }
    return ChangeResult::failed(u"添加信息失败！！"_s + error);
}

ChangeResult deleteRemitter(DataComponents &data, const Remitter &remitter,
                            const std::function<bool()> &confirm)
{
    if (remitter.number.isEmpty())
        return ChangeResult::refused(u"未选择，请重新选择！！"_s);
    const std::optional<bool> used =
        holdsText(data.shared, LedgerTable::Remittances, remittanceRemitterColumn, remitter.name);
    if (!used)
        return deleteFailed(data.shared.lastError());
    if (*used)
        return ChangeResult::refused(u"已录入信息，不能删除！！"_s);
    if (!confirm())
        return ChangeResult::ignored();
    SharedTable remitters(data.shared, LedgerTable::Remitters);
    switch (remitters.findFirst({{numberColumn, remitter.number}})) {
    case SharedTable::Found::Yes:
        break;
    case SharedTable::Found::No:
        // Gone already, on another workstation perhaps: nothing is left to delete, and the
        // grid is refilled all the same.
        return ChangeResult::done();
    case SharedTable::Found::Failed:
        return deleteFailed(remitters.lastError());
    }
    if (!remitters.deleteCurrent())
        return deleteFailed(remitters.lastError());
    return ChangeResult::done(u"删除成功！！！"_s);
}

} // namespace cxycg
