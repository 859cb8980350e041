/*
 * Reads and changes sites and keeps the pending and approved purchase lines in step with them,
 * because a line refers to its site by name. Listing and adding follow the same pattern as for
 * remitters. Renaming runs in one transaction: it updates the site row, rewrites the site column
 * of both line tables, and records a single audit event that counts the lines it changed. Deleting
 * refuses a site that any line names, asks confirm(), and then removes the row that matches both
 * the name and the number.
 */
#include "masterdata/site_store.h"

#include "data/audited_change.h"
#include "data/data_components.h"
#include "data/purchase_line.h"
#include "data/sql_dialect.h"
#include "data/table_access.h"

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

// These are the line tables that renameSite rewrites and deleteSite searches for the site's name.
constexpr LedgerTable lineTables[] = {LedgerTable::PendingLines, LedgerTable::ApprovedLines};

// Both adding and renaming use this refusal for an empty or blank name.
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
    QString error;
    if (siteTable().readAll(database, sites, &error))
        return true;
    database.setLastError(error);
    return false;
}

bool nextSiteNumberToShow(Database &database, QString *number)
{
    const std::optional<QString> next = peekNextRunningNumber(database, RunningNumber::SiteNumber);
    // On failure *number is left untouched and false is returned.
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
    Site site;
    site.name = name;
    switch (addUniqueRecord(data.shared, siteTable(), site, at(SiteColumn::Name),
                            RunningNumber::SiteNumber, actionEvent(AuditAction::SiteAdded, name),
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
    // The new name is checked first, so a blank name is refused even when no site is chosen; an
    // empty old name means nothing was chosen, and that ends with no message.
    if (oldName.isEmpty())
        return ChangeResult::ignored();
    // A name that is unchanged after trimming counts as done without opening a transaction or
    // touching the store.
    if (newName == oldName)
        return ChangeResult::done();
    Database &database = data.shared;
    // Every early return after this point leaves without commit().
    Transaction transaction(database);
    if (!transaction.isActive())
        return renameFailed(database.lastError());
    // The site row first: its table refuses a name longer than a text column holds on every
    // store, before any line has changed.
    QString error;
    Site site;
    // Only the first row in table order with the old name is read and renamed.
    switch (siteTable().readFirst(database, {{at(SiteColumn::Name), oldName}}, &site, &error)) {
    case RecordLookup::Found:
        break;
    case RecordLookup::Missing:
        return renameFailed(u"没有名为“%1”的仓库"_s.arg(oldName));
    case RecordLookup::Failed:
        return renameFailed(error);
    }
    // The unchanged copy is kept for the audit event's before-and-after fields.
    const Site before = site;
    site.name = newName;
    // Only the name column is written back.
    if (siteTable().update(database, site, {at(SiteColumn::Name)}, &error) == RecordLookup::Failed)
        return renameFailed(error);
    const QString lineSite = lineColumnName(LineColumn::Site);
    AuditEvent event = recordChangeEvent(actionEvent(AuditAction::SiteRenamed, newName),
                                         siteTable(), before, site);
    // The count sums the lines renamed in both tables: for example, 3 pending lines and 2 approved
    // lines give 5.
    event.count = 0;
    for (LedgerTable lines : lineTables) {
        // The table and column names are quoted through SqlDialect, and both names are bound as
        // parameters rather than written into the SQL text.
        const QString update =
            QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?")
                .arg(SqlDialect::quoted(tableName(lines)), SqlDialect::quoted(lineSite));
        qint64 renamed = 0;
        if (!database.execute(update, {newName, oldName}, &renamed))
            return renameFailed(database.lastError());
        event.count += renamed;
    }
    // The lines' own column of the site name changed with the site's row.
    event.fields.append({lineSite, oldName, newName});
    // The audit event is written inside the same transaction, before commit().
    if (!recordAuditEvent(database, event, &error))
        return renameFailed(error);
    if (!transaction.commit())
        return renameFailed(database.lastError());
    return ChangeResult::done();
}

ChangeResult deleteSite(DataComponents &data, const Site &site,
                        const std::function<bool()> &confirm)
{
    // Every line table is searched before the user is asked; the first table that uses the name
    // refuses the delete.
    for (LedgerTable lines : lineTables) {
        const std::optional<bool> used =
            holdsText(data.shared, lines, lineColumnName(LineColumn::Site), site.name);
        if (!used)
            return deleteFailed(data.shared.lastError());
        if (*used)
            return ChangeResult::refused(u"仓库名称已被使用，不能删除该项目！"_s);
    }
    if (!confirm())
        return ChangeResult::ignored();
    // An empty name or number names no row: a site the user never chose must not pick some
    // other row that happens to have none.
    QString error = u"没有名为“%1”、编号为“%2”的仓库"_s.arg(site.name, site.number);
    if (site.name.isEmpty() || site.number.isEmpty())
        return deleteFailed(error);
    Site removed;
    switch (
        removeAudited(data.shared, siteTable(),
                      {{at(SiteColumn::Name), site.name}, {at(SiteColumn::Number), site.number}},
                      actionEvent(AuditAction::SiteDeleted, site.name), &removed, &error)) {
    case RecordLookup::Found:
        return ChangeResult::done();
    // Unlike a remitter, a site that is no longer there counts as a failed delete.
    case RecordLookup::Missing:
    case RecordLookup::Failed:
        break;
    }
    return deleteFailed(error);
}

} // namespace cxycg
