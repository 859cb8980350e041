#pragma once

#include <QString>
#include <functional>

namespace cxycg {

class RowSource;

enum class SpreadsheetFormat { Xls, Xlsx };

// The format a file name asks for: ".xlsx" for the Office Open format, anything else the
// Excel 97–2003 format.
SpreadsheetFormat formatOfFile(const QString &fileName);

// Whether a workbook can hold the sheet name: 1 to 31 characters, none of : \ / ? * [ ], and
// no quote at either end.
bool isValidSheetName(const QString &name);

enum class ExportOutcome { Written, Cancelled, Refused, Failed };

struct ExportResult {
    ExportOutcome outcome = ExportOutcome::Failed;
    QString error; // why, when refused or failed
};

// Told the rows written so far now and then; answers false to cancel.
using ExportProgress = std::function<bool(int rowsWritten)>;

// Writes the rows as the list shows them into a workbook of one sheet: a row of the column
// titles (every column, hidden ones too, in list order), then every row, each cell a text cell
// (a text such as "=1+1" stays text). The rows are read in order, one after the other, and
// written as they come. The workbook is written under a temporary name beside the file and takes
// the file's name only when complete: a cancel, a failure or a killed process leaves an earlier
// file of that name as it was. A sheet name the workbook cannot hold, and more rows than an .xls
// sheet holds, are refused before any file is touched.
ExportResult exportRows(const RowSource &rows, const QString &sheetName, const QString &fileName,
                        const ExportProgress &progress = {});

} // namespace cxycg
