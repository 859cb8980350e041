#pragma once

#include "printing/report_document.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace cxycg {

class RowSource;

// What a caller asks the template report for.
struct ReportRequest {
    QString title;
    QList<int> printedColumns; // source columns, in print order
    QList<int> columnWidths;   // one a printed column
    int rowFontSize = 24;      // captions, data and totals
    bool landscape = false;
    std::optional<QString> headerText; // none: the header row stays empty at its height
    QString footerText;
    int headerFontSize = 22;
    int footerFontSize = 22; // the footer and the page number
    int headerRowHeight = 85;
    int rowsPerPage = 23;
    int sumColumn = -1; // the source column the totals line adds up
};

// The template report: every page one block of a title, an optional header text, the column
// captions, the page's data rows (ruled), a totals line with the grand total, the grand total in
// Chinese capitals and the page's subtotal, a footer text and the page number.
//
// Building it reads the printed columns and the sum column of every row once and keeps them, so
// the document stands on its own after the source window has gone; a page's block is filled when
// the page is asked for.
class TemplateReport : public ReportDocument {
public:
    // Told the number of rows read so far, now and then while the rows are read.
    using Progress = std::function<void(int rowsRead)>;

    // Null, with the reason, when the request cannot make a document: no rows per page, or a
    // column width or printed column missing.
    static std::unique_ptr<TemplateReport> build(const RowSource &source,
                                                 const ReportRequest &request,
                                                 const Progress &progress, QString *error);

    int pageCount() const override;
    ReportTable page(int index) const override;
    PageSetup pageSetup() const override { return m_block.pageSetup; }
    // The block with all its rows: the short last page is scaled as the full ones, also when it
    // is the only page.
    QSize fittedExtent() const override { return {m_block.totalWidth(), m_block.totalHeight()}; }

    int rowCount() const { return m_rowCount; }
    // The sum column over all rows, 0 when the sum column is not printed.
    double grandTotal() const { return m_grandTotal; }

    // The block's rows: where the data rows start, and the three rows after them.
    static constexpr int titleRow = 2;
    static constexpr int headerRow = 3;
    static constexpr int captionRow = 4;
    static constexpr int firstDataRow = 5;

private:
    TemplateReport() = default;
    void layOutBlock(const RowSource &source);

    ReportRequest m_request;
    ReportTable m_block;
    int m_rowCount = 0;
    QList<QList<QString>> m_columns; // the printed cells, a list a printed column
    QList<double> m_sums;            // the sum column read as numbers, a row each
    double m_grandTotal = 0;
};

// The totals line of a page, as printed.
QString reportTotalsText(double grandTotal, double pageSubtotal);
// "第p页 / 共N页".
QString reportPageNumberText(int page, int pages);

} // namespace cxycg
