#pragma once

#include "widgets/grid_cell.h"

#include <QFont>
#include <QList>
#include <QRect>

class QPainter;
class QPrinter;

namespace cxycg {

// What the printout of a grid shows, in screen pixels: the columns' widths (0 for a hidden
// column), the rows' heights, the cells, and the merges as rectangles of cells (x = column,
// y = row). Row 0 is the header row, repeated at the top of every page.
struct PrintTable {
    QList<int> columnWidths;
    QList<int> rowHeights;
    QList<QList<GridCell>> cells;
    QList<QRect> merges;
    QFont font;

    int width() const;
    int rowCount() const { return int(rowHeights.size()); }
};

// The data rows of one page, first to last.
struct PageRows {
    int first = 0;
    int last = -1;
    bool operator==(const PageRows &other) const
    {
        return first == other.first && last == other.last;
    }
};

// Splits the data rows into pages that hold at most the given height each. A page breaks only
// between rows that no merge holds together, unless merged rows are taller than a page; a row
// taller than a page gets a page of its own.
QList<PageRows> paginate(const PrintTable &table, int pageHeight);

// Prints the table scaled to the page width (never larger than on the screen), with lines
// around the cells, the header row on each page and the page number at the foot. False when the
// printer could not be started (a PDF file that cannot be written, for one).
bool printTable(QPrinter &printer, const PrintTable &table);

// Portrait A4 for tables that fit it at their screen size, landscape for wider ones.
void suggestPageLayout(QPrinter &printer, const PrintTable &table);

} // namespace cxycg
