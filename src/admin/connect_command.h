#pragma once

namespace cxycg {

struct AdminArguments;
struct AdminIo;

// connect RUNDIR --host H [--port P] --database D --user U: asks for the login's password, tries
// the connection, and only when the server lets the workstation in writes the [数据库] settings
// into the run directory's kz.ini and the password into this user's credential store.
// connect RUNDIR --sqlite: the run directory's store becomes its embedded SQLite file again.
int connectStoreCommand(const AdminArguments &arguments, AdminIo &io);

} // namespace cxycg
