#pragma once

#include "printing/filled_forms.h"

class QWidget;

namespace cxycg {

class Prompter;
class ReportPreview;
class RowSource;

// "打印盈利销售明细": the profit statement of a list in the profit layout, from the run
// directory's form template, opened in the print preview. Answers the preview, or null when
// nothing is printed: another layout (a warning), or a template that cannot be read (said to
// the user).
ReportPreview *printProfitStatement(const RowSource &rows, ListLayout layout,
                                    const ProfitStatementValues &values,
                                    const QString &runDirectory, Prompter &prompter,
                                    QWidget *parent = nullptr);

// "打印发票明细": asks for the invoice number, fills the invoice detail from the run directory's
// form template and opens it in the print preview. values.invoiceNumber is what the user types.
// Answers the preview, or null when nothing is printed: a template that cannot be read, a tax
// factor that cannot price the lines (said before the number is asked), or the number's box
// cancelled.
ReportPreview *printInvoiceDetail(const RowSource &rows, InvoiceDetailValues values,
                                  const QString &runDirectory, Prompter &prompter,
                                  QWidget *parent = nullptr);

} // namespace cxycg
