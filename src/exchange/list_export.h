#pragma once

#include <QString>

class QWidget;

namespace cxycg {

class Prompter;
class RowSource;

// "导出": the rows of a list, exactly as shown, into a workbook the user names in the save
// dialog, which starts in the run directory's `Excel/` (made when missing) and offers .xls and
// .xlsx. An empty list is said and opens no dialog; the progress window "正在导出，请稍候......"
// shows while the rows are written; a failure is said; a success says nothing.
void exportList(const RowSource &rows, const QString &sheetName, const QString &runDirectory,
                Prompter &prompter, QWidget *parent);

} // namespace cxycg
