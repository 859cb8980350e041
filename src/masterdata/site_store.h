#pragma once

#include "data/ledger_records.h"
#include "masterdata/change_result.h"

#include <QList>
#include <QString>
#include <functional>

namespace cxycg {

class Database;
struct DataComponents;

// Every site in table order. False when the store failed (its words in lastError()).
bool listSites(Database &database, QList<Site> *sites);

// The number the next new site is given, for showing; see peekNextRunningNumber().
bool nextSiteNumberToShow(Database &database, QString *number);

// A new site under the typed name, trimmed, with the next site number. Refused when the name
// is empty or another site has it already.
ChangeResult addSite(DataComponents &data, const QString &typedName);

// Gives the site the typed name, trimmed, and with it every pending and approved line of the
// site, in one transaction: the name is the only link between a site and its lines, so the
// lines and the site change together or not at all. The lines change by one statement per table.
// Renaming to the name of another site merges the two sites' lines under it and leaves two site
// rows with one name; where several rows have the old name, the first in table order changes.
ChangeResult renameSite(DataComponents &data, const QString &oldName, const QString &typedNewName);

// Deletes the site once confirm() agrees. A site that a pending or approved line names is kept,
// and the user is not asked.
ChangeResult deleteSite(DataComponents &data, const Site &site,
                        const std::function<bool()> &confirm);

} // namespace cxycg
