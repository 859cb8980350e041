#pragma once

#include "printing/report_document.h"

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace cxycg {

class AdvancedGrid;
class Prompter;
class ReportPreview;

// What a grid printout shows: a title, the columns' captions and screen widths (0 for a hidden
// column, which is not printed), the data rows' texts, and an optional closing row across every
// column. It is a copy of the grid's texts taken when the printout is asked for, so the window's
// rows, ticks and selection stay as they are while the preview is open and afterwards.
struct GridPrintout {
    QString title;
    QStringList captions;
    QList<int> widths;
    QList<QStringList> rows;
    QString closingRow;
};

// The printout as pages of the report engine: the title in "微软雅黑" at size 50 and the
// captions at the top of every page, the rows ruled, the closing row in bold after the last row,
// the page number at the foot; landscape A4, the columns spread over the page's width in the
// proportions of the screen.
class GridReport : public ReportDocument {
public:
    explicit GridReport(GridPrintout printout);

    int pageCount() const override;
    ReportTable page(int index) const override;
    PageSetup pageSetup() const override { return m_setup; }

    int rowsPerPage() const { return m_rowsPerPage; }
    const GridPrintout &printout() const { return m_printout; }

private:
    GridPrintout m_printout;
    QList<int> m_columns;     // the printed columns of the printout
    QList<int> m_printWidths; // in tenths of a millimetre
    PageSetup m_setup;
    int m_rowsPerPage = 1;
};

// The grid's texts as a printout: its header row (row 0) as the captions with the columns'
// widths, and every row below it.
GridPrintout gridPrintout(const AdvancedGrid &grid, const QString &title,
                          const QString &closingRow);

// Opens the printout in a preview window over the parent, in front, the whole page in sight.
ReportPreview *showGridPreview(GridPrintout printout, Prompter &prompter, QWidget *parent);

} // namespace cxycg
