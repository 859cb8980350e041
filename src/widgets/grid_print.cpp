/*
 * Prints the grid as a table, sized in 96-dpi screen pixels and scaled to the printer. paginate
 * splits the data rows into pages without starting a page inside a merge unless the merge is
 * taller than a page. printTable then uses one TablePainter to repeat the header row (row 0) at
 * the top of every page, draw each page's rows under it and add a page-count footer.
 * suggestPageLayout picks A4 portrait, or landscape when the table is wider than the portrait
 * printable width.
 */
#include "widgets/grid_print.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace cxycg {

namespace {

constexpr qreal kScreenDpi = 96;
constexpr qreal kCellPadding = 4;
constexpr qreal kLineWidth = 0.8;
const QColor kHeaderFill(0xe4, 0xea, 0xf2);
const QColor kLineColour(0x40, 0x40, 0x40);
const QColor kFooterColour(0x60, 0x60, 0x60);
const QMarginsF kMarginsMm(12, 12, 12, 12);

int sum(const QList<int> &values, int first, int end)
{
    // Adds values[first] up to but not including values[end].
    return std::accumulate(values.begin() + first, values.begin() + end, 0);
}

// The merges cut to the table.
QList<QRect> mergesInside(const PrintTable &table)
{
    const QRect all(0, 0, int(table.columnWidths.size()), table.rowCount());
    QList<QRect> merges;
    // Merges partly outside the table are clipped; merges wholly outside are dropped.
    for (const QRect &merge : table.merges)
        if (all.intersects(merge))
            merges.append(merge & all);
    return merges;
}

// For each cell, the merge it belongs to, or -1.
QList<QList<int>> mergeOfCells(const PrintTable &table, const QList<QRect> &merges)
{
    QList<QList<int>> index(table.rowCount(), QList<int>(table.columnWidths.size(), -1));
    // Where merges overlap, the one later in the list owns the cell.
    for (int m = 0; m < merges.size(); ++m)
        for (int row = merges[m].top(); row <= merges[m].bottom(); ++row)
            for (int column = merges[m].left(); column <= merges[m].right(); ++column)
                index[row][column] = m;
    return index;
}

class TablePainter {
public:
    TablePainter(QPainter &painter, const PrintTable &table)
        : m_painter(painter), m_table(table), m_merges(mergesInside(table)),
          m_mergeOf(mergeOfCells(table, m_merges))
    {
        m_font = table.font;
        if (m_font.pixelSize() <= 0)
            m_font.setPixelSize(qRound(table.font.pointSizeF() * kScreenDpi / 72));
        m_headerFont = m_font;
        m_headerFont.setBold(true);
        m_columnLeft.append(0);
        // Running sums of the widths, one more entry than there are columns: widths {80, 120} give
        // {0, 80, 200}.
        for (int width : table.columnWidths)
            m_columnLeft.append(m_columnLeft.last() + width);
    }

    // Draws rows first to last with the top edge at y; a merge that reaches into these rows from
    // rows not drawn is drawn over the part that is.
    void drawRows(int first, int last, qreal left, qreal top)
    {
        QList<QRectF> cellRects;
        qreal y = top;
        QList<qreal> rowTop;
        // One more entry than there are rows, so rowTop[last + 1 - first] is the bottom edge of
        // the band.
        for (int row = first; row <= last + 1; ++row) {
            rowTop.append(y);
            if (row <= last)
                y += m_table.rowHeights[row];
        }
        for (int row = first; row <= last; ++row) {
            for (int column = 0; column < m_table.columnWidths.size(); ++column) {
                QRect cells(column, row, 1, 1);
                const int merge = m_mergeOf[row][column];
                if (merge >= 0) {
                    const QRect &m = m_merges[merge];
                    // A merged block is drawn once, from its left column at its first row inside
                    // the band. A merge that begins above the band therefore starts again at the
                    // band's top.
                    if (column != m.left() || row != std::max(m.top(), first))
                        continue;
                    cells =
                        QRect(QPoint(m.left(), row), QPoint(m.right(), std::min(m.bottom(), last)));
                }
                const QRectF rect(left + m_columnLeft[cells.left()], rowTop[cells.top() - first],
                                  m_columnLeft[cells.right() + 1] - m_columnLeft[cells.left()],
                                  rowTop[cells.bottom() + 1 - first] - rowTop[cells.top() - first]);
                // Columns or rows of zero size get no fill and no lines.
                if (rect.width() <= 0 || rect.height() <= 0)
                    continue;
                // Text and colours always come from the merge's top-left cell, so a merge split
                // across pages repeats its text on each page.
                const QPoint origin = merge >= 0 ? m_merges[merge].topLeft() : cells.topLeft();
                drawCell(m_table.cells[origin.y()][origin.x()], origin.y() == 0, rect);
                cellRects.append(rect);
            }
        }
        // The band's width is the whole table width from m_columnLeft.
        drawLines(cellRects, QRectF(left, top, m_columnLeft.last(), y - top));
    }

private:
    // Each line once: every cell's right and lower edge, and the band's own top and left edge.
    void drawLines(const QList<QRectF> &cellRects, const QRectF &band)
    {
        if (cellRects.isEmpty())
            return;
        m_painter.setPen(QPen(kLineColour, kLineWidth));
        for (const QRectF &rect : cellRects) {
            // Neighbouring cells share edges, so drawing only right and lower edges, plus the
            // band's top and left, draws each line once.
            m_painter.drawLine(rect.topRight(), rect.bottomRight());
            m_painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        }
        m_painter.drawLine(band.topLeft(), band.topRight());
        m_painter.drawLine(band.topLeft(), band.bottomLeft());
    }

    void drawCell(const GridCell &cell, bool header, const QRectF &rect)
    {
        const QColor fill = cell.background.isValid() ? cell.background
                            : header                  ? kHeaderFill
                                                      : QColor(Qt::white);
        m_painter.fillRect(rect, fill);
        // The background is still filled for an empty cell.
        if (cell.text.isEmpty())
            return;
        const Qt::Alignment alignment = cell.alignment ? cell.alignment
                                        : header       ? Qt::Alignment(Qt::AlignCenter)
                                                       : Qt::AlignLeft | Qt::AlignVCenter;
        m_painter.save();
        // The clip keeps long single-line text inside its cell.
        m_painter.setClipRect(rect);
        m_painter.setFont(header ? m_headerFont : m_font);
        m_painter.setPen(cell.textColour.isValid() ? cell.textColour : QColor(Qt::black));
        m_painter.drawText(rect.adjusted(kCellPadding, 0, -kCellPadding, 0),
                           alignment.toInt() | Qt::TextSingleLine, cell.text);
        m_painter.restore();
    }

    QPainter &m_painter;
    const PrintTable &m_table;
    QList<QRect> m_merges;
    QList<QList<int>> m_mergeOf;
    QList<int> m_columnLeft;
    QFont m_font;
    QFont m_headerFont;
};

} // namespace

int PrintTable::width() const
{
    return sum(columnWidths, 0, int(columnWidths.size()));
}

QList<PageRows> paginate(const PrintTable &table, int pageHeight)
{
    const int rows = table.rowCount();
    // Marks every row of a merge below its top row; a page may not begin at a marked row.
    QList<bool> heldToPrevious(rows, false);
    for (const QRect &merge : table.merges)
        for (int row = std::max(merge.top() + 1, 0); row <= merge.bottom() && row < rows; ++row)
            heldToPrevious[row] = true;

    QList<PageRows> pages;
    // Starts at 1: the header row is printed separately on every page.
    int first = 1;
    int used = 0;
    int lastBreak = -1; // the last row before which this page may end
    for (int row = 1; row < rows; ++row) {
        const int height = table.rowHeights[row];
        if (row > first && !heldToPrevious[row])
            lastBreak = row;
        // The row > first test lets a single row taller than the page stand alone on a page
        // instead of leaving an empty page.
        if (row > first && used + height > pageHeight) {
            const int cut = lastBreak > first ? lastBreak : row;
            pages.append({first, cut - 1});
            // Example: page height 100, rows 30 high, a merge over rows 3 and 4. Row 4 would
            // overflow, lastBreak is 3, so the page is rows 1 to 2 and row 3's 30 carries over to
            // the next page.
            used = sum(table.rowHeights, cut, row);
            first = cut;
            lastBreak = -1;
            // The carried rows plus this row still do not fit, so the merge is cut at this row.
            if (row > first && used + height > pageHeight) {
                // Merged rows taller than a page: they have to be cut.
                pages.append({first, row - 1});
                first = row;
                used = 0;
            }
        }
        used += height;
    }
    if (first < rows)
        pages.append({first, rows - 1});
    return pages;
}

bool printTable(QPrinter &printer, const PrintTable &table)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QSizeF page = printer.pageRect(QPrinter::DevicePixel).size();
    const int tableWidth = std::max(table.width(), 1);
    const qreal scale =
        std::min(printer.resolution() / kScreenDpi, page.width() / qreal(tableWidth));
    const qreal pageWidth = page.width() / scale;
    const qreal pageHeight = page.height() / scale;
    // Centres a table narrower than the page; a wider one starts at the left edge.
    const qreal left = std::max<qreal>(0, (pageWidth - tableWidth) / 2);
    const int headerHeight = table.rowCount() > 0 ? table.rowHeights[0] : 0;

    QFont footerFont = table.font;
    footerFont.setPixelSize(11);
    // Reserves two lines of the 11-pixel footer font at the bottom of each page.
    const qreal footerHeight = QFontMetricsF(footerFont).height() * 2;

    QList<PageRows> pages = paginate(table, int(pageHeight - headerHeight - footerHeight));
    if (pages.isEmpty())
        pages.append(PageRows{1, 0});

    TablePainter tablePainter(painter, table);
    for (int p = 0; p < pages.size(); ++p) {
        if (p > 0)
            printer.newPage();
        painter.save();
        // The scale is set inside save and restore, so each page starts from the painter's
        // unscaled state.
        painter.scale(scale, scale);
        if (headerHeight > 0)
            tablePainter.drawRows(0, 0, left, 0);
        tablePainter.drawRows(pages[p].first, pages[p].last, left, headerHeight);

        painter.setFont(footerFont);
        painter.setPen(kFooterColour);
        painter.drawText(QRectF(0, pageHeight - footerHeight, pageWidth, footerHeight),
                         Qt::AlignHCenter | Qt::AlignBottom,
                         u"第 %1 页，共 %2 页"_s.arg(p + 1).arg(pages.size()));
        painter.restore();
    }
    return painter.end();
}

void suggestPageLayout(QPrinter &printer, const PrintTable &table)
{
    QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, kMarginsMm,
                       QPageLayout::Millimeter);
    // The table width is compared with the portrait printable width at 96 dpi, which is about 703
    // pixels for A4 with 12 mm margins.
    if (table.width() > layout.paintRectPixels(int(kScreenDpi)).width())
        layout.setOrientation(QPageLayout::Landscape);
    printer.setPageLayout(layout);
}

} // namespace cxycg
