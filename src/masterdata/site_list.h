#pragma once

#include <QStringList>

namespace cxycg {

class Database;
class DistinctFilter;

// The site names a window offers in its drop-down list of sites: each distinct non-empty name
// of the site table once, in table order of first appearance. The filter is reset first, so the
// caller passes the distinct-value filter it builds the list with. False when the store failed
// (its words in lastError()); the list is then empty.
bool readSiteNames(Database &database, DistinctFilter &filter, QStringList *names);

} // namespace cxycg
