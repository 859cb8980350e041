#pragma once

namespace cxycg {

struct AdminArguments;
struct AdminIo;

// cxycg-admin import RUNDIR FILE [--date YYYY-MM-DD] [--start-row N]: the rows of the first
// sheet of a workbook, from the start row on (2 unless given: row 1 holds the titles), stored
// as pending purchase lines with the stock-in date (today unless given), all in one
// transaction, and the change counter raised. Prints what it stored and each row it refused;
// answers 0 only when every row was stored.
int importCommand(const AdminArguments &arguments, AdminIo &io);

} // namespace cxycg
