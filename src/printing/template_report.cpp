/*
 * Builds the template report document. build() checks the request, lays out one page block, and
 * reads every printed cell and sum value from the source once. page() then copies the block and
 * fills in one page's rows, totals and page number. The block's rows sit at fixed indices (the
 * five template rows, rowsPerPage data rows, then the totals, footer and page-number rows), so
 * page() finds them by arithmetic alone.
 */
#include "printing/template_report.h"

#include "data/row_source.h"
#include "data/text_forms.h"

#include <cmath>

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

constexpr int footerRowHeight = 200;
// The margins of the printed document: left 20, top 10, right 15 and bottom 10 mm.
constexpr int documentLeftMargin = 200;
constexpr int documentTopMargin = 100;
constexpr int documentRightMargin = 150;
constexpr int documentBottomMargin = 100;
const QString titleFont = u"黑体"_s;
constexpr int titleFontSize = 40;
// Read progress is told every so many rows.
constexpr int progressStep = 1000;

} // namespace

QString reportTotalsText(double grandTotal, double pageSubtotal)
{
    // The opening bracket is the full-width one, the closing one ASCII, as the form has always
    // printed them.
    return u" 合计："_s + twoDecimalText(grandTotal) + u"（"_s + chineseCapitalText(grandTotal) +
           u")"_s + u"     小计："_s + twoDecimalText(pageSubtotal);
}

QString reportPageNumberText(int page, int pages)
{
    return u"第%1页 / 共%2页"_s.arg(page).arg(pages);
}

std::unique_ptr<TemplateReport> TemplateReport::build(const RowSource &source,
                                                      const ReportRequest &request,
                                                      const Progress &progress, QString *error)
{
    // The pages are the rows divided by the rows a page: none a page makes no document.
    if (request.rowsPerPage <= 0) {
        *error = u"每页行数必须大于0"_s;
        return nullptr;
    }
    if (request.printedColumns.isEmpty() ||
        request.columnWidths.size() != request.printedColumns.size()) {
        *error = u"打印的列与列宽不相符"_s;
        return nullptr;
    }
    for (int column : request.printedColumns) {
        if (column < 0 || column >= source.columnCount()) {
            *error = u"列表没有第%1列"_s.arg(column);
            return nullptr;
        }
    }
    std::unique_ptr<TemplateReport> report(new TemplateReport);
    report->m_request = request;
    report->m_rowCount = source.rowCount();
    report->layOutBlock(source);

    // The grand total counts only when the sum column is printed, but the per-row sums are read
    // whenever the sum column exists, so a page's subtotal can print while the grand total stays
    // 0.
    const bool sumPrinted = request.printedColumns.contains(request.sumColumn);
    const bool hasSum = request.sumColumn >= 0 && request.sumColumn < source.columnCount();
    report->m_columns.resize(request.printedColumns.size());
    for (QList<QString> &column : report->m_columns)
        column.reserve(report->m_rowCount);
    report->m_sums.reserve(report->m_rowCount);
    for (int row = 0; row < report->m_rowCount; ++row) {
        for (int k = 0; k < request.printedColumns.size(); ++k)
            report->m_columns[k].append(source.text(row, request.printedColumns.at(k)));
        // A text that reads as no finite number ("1e400") counts 0, so no total prints "inf".
        const double read = hasSum ? numberFromText(source.text(row, request.sumColumn)) : 0;
        const double value = std::isfinite(read) ? read : 0;
        report->m_sums.append(value);
        if (sumPrinted)
            report->m_grandTotal += value;
        // Progress is told at every 1000th row and again with the full count at the end: 2500 rows
        // tell 1000, 2000 and 2500, while 2000 rows tell 2000 twice.
        if (progress && (row + 1) % progressStep == 0)
            progress(row + 1);
    }
    if (progress)
        progress(report->m_rowCount);
    return report;
}

void TemplateReport::layOutBlock(const RowSource &source)
{
    const ReportRequest &request = m_request;
    const int columns = static_cast<int>(request.printedColumns.size());
    const int rowsPerPage = request.rowsPerPage;
    m_block = blankPageTemplate();
    // The width the template fits on its own page, taken before the margins and orientation below
    // change it; with A4 portrait and 23 mm margins that is 2100 − 460 = 1640.
    const int templateWidth = m_block.pageSetup.printableWidth();
    m_block.setColumnCount(columns);

    m_block.setText(titleRow, 0, request.title);
    m_block.merge(titleRow, 0, 1, columns);
    m_block.setFontStyle(titleRow, 0, 1, columns, Bold);
    m_block.setAlignment(titleRow, 0, 1, columns, MiddleCentre);
    if (request.headerText) {
        m_block.merge(headerRow, 0, 1, columns);
        m_block.setRowHeight(headerRow, request.headerRowHeight);
        m_block.setAlignment(headerRow, 0, 1, columns, BottomLeft);
        m_block.setFontSize(headerRow, 0, 1, columns, request.headerFontSize);
        m_block.setText(headerRow, 0, *request.headerText);
    }
    for (int k = 0; k < columns; ++k) {
        m_block.setText(captionRow, k, source.caption(request.printedColumns.at(k)));
        m_block.setColumnWidth(k, request.columnWidths.at(k));
    }
    // Data rows are ruled without a top edge, since each row's top is the bottom of the row above,
    // and the caption row's AllLines gives the first one.
    for (int j = 0; j < rowsPerPage; ++j) {
        const int row = m_block.appendRow();
        m_block.setFontSize(row, 0, 1, columns, request.rowFontSize);
        m_block.setAlignment(row, 0, 1, columns, MiddleCentre);
        m_block.setLines(row, 0, 1, columns, AllButTop);
    }
    // Captions and data rows form one ruled table.
    m_block.setLines(captionRow, 0, 1, columns, AllLines);
    const int totalsRow = m_block.appendRow();
    m_block.merge(totalsRow, 0, 1, columns);
    m_block.setLines(totalsRow, 0, 1, columns, AllLines);
    m_block.setFontSize(totalsRow, 0, 1, columns, request.rowFontSize);
    m_block.setAlignment(totalsRow, 0, 1, columns, MiddleCentre);
    const int footerRow = m_block.appendRow(footerRowHeight);
    m_block.merge(footerRow, 0, 1, columns);
    m_block.setFontSize(footerRow, 0, 1, columns, request.footerFontSize);
    m_block.setAlignment(footerRow, 0, 1, columns, TopLeft);
    const int pageNumberRow = m_block.appendRow();
    m_block.merge(pageNumberRow, 0, 1, columns);
    m_block.setAlignment(pageNumberRow, 0, 1, columns, MiddleCentre);
    m_block.setFontSize(pageNumberRow, 0, 1, columns, request.footerFontSize);
    m_block.setFontStyle(captionRow, 0, 1, columns, Bold);

    PageSetup &setup = m_block.pageSetup;
    // Set to the whole block, so each block prints as one page: with 23 data rows that is 5 + 23 +
    // 3 = 31 rows.
    setup.rowsPerPage = m_block.rowCount();
    setup.landscape = request.landscape;
    setup.leftMargin = documentLeftMargin;
    setup.topMargin = documentTopMargin;
    setup.rightMargin = documentRightMargin;
    setup.bottomMargin = documentBottomMargin;
    const int width = m_block.totalWidth();
    // A block wider than the template's printable width is shrunk to the paper, a narrower one is
    // fitted to it, and an equal one keeps the template's zoom.
    if (width > templateWidth)
        setup.zoom = PageSetup::ShrinkToPaper;
    else if (width < templateWidth)
        setup.zoom = PageSetup::FitPaper;
    m_block.setFontName(titleRow, 0, 1, columns, titleFont);
    m_block.setFontSize(titleRow, 0, 1, columns, titleFontSize);
    m_block.setAlignment(captionRow, 0, 1, columns, MiddleCentre);
    m_block.setFontSize(captionRow, 0, 1, columns, request.rowFontSize);
}

int TemplateReport::pageCount() const
{
    const int perPage = m_request.rowsPerPage;
    // Ceiling division: 47 rows at 23 a page give 2 + 1 = 3 pages, and no rows give no pages.
    return m_rowCount / perPage + (m_rowCount % perPage != 0 ? 1 : 0);
}

ReportTable TemplateReport::page(int index) const
{
    ReportTable block = m_block;
    const int perPage = m_request.rowsPerPage;
    const int first = index * perPage;
    // The last page gets the remainder: with 47 rows and 23 a page, index 2 starts at row 46 and
    // takes 1 row.
    const int rows = qBound(0, m_rowCount - first, perPage);
    double subtotal = 0;
    for (int j = 0; j < rows; ++j) {
        for (int k = 0; k < m_columns.size(); ++k)
            block.setText(firstDataRow + j, k, m_columns.at(k).at(first + j));
        subtotal += m_sums.at(first + j);
    }
    // Computed from the full block before any rows are removed, so the three trailing rows are
    // filled at their block positions and then move up with the removal.
    const int totalsRow = firstDataRow + perPage;
    block.setText(totalsRow, 0, reportTotalsText(m_grandTotal, subtotal));
    block.setText(totalsRow + 1, 0, m_request.footerText);
    block.setText(totalsRow + 2, 0, reportPageNumberText(index + 1, pageCount()));
    // The last page ends after its last row: the totals, footer and page number follow it.
    if (rows < perPage)
        block.removeRows(firstDataRow + rows, perPage - rows);
    return block;
}

} // namespace cxycg
