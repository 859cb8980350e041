/*
 * ReportTable keeps a grid of cells as a list of rows, each a list of cells holding text, style
 * and ruled edges, beside the column widths, the row heights and a list of merged ranges. The
 * sizes are in tenths of a millimetre, as the renderer scales them. The range setters all go
 * through forRange, which clips a range to the table. Merges are stored only as ranges and looked
 * up by scanning the list in order.
 */
#include "printing/report_table.h"

#include <numeric>

namespace cxycg {

void ReportTable::setColumnCount(int columns)
{
    // A new column is 200 tenths wide. Every row is then resized too, so each row keeps
    // columnCount() cells whether columns are added or dropped from the right.
    m_columnWidths.resize(columns, 200);
    for (QList<Cell> &row : m_cells)
        row.resize(columns);
}

int ReportTable::totalWidth() const
{
    return std::accumulate(m_columnWidths.cbegin(), m_columnWidths.cend(), 0);
}

int ReportTable::appendRow(int height)
{
    m_rowHeights.append(height);
    // The new row takes as many default cells as there are columns now, so rows stay as wide as
    // the table.
    m_cells.append(QList<Cell>(columnCount()));
    return rowCount() - 1;
}

void ReportTable::removeRows(int first, int count)
{
    m_rowHeights.remove(first, count);
    m_cells.remove(first, count);
    // Merges below the removed rows move up; merges that lay in them go.
    QList<ReportMerge> kept;
    // For example, with first 2 and count 3, a merge at row 6 moves to row 3 and one at row 4
    // goes. A merge starting above row 2 keeps its row and its span.
    for (ReportMerge merge : std::as_const(m_merges)) {
        if (merge.row >= first && merge.row < first + count)
            continue;
        if (merge.row >= first + count)
            merge.row -= count;
        kept << merge;
    }
    m_merges = kept;
}

int ReportTable::totalHeight() const
{
    return std::accumulate(m_rowHeights.cbegin(), m_rowHeights.cend(), 0);
}

QString ReportTable::text(int row, int column) const
{
    return m_cells.at(row).at(column).text;
}

void ReportTable::setText(int row, int column, const QString &text)
{
    cell(row, column).text = text;
}

const ReportCellStyle &ReportTable::style(int row, int column) const
{
    return m_cells.at(row).at(column).style;
}

ReportTable::Cell &ReportTable::cell(int row, int column)
{
    return m_cells[row][column];
}

template <typename Change>
void ReportTable::forRange(int row, int column, int rows, int columns, Change change)
{
    // Cells past the last row or column are skipped, and a count of zero or less changes nothing.
    for (int r = row; r < row + rows && r < rowCount(); ++r) {
        for (int c = column; c < column + columns && c < columnCount(); ++c)
            change(cell(r, c), r, c);
    }
}

void ReportTable::setFontName(int row, int column, int rows, int columns, const QString &name)
{
    forRange(row, column, rows, columns, [&](Cell &cell, int, int) { cell.style.fontName = name; });
}

void ReportTable::setFontSize(int row, int column, int rows, int columns, int size)
{
    forRange(row, column, rows, columns, [&](Cell &cell, int, int) { cell.style.fontSize = size; });
}

void ReportTable::setFontStyle(int row, int column, int rows, int columns, int style)
{
    forRange(row, column, rows, columns,
             [&](Cell &cell, int, int) { cell.style.fontStyle = style; });
}

void ReportTable::setAlignment(int row, int column, int rows, int columns, int alignment)
{
    forRange(row, column, rows, columns,
             [&](Cell &cell, int, int) { cell.style.alignment = alignment; });
}

void ReportTable::setLines(int row, int column, int rows, int columns, int flags)
{
    const int lastRow = row + rows - 1;
    const int lastColumn = column + columns - 1;
    // Outer flags rule only the range's border, and the Between flags rule only the sides that
    // face a neighbour inside it. With column 1 and 3 columns, cell 1 gets LeftEdge, cell 3 gets
    // RightEdge, and the sides between them get BetweenColumns. The edges are OR-ed, so earlier
    // rulings stay.
    forRange(row, column, rows, columns, [&](Cell &cell, int r, int c) {
        cell.edges.left |= c == column ? (flags & LeftEdge) != 0 : (flags & BetweenColumns) != 0;
        cell.edges.right |=
            c == lastColumn ? (flags & RightEdge) != 0 : (flags & BetweenColumns) != 0;
        cell.edges.top |= r == row ? (flags & TopEdge) != 0 : (flags & BetweenRows) != 0;
        cell.edges.bottom |= r == lastRow ? (flags & BottomEdge) != 0 : (flags & BetweenRows) != 0;
    });
}

ReportTable::Edges ReportTable::edges(int row, int column) const
{
    return m_cells.at(row).at(column).edges;
}

void ReportTable::merge(int row, int column, int rows, int columns)
{
    // Overlaps are not checked here: the first range that holds a cell wins.
    m_merges.append({row, column, rows, columns});
}

ReportMerge ReportTable::mergeAt(int row, int column) const
{
    for (const ReportMerge &merge : m_merges) {
        if (row >= merge.row && row < merge.row + merge.rows && column >= merge.column &&
            column < merge.column + merge.columns) {
            return merge;
        }
    }
    // A cell in no merge is its own 1×1 range.
    return {row, column, 1, 1};
}

ReportTable blankPageTemplate()
{
    ReportTable table;
    table.setColumnCount(1);
    // The rows add up to 287 tenths, under the one 200-wide column.
    for (int height : {25, 25, 153, 25, 59})
        table.appendRow(height);
    table.pageSetup.leftMargin = table.pageSetup.topMargin = table.pageSetup.rightMargin =
        table.pageSetup.bottomMargin = 230;
    return table;
}

} // namespace cxycg
