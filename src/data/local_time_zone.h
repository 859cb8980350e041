#pragma once

namespace cxycg {

// Makes the C library read the system's time zone once. Without TZ in the environment, glibc
// looks at /etc/localtime again on every conversion to or from local time, and the ledger
// converts a date for every line it reads or writes: on a million lines that look-up was most of
// the time. Naming the zone file in TZ keeps the system's zone and reads it once. Call it at the
// start of a program, before any thread starts; a TZ already set is left alone.
void settleLocalTimeZone();

} // namespace cxycg
