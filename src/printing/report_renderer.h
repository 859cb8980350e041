#pragma once

#include "printing/report_table.h"

#include <QSize>
#include <QString>

class QPainter;

namespace cxycg {

class ReportDocument;

// How much a block of the extent (width and height in tenths of a millimetre) is scaled on
// paper: a percentage as given, or fitted to the printable area. Fitting takes the smaller of
// the width's and the height's fit, so a block never spills off its page; "shrink" fits only a
// block that is too large.
double reportScale(const QSize &extent, const PageSetup &setup);
// The one scale of every page of the document: its fitted extent's.
double reportScale(const ReportDocument &document, const PageSetup &setup);

// Paints a page's block onto the painter's device, whose (0, 0) is the paper's top-left corner
// and which has dotsPerMillimetre dots a millimetre: the block at the setup's margins, scaled by
// scale (the document's reportScale(), so its pages match).
void paintReportPage(QPainter &painter, double dotsPerMillimetre, const ReportTable &block,
                     const PageSetup &setup, double scale);

// Said when a document without pages is to be printed or saved.
QString nothingToPrintText();

// Writes every page of the document into a PDF file, a page at a time. False with the reason
// when the file cannot be written, or the document has no page (no file is made then: a PDF
// holds one page at least, which would be blank).
bool writeReportPdf(const ReportDocument &document, const PageSetup &setup, const QString &fileName,
                    QString *error);

} // namespace cxycg
