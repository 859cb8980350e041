#pragma once

#include "data/database.h"
#include "data/record_set.h"

namespace cxycg {

// The database components the main window owns and every window uses: the shared connection
// with its one shared record set, which a routine opens, uses and closes again before it
// returns; and a second connection with two record sets for listings that stay open while the
// shared record set is used.
struct DataComponents {
    Database shared;
    RecordSet records{&shared};
    Database second;
    RecordSet secondRecords{&second};
    RecordSet thirdRecords{&second};

    // Closes every record set and both connections, as before the database file is replaced.
    void closeAll()
    {
        secondRecords.close();
        thirdRecords.close();
        records.close();
        second.close();
        shared.close();
    }
};

} // namespace cxycg
