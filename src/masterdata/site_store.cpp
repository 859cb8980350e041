#include "masterdata/site_store.h"

#include "data/data_components.h"
#include "data/sql_dialect.h"
#include "data/table_access.h"

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

const QString siteNameColumn = u"仓库名称B"_s;
const QString siteNumberColumn = u"RD单号"_s;
const QString lineSiteColumn = u"仓库名称"_s;

constexpr LedgerTable lineTables[] = {LedgerTable::PendingLines, LedgerTable::ApprovedLines};

const QString enterName = u"请输入仓库名称"_s;

ChangeResult renameFailed(const QString &error)
{
    return ChangeResult::failed(u"修改数据失败，原因为："_s + error);
}

ChangeResult deleteFailed(const QString &error)
{
    return ChangeResult::failed(u"删除失败!"_s + error);
}

} // namespace

bool listSites(Database &database, QList<Site> *sites)
{
    sites->clear();
    QList<QStringList> rows;
    if (!selectTexts(database,
                     QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY \"ID\"")
                         .arg(SqlDialect::quoted(siteNameColumn),
                              SqlDialect::quoted(siteNumberColumn),
                              SqlDialect::quoted(tableName(LedgerTable::Sites))),
                     {}, &rows)) {
        return false;
    }
    for (const QStringList &row : std::as_const(rows))
        sites->append({row.at(0), row.at(1)});
    return true;
}

bool nextSiteNumberToShow(Database &database, QString *number)
{
    const std::optional<QString> next = peekNextRunningNumber(database, RunningNumber::SiteNumber);
    if (next)
        *number = *next;
    return next.has_value();
}

ChangeResult addSite(DataComponents &data, const QString &typedName)
{
    const QString name = typedName.trimmed();
    if (name.isEmpty())
        return ChangeResult::refused(enterName);
    QString error;
    switch (addUniqueRow(
        data.shared,
        {LedgerTable::Sites, siteNameColumn, {{siteNameColumn, name}}, RunningNumber::SiteNumber},
        &error)) {
    case UniqueRowOutcome::Stored:
        return ChangeResult::done(u"录取项目名称成功！"_s);
    case UniqueRowOutcome::Taken:
        return ChangeResult::refused(u"已经存在这个名称，无需重复增加！"_s);
    case UniqueRowOutcome::Failed:
        break;
    }
    return ChangeResult::failed(u"写入数据失败，原因为："_s + error);
}

ChangeResult renameSite(DataComponents &data, const QString &oldName, const QString &typedNewName)
{
    const QString newName = typedNewName.trimmed();
    if (newName.isEmpty())
        return ChangeResult::refused(enterName);
    if (oldName.isEmpty())
        return ChangeResult::ignored();
    if (newName == oldName)
        return ChangeResult::done();
    Database &database = data.shared;
    Transaction transaction(database);
    if (!transaction.isActive())
        return renameFailed(database.lastError());
    for (LedgerTable lines : lineTables) {
        const QString update =
            QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?")
                .arg(SqlDialect::quoted(tableName(lines)), SqlDialect::quoted(lineSiteColumn));
        if (!database.execute(update, {newName, oldName}))
            return renameFailed(database.lastError());
    }
    {
        // The site row goes through the field writer, which refuses a name longer than a text
        // column holds on every store.
        SharedTable sites(data.shared, LedgerTable::Sites);
        switch (sites.findFirst({{siteNameColumn, oldName}})) {
        case SharedTable::Found::Yes:
            break;
        case SharedTable::Found::No:
            return renameFailed(u"没有名为“%1”的仓库"_s.arg(oldName));
        case SharedTable::Found::Failed:
            return renameFailed(sites.lastError());
        }
        if (!sites.writeTexts({{siteNameColumn, newName}}) || !sites.save())
            return renameFailed(sites.lastError());
    }
    if (!transaction.commit())
        return renameFailed(database.lastError());
    return ChangeResult::done();
}

ChangeResult deleteSite(DataComponents &data, const Site &site,
                        const std::function<bool()> &confirm)
{
    for (LedgerTable lines : lineTables) {
        const std::optional<bool> used = holdsText(data.shared, lines, lineSiteColumn, site.name);
        if (!used)
            return deleteFailed(data.shared.lastError());
        if (*used)
            return ChangeResult::refused(u"仓库名称已被使用，不能删除该项目！"_s);
    }
    if (!confirm())
        return ChangeResult::ignored();
    SharedTable sites(data.shared, LedgerTable::Sites);
    switch (sites.findFirst({{siteNameColumn, site.name}, {siteNumberColumn, site.number}})) {
    case SharedTable::Found::Yes:
        break;
    case SharedTable::Found::No:
        return deleteFailed(u"没有名为“%1”、编号为“%2”的仓库"_s.arg(site.name, site.number));
    case SharedTable::Found::Failed:
        return deleteFailed(sites.lastError());
    }
    if (!sites.deleteCurrent())
        return deleteFailed(sites.lastError());
    return ChangeResult::done();
}

} // namespace cxycg
