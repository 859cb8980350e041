#pragma once

namespace cxycg {

struct AdminArguments;
struct AdminIo;

// cxycg-admin audit RUNDIR [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--operator NAME] FILE: the rows
// of the trail of changes meeting the options, oldest first, into a workbook whose type the
// file's extension names (.xlsx or .xls; any other name, and a date not of that form, are refused
// with ExitUsage before anything is read or written). Each cell holds the stored text, the
// changes as their stored list of fields. Answers the exit code.
int auditExportCommand(const AdminArguments &arguments, AdminIo &io);

} // namespace cxycg
