/*
 * Reads the distinct site names of the site table for the drop-down lists of sites.
 */
#include "masterdata/site_list.h"

#include "data/ledger_records.h"
#include "data/table_access.h"

namespace cxycg {

bool readSiteNames(Database &database, QStringList *names)
{
    return distinctValues(database, LedgerTable::Sites, siteTable().columnName(SiteColumn::Name),
                          {}, names);
}

} // namespace cxycg
