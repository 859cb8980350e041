#include "masterdata/site_list.h"

#include "data/table_access.h"

namespace cxycg {

bool readSiteNames(Database &database, QStringList *names)
{
    return distinctValues(database, LedgerTable::Sites, QStringLiteral("仓库名称B"), {}, names);
}

} // namespace cxycg
