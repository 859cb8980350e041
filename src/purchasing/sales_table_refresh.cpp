#include "purchasing/sales_table_refresh.h"

#include "data/session.h"
#include "widgets/pumped_delay.h"

namespace cxycg {

void refreshSalesTable(Session &session, const QString &site)
{
    if (!session.salesTable)
        return;
    session.salesTable->selectProject(site);
    pumpedDelay(500);
    // The wait lets the user close the window; the marker says whether it is still there.
    if (!session.salesTable)
        return;
    session.salesTable->rerunLastQuery();
    session.salesTable->focusList();
}

} // namespace cxycg
