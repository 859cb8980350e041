#pragma once

#include <QString>

class QTableView;

namespace cxycg {

// The look the program's tables share: no row numbers, rows of one height that suits the font
// (so the view never measures rows, which keeps a list of a million rows as quick as one of
// ten), single-line cells, smooth sideways scrolling, and cells that keep their own text colour
// when selected, since those colours carry meaning (red for fixed assets, blue for consumables).
void setUpTableLook(QTableView &view);

// Sets the rows' height from the view's font; call again when the font changes.
void fitRowHeightToFont(QTableView &view);

// The width a column needs to show its widest text whole in the view's font (a date, the
// largest running number), never less than the width it is given: a column cut short shows
// "2026年12…" or "10…". A checkable column leaves room for its check box too.
int widthForText(const QTableView &view, const QString &widest, int least, bool checkable = false);

// The running-number column widened to its largest number (the row count, when the numbers
// run from 1), never narrower than least; call again when the rows change.
void fitNumberColumn(QTableView &view, int column, int least, bool checkable = false);

} // namespace cxycg
