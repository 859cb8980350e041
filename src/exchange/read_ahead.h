#pragma once

#include "exchange/workbook_reader.h"

// The first sheet's rows read on a thread of their own while the caller works through the rows
// already read. Reading a workbook (inflating it, scanning its XML, making its cells texts)
// costs about as much as storing its rows; side by side on two cores they take the time of the
// longer instead of both.
namespace cxycg {

// What readFirstSheetRows() does, with the same rows, result and messages: the rows come to the
// sink on the calling thread, in row order; the sheet's name is set before the first row comes,
// and in any case before this returns; the sink answering false stops the reading, which then
// ends as Stopped. A row that fails the reading ends it after the rows before it have come. At
// most a few hundred rows wait between the reader and the sink, so a sheet of any length takes
// the memory of those rows.
WorkbookReadResult readFirstSheetRowsAhead(const QString &fileName, QString *sheetName,
                                           const SheetRowSink &sink, const ReadLimits &limits = {});

} // namespace cxycg
