#pragma once

#include <QString>

namespace cxycg {

struct AdminArguments;
struct AdminIo;

// cxycg-admin export RUNDIR --table pending|approved [--site S] FILE: the lines of a ledger
// table (of one site, or all) into a workbook, the type from the file's extension (.xlsx, or
// .xls; any other name is refused before anything is read or written), each line's stored
// columns as the sales list shows them, the sheet named after the site or the table. Answers
// the exit code.
int exportCommand(const AdminArguments &arguments, AdminIo &io);

// Why a file could not be written, said in Chinese: the system's usual reasons (no such
// directory, no permission, a full disk) in words of our own, any other text kept as given.
QString writeFailureText(const QString &file, const QString &systemText);

} // namespace cxycg
