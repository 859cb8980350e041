#pragma once

#include "data/database.h"

namespace cxycg {

// The database connections the main window owns and every window uses: the shared connection,
// on which each routine runs its statements and opens the cursors it needs for as long as it
// needs them, and a second connection for listings that stay open while the first one works.
struct DataComponents {
    Database shared;
    Database second;

    // Closes both connections, as before the database file is replaced.
    void closeAll()
    {
        second.close();
        shared.close();
    }
};

} // namespace cxycg
