#pragma once

#include <QString>

namespace cxycg {

struct AdminArguments;
struct AdminIo;
class RowSource;

// cxycg-admin export RUNDIR --table pending|approved [--site S] FILE: the lines of a ledger
// table (of one site, or all) into a workbook, the type from the file's extension (.xlsx, or
// .xls; any other name is refused before anything is read or written), each line's stored
// columns as the sales list shows them, the sheet named after the site or the table. Answers
// the exit code.
int exportCommand(const AdminArguments &arguments, AdminIo &io);

// Whether the file can take a workbook: a name ending in .xls or .xlsx (ExitUsage otherwise) in a
// directory that exists (ExitFailed otherwise), said on io.err; ExitOk when it can. Asked before
// the store is opened, so a refused name reads and writes nothing.
int workbookFileRefusal(const QString &file, AdminIo &io);

// Writes the rows into the workbook the file's extension asks for, the sheet named as given, and
// says how many rows went where; the exit code.
int writeWorkbook(const RowSource &rows, const QString &sheetName, const QString &file,
                  AdminIo &io);

// Why a file could not be written, said in Chinese: the system's usual reasons (no such
// directory, no permission, a full disk) in words of our own, any other text kept as given.
QString writeFailureText(const QString &file, const QString &systemText);

} // namespace cxycg
