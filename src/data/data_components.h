#pragma once

#include "data/background_read.h"
#include "data/database.h"

namespace cxycg {

// The database connections the main window owns and every window uses: the shared connection,
// on which each routine runs its statements and opens the cursors it needs for as long as it
// needs them, a second connection for listings that stay open while the first one works, and
// the worker that runs the long reads of the windows on a connection of its own.
struct DataComponents {
    Database shared;
    Database second;
    BackgroundReads background{shared};

    // Closes every connection, as before the database file is replaced.
    void closeAll()
    {
        background.close();
        second.close();
        shared.close();
    }
};

} // namespace cxycg
