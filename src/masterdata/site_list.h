#pragma once

#include <QStringList>

namespace cxycg {

class Database;

// The site names a window offers in its drop-down list of sites: each distinct non-empty name
// of the site table once, in table order of first appearance. False when the store failed (its
// words in lastError()); the list is then empty.
bool readSiteNames(Database &database, QStringList *names);

} // namespace cxycg
