#include "masterdata/site_list.h"

#include "data/record_set.h"
#include "masterdata/site_store.h"

namespace cxycg {

bool readSiteNames(Database &database, DistinctFilter &filter, QStringList *names)
{
    names->clear();
    filter.reset();
    QList<Site> sites;
    if (!listSites(database, &sites))
        return false;
    for (const Site &site : std::as_const(sites)) {
        const QString passed = filter.pass(site.name);
        if (!passed.isEmpty())
            names->append(passed);
    }
    return true;
}

} // namespace cxycg
