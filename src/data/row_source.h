#pragma once

#include <QString>

namespace cxycg {

// The rows of a list as everything that prints or exports a list reads them: the data rows
// (without the captions), each column's caption and on-screen width, and a cell's text as the
// list shows it. Printing and export read through this alone, so they work on any list and
// include no window; the grid, the list views and the ledger lists implement it.
class RowSource {
public:
    virtual ~RowSource() = default;

    virtual int rowCount() const = 0;
    virtual int columnCount() const = 0;
    virtual QString caption(int column) const = 0;
    // In pixels; 0 for a hidden column.
    virtual int columnWidth(int column) const = 0;
    // row from 0, the first data row.
    virtual QString text(int row, int column) const = 0;
};

} // namespace cxycg
