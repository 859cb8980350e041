#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Reading the first worksheet of a workbook (.xls or .xlsx) as rows of texts. Every cell comes
// in as the text a person would type to get it back: a number as its shortest text that reads
// back to the same number, a date as "2024-03-05" (with the time when it has one), a boolean as
// TRUE or FALSE, a formula as its cached result. Nothing here touches a widget or the ledger.
namespace cxycg {

// One row of the sheet that holds at least one cell: its number as the spreadsheet shows it
// (from 1) and its cells from column A on; cells missing from the file are empty texts, and a
// row ends at its last non-empty cell.
struct SheetRow {
    int number = 0;
    QStringList cells;
};

struct SheetContent {
    QString sheetName;
    QList<SheetRow> rows; // in row order; wholly empty rows are left out
    int columnCount = 0;  // the widest row's
};

enum class WorkbookFailure {
    None,
    Unreadable,  // the file cannot be opened or read
    NotWorkbook, // not an .xls or .xlsx workbook, or damaged beyond reading
    NoSheet,     // a workbook without a worksheet
    TooLarge,    // a part would expand past what a ledger's history can need
};

struct WorkbookReadResult {
    WorkbookFailure failure = WorkbookFailure::None;
    QString error; // what the user is told when it failed
    bool ok() const { return failure == WorkbookFailure::None; }
};

// Told the rows read so far now and then, so a window can show progress.
using ReadProgress = std::function<void(int rowsRead)>;

// How far a file may expand in memory: no part of an .xlsx is expanded beyond these, whatever
// its header claims, and an .xls sheet may not claim more cells (FreeXL keeps a slot for every
// cell of the sheet's stated size). A ledger's history of a million lines fits well inside.
struct ReadLimits {
    qint64 sheetXmlBytes = 1024LL * 1024 * 1024;
    qint64 sharedStringsBytes = 256LL * 1024 * 1024;
    qint64 otherXmlBytes = 64LL * 1024 * 1024; // the workbook, its relationships and styles
    qint64 xlsCells = 8000000;
};

// The first worksheet of the workbook: for .xlsx the first sheet the workbook lists, found
// through its relationships; for .xls the first worksheet of the workbook stream. The format
// is told by the file's first bytes, not its name.
WorkbookReadResult readFirstSheet(const QString &fileName, SheetContent *content,
                                  const ReadProgress &progress = {}, const ReadLimits &limits = {});

// The shortest text that reads back to the same double: 0.85, 1000, 12.5, -3e-20. Plain digits
// (no exponent) for every magnitude a ledger's quantities and amounts take.
QString shortestNumberText(double value);

// A spreadsheet date serial (days since 1899-12-30 in the 1900 system, whose day 60 is the
// 29 February 1900 that never was, or since 1904-01-01) as "2024-03-05", "2024-03-05 08:30:00",
// or "08:30:00" when timeOnly is set; empty for a serial out of range.
QString serialDateText(double serial, bool date1904, bool timeOnly);

inline constexpr int maxColumns = 16384;     // XFD, the last column either format has
inline constexpr int maxRowNumber = 1048576; // the last row an .xlsx sheet has

namespace detail {
WorkbookReadResult readXls(const QString &fileName, SheetContent *content,
                           const ReadProgress &progress, const ReadLimits &limits);
WorkbookReadResult readXlsx(const QString &fileName, SheetContent *content,
                            const ReadProgress &progress, const ReadLimits &limits);
// Appends a row unless every cell is empty; trailing empty cells are dropped.
void appendRow(SheetContent *content, int number, QStringList cells);
} // namespace detail

} // namespace cxycg
