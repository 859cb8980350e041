#pragma once

#include <QStringList>

namespace cxycg {

struct AdminIo;

// cxycg-admin export RUNDIR --table pending|approved [--site S] FILE: the lines of a ledger
// table (of one site, or all) into a workbook, the type from the file's extension (.xlsx, or
// .xls otherwise), each line's stored columns as the sales list shows them, the sheet named
// after the site or the table. Answers the exit code.
int exportCommand(const QStringList &arguments, AdminIo &io);

} // namespace cxycg
