#pragma once

class QTableView;

namespace cxycg {

// The look the program's tables share: no row numbers, rows of one height that suits the font
// (so the view never measures rows, which keeps a list of a million rows as quick as one of
// ten), single-line cells, smooth sideways scrolling, and cells that keep their own text colour
// when selected, since those colours carry meaning (red for fixed assets, blue for consumables).
void setUpTableLook(QTableView &view);

// Sets the rows' height from the view's font; call again when the font changes.
void fitRowHeightToFont(QTableView &view);

} // namespace cxycg
