/*
 * Turns a GridPrintout into pages of the report engine. The constructor fixes the page setup,
 * keeps the columns with a positive width, shares the printable width among them and works out how
 * many data rows fit on a page. page() builds each page's table from those choices, and
 * pageCount() follows from the number of rows. gridPrintout copies an AdvancedGrid's header,
 * widths and texts into a printout. showGridPreview hands a printout to a ReportPreview, which
 * gets the report through a shared pointer.
 */
#include "collection/grid_report.h"

#include "printing/report_preview.h"
#include "printing/template_report.h"
#include "widgets/advanced_grid.h"

#include <QTimer>
#include <algorithm>

namespace cxycg {
namespace {

// The constructor subtracts these heights from the printable height, so changing any one of them
// changes how many rows fit on a page.
constexpr int titleRowHeight = 150;
constexpr int titleFontSize = 50;
constexpr int captionRowHeight = 70;
constexpr int dataRowHeight = 60;
constexpr int closingRowHeight = 80;
constexpr int pageNumberRowHeight = 70;
constexpr int rowFontSize = 24;

} // namespace

GridReport::GridReport(GridPrintout printout) : m_printout(std::move(printout))
{
    m_setup.landscape = true;
    m_setup.leftMargin = 150;
    m_setup.rightMargin = 150;
    m_setup.topMargin = 120;
    m_setup.bottomMargin = 120;
    m_setup.zoom = 100;
    int screenWidth = 0;
    // A column whose width is 0, or that has no width entry, is left out. m_columns keeps the
    // printout indices of the kept columns in their order, and screenWidth is their total.
    for (int column = 0; column < m_printout.captions.size(); ++column) {
        const int width = column < m_printout.widths.size() ? m_printout.widths.at(column) : 0;
        if (width > 0) {
            m_columns << column;
            screenWidth += width;
        }
    }
    // The columns share the printable width as they share the screen.
    const int printable = m_setup.printableWidth();
    int given = 0;
    for (int k = 0; k < m_columns.size(); ++k) {
        // Every column but the last gets printable × its screen width ÷ the screen total, rounded
        // down; the last one gets what remains, so the widths add up exactly. For example, 2670
        // over screen widths 40, 110 and 80 gives 464, 1276 and 2670 − 1740 = 930.
        const int width = k + 1 == m_columns.size()
                              ? printable - given
                              : printable * m_printout.widths.at(m_columns.at(k)) / screenWidth;
        m_printWidths << width;
        given += width;
    }
    // The closing row is kept free on every page, so the last page always has room for it.
    const int room = m_setup.printableHeight() - titleRowHeight - captionRowHeight -
                     closingRowHeight - pageNumberRowHeight;
    // At least one data row per page, even when the fixed rows leave less than one row's height
    // free. For example, a room of 600 gives 600 / 60 = 10 rows.
    m_rowsPerPage = std::max(1, room / dataRowHeight);
    // The shared setup carries 0 here. Each page later puts its own row count into its copy of the
    // setup.
    m_setup.rowsPerPage = 0;
}

int GridReport::pageCount() const
{
    const int rows = static_cast<int>(m_printout.rows.size());
    // This is a ceiling division with a floor of one page, so an empty printout still prints its
    // title, captions and page number. For example, 25 rows at 10 per page give (25 + 9) / 10 = 3
    // pages.
    return std::max(1, (rows + m_rowsPerPage - 1) / m_rowsPerPage);
}

ReportTable GridReport::page(int index) const
{
    ReportTable block;
    block.pageSetup = m_setup;
    const int columns = static_cast<int>(m_columns.size());
    // With no printed column the page is an empty table that carries only the page setup.
    if (columns == 0)
        return block;
    block.setColumnCount(columns);
    for (int k = 0; k < columns; ++k)
        block.setColumnWidth(k, m_printWidths.at(k));
    const QString font = QStringLiteral("微软雅黑");

    const int title = block.appendRow(titleRowHeight);
    // The title spans every printed column.
    block.merge(title, 0, 1, columns);
    block.setText(title, 0, m_printout.title);
    block.setFontName(title, 0, 1, columns, font);
    block.setFontSize(title, 0, 1, columns, titleFontSize);
    block.setFontStyle(title, 0, 1, columns, Bold);
    block.setAlignment(title, 0, 1, columns, MiddleCentre);

    const int captions = block.appendRow(captionRowHeight);
    for (int k = 0; k < columns; ++k)
        block.setText(captions, k, m_printout.captions.at(m_columns.at(k)));
    block.setFontSize(captions, 0, 1, columns, rowFontSize);
    block.setFontStyle(captions, 0, 1, columns, Bold);
    block.setAlignment(captions, 0, 1, columns, MiddleCentre);
    block.setLines(captions, 0, 1, columns, AllLines);

    // Page k takes the rows from k × rowsPerPage onwards, cut off at the end of the rows. With 10
    // rows per page and 25 rows, index 2 takes rows 20 to 24.
    const int first = index * m_rowsPerPage;
    const int last = std::min<int>(first + m_rowsPerPage, m_printout.rows.size());
    for (int source = first; source < last; ++source) {
        const int row = block.appendRow(dataRowHeight);
        const QStringList &texts = m_printout.rows.at(source);
        for (int k = 0; k < columns; ++k) {
            const int column = m_columns.at(k);
            // A row with fewer texts than there are captions gets empty cells where the texts are
            // missing.
            block.setText(row, k, column < texts.size() ? texts.at(column) : QString());
        }
        block.setFontSize(row, 0, 1, columns, rowFontSize);
        block.setAlignment(row, 0, 1, columns, MiddleCentre);
        block.setLines(row, 0, 1, columns, AllButTop);
    }
    // The closing row appears on the last page only, and only when it has text. The height kept
    // free for it in the constructor ensures that it fits.
    if (index + 1 == pageCount() && !m_printout.closingRow.isEmpty()) {
        const int closing = block.appendRow(closingRowHeight);
        block.merge(closing, 0, 1, columns);
        block.setText(closing, 0, m_printout.closingRow);
        block.setFontSize(closing, 0, 1, columns, rowFontSize);
        block.setFontStyle(closing, 0, 1, columns, Bold);
        block.setAlignment(closing, 0, 1, columns, MiddleCentre);
        block.setLines(closing, 0, 1, columns, AllButTop);
    }
    const int number = block.appendRow(pageNumberRowHeight);
    block.merge(number, 0, 1, columns);
    block.setText(number, 0, reportPageNumberText(index + 1, pageCount()));
    block.setFontSize(number, 0, 1, columns, rowFontSize);
    block.setAlignment(number, 0, 1, columns, MiddleCentre);
    // The page's setup takes this table's own row count as its rows per page.
    block.pageSetup.rowsPerPage = block.rowCount();
    return block;
}

GridPrintout gridPrintout(const AdvancedGrid &grid, const QString &title, const QString &closingRow)
{
    GridPrintout printout;
    printout.title = title;
    printout.closingRow = closingRow;
    const int columns = grid.columnCount();
    for (int column = 0; column < columns; ++column) {
        // Row 0 gives the captions and the widths. A column of width 0 is copied as well and is
        // only dropped later, by GridReport.
        printout.captions << grid.text(0, column);
        printout.widths << grid.columnWidth(column);
    }
    // The data rows start at grid row 1, and every column of each row is copied.
    for (int row = 1; row < grid.rowCount(); ++row) {
        QStringList texts;
        for (int column = 0; column < columns; ++column)
            texts << grid.text(row, column);
        printout.rows << texts;
    }
    return printout;
}

ReportPreview *showGridPreview(GridPrintout printout, Prompter &prompter, QWidget *parent)
{
    // The preview is made as a child of the parent, and the caller receives the pointer to it.
    auto *preview =
        new ReportPreview(std::make_shared<GridReport>(std::move(printout)), prompter, parent);
    preview->show();
    preview->raise();
    preview->activateWindow();
    // The preview fits the page to its view as it is made, before the view has its size; once
    // the window is laid out the whole page is fitted again, so it opens readable.
    QTimer::singleShot(0, preview, [preview] { preview->setZoom(ReportPreview::Zoom::FitPage); });
    return preview;
}

} // namespace cxycg
