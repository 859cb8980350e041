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
    Stopped,     // the rows' receiver stopped the reading (and says why itself)
};

struct WorkbookReadResult {
    WorkbookFailure failure = WorkbookFailure::None;
    QString error; // what the user is told when it failed
    bool ok() const { return failure == WorkbookFailure::None; }
};

// Told the rows read so far now and then, so a window can show progress.
using ReadProgress = std::function<void(int rowsRead)>;

// Handed each row of the sheet as soon as it is read, in row order; answers false to stop the
// reading there.
using SheetRowSink = std::function<bool(SheetRow &&row)>;

// How far a file may expand in memory: no part of an .xlsx is expanded beyond these, whatever
// its header claims, and an .xls workbook stream is read whole only up to its limit. Whatever the
// format, a sheet keeps its cells only in its first columns (a filled cell further right is
// refused, so a file of a few kilobytes cannot make every row 16,384 cells wide) and up to a
// number of cells in all, the empty cells between filled ones included. A ledger's history of a
// million lines fits well inside.
struct ReadLimits {
    qint64 sheetXmlBytes = 1024LL * 1024 * 1024;
    qint64 sharedStringsBytes = 256LL * 1024 * 1024;
    qint64 otherXmlBytes = 64LL * 1024 * 1024; // the workbook, its relationships and styles
    qint64 xlsStreamBytes = 512LL * 1024 * 1024;
    int columns = 256; // A to IV, the width of an .xls sheet
    qint64 cells = 16000000;
};

// The first worksheet of the workbook: for .xlsx the first sheet the workbook lists, found
// through its relationships; for .xls the first worksheet of the workbook stream. The format
// is told by the file's first bytes, not its name.
WorkbookReadResult readFirstSheet(const QString &fileName, SheetContent *content,
                                  const ReadProgress &progress = {}, const ReadLimits &limits = {});

// The same sheet, its rows handed on one by one as they are read and none kept here, so that a
// sheet of any length is read in the memory of a row (and of an .xlsx's shared strings, or an
// .xls workbook's cells). The sheet's name is set before the first row comes.
WorkbookReadResult readFirstSheetRows(const QString &fileName, QString *sheetName,
                                      const SheetRowSink &sink, const ReadProgress &progress = {},
                                      const ReadLimits &limits = {});

// The shortest text that reads back to the same double: 0.85, 1000, 12.5, -3e-20. Plain digits
// (no exponent) for every magnitude a ledger's quantities and amounts take.
QString shortestNumberText(double value);

// A spreadsheet date serial (days since 1899-12-30 in the 1900 system, whose day 60 is the
// 29 February 1900 that never was, or since 1904-01-01) as "2024-03-05", "2024-03-05 08:30:00",
// or "08:30:00" when timeOnly is set; empty for a serial out of range.
QString serialDateText(double serial, bool date1904, bool timeOnly);

// The spreadsheet's name of a column (from 0): A, B, …, Z, AA, …
QString columnLetters(int column);

inline constexpr int maxColumns = 16384;     // XFD, the last column either format has
inline constexpr int maxRowNumber = 1048576; // the last row an .xlsx sheet has

namespace detail {
WorkbookReadResult readXls(const QString &fileName, QString *sheetName, const SheetRowSink &sink,
                           const ReadProgress &progress, const ReadLimits &limits);
// The workbook stream of an .xls file, read whole out of its compound file (up to the limit).
WorkbookReadResult readXlsWorkbookStream(const QString &fileName, qint64 limit, QByteArray *stream);
// The first worksheet of an .xls workbook stream (BIFF8) already read out of its compound file;
// fileName only names the file in messages.
WorkbookReadResult readXlsStream(const QByteArray &stream, const QString &fileName,
                                 QString *sheetName, const SheetRowSink &sink,
                                 const ReadProgress &progress, const ReadLimits &limits);
// The same, the rows gathered into the content.
WorkbookReadResult readXlsStream(const QByteArray &stream, const QString &fileName,
                                 SheetContent *content, const ReadProgress &progress,
                                 const ReadLimits &limits);
WorkbookReadResult readXlsx(const QString &fileName, QString *sheetName, const SheetRowSink &sink,
                            const ReadProgress &progress, const ReadLimits &limits);

// A sink that gathers the rows into the content, as readFirstSheet() does.
SheetRowSink collectingRows(SheetContent *content);

// What a number format shows, told the same way for both formats.
enum class NumberKind { Number, Date, Time };
// A format code such as "yyyy\"年\"m\"月\"d\"日\"" or "0.00E+00".
NumberKind formatKind(const QString &code);
// A built-in format by its number.
NumberKind builtinFormatKind(int id);
// A cell's number as its text: a date or time for a date or time format, else its shortest text.
QString numberCellText(double value, NumberKind kind, bool date1904);

// Where both readers put the rows they read, in row order, checking the same bounds: the
// columns kept, the cells in all and rows that come in order. Each row goes on to the sink when
// it ends.
class SheetBuilder {
public:
    SheetBuilder(const SheetRowSink &sink, const ReadLimits &limits, const ReadProgress &progress);

    // A cell of the row being read, whose number (from 1) names it in a message; columns count
    // from 0 and an empty text is no cell. False when a filled cell lies past the columns kept.
    bool setCell(int row, int column, const QString &text);
    // Ends the row being read as the sheet's row number (from 1), which must come after the
    // row before it; a row without a filled cell is left out. False when it does not come after,
    // when the sheet grows past the cells kept, or when the sink stopped the reading.
    bool endRow(int number);
    // Why it refused, and the kind of failure.
    WorkbookFailure failure() const { return m_failure; }
    QString failureText() const { return m_failureText; }

private:
    const SheetRowSink &m_sink;
    const ReadLimits &m_limits;
    const ReadProgress &m_progress;
    QStringList m_cells;
    int m_lastRow = 0;
    qint64 m_cellsKept = 0;
    int m_rowsHanded = 0;
    WorkbookFailure m_failure = WorkbookFailure::None;
    QString m_failureText;
};
} // namespace detail

} // namespace cxycg
