#pragma once

#include <QString>

namespace cxycg {

struct Session;

// After lines were stored for a site, the sales table window, when it is open, shows that site
// and runs its last query again, half a second later so the store has settled; the user interface
// stays alive meanwhile. Nothing happens when the window is not open, or when it closes during
// the wait.
void refreshSalesTable(Session &session, const QString &site);

} // namespace cxycg
