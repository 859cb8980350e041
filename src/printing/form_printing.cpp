/*
 * Opens the profit statement and the invoice detail in the print preview. Each loads its template
 * from the run directory, fills it through filled_forms and hands the document to a new
 * ReportPreview. Every failure is told to the user and answered with null. A template lacking the
 * form's cells is reported as unread, with its real reason only in the log.
 */
#include "printing/form_printing.h"

#include "printing/form_templates.h"
#include "printing/report_preview.h"
#include "widgets/prompter.h"

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

// One message for a template that cannot be read and for one that lacks the form's cells.
const QString templateNotRead = u"打印模板未读取！！！"_s;

// The form's template from the run directory; the user is told when it cannot be read.
bool loadForm(const QString &runDirectory, const QString &name, ReportTable *form,
              Prompter &prompter, QWidget *parent)
{
    QString error;
    // loadReportTable's own reason goes to the log; the user sees only templateNotRead.
    if (loadReportTable(formTemplatePath(runDirectory, name), form, &error))
        return true;
    qWarning("%s", qPrintable(error));
    prompter.message(parent, templateNotRead);
    return false;
}

ReportPreview *openPreview(std::unique_ptr<FilledForm> form, Prompter &prompter, QWidget *parent)
{
    // The preview shares the document through the shared_ptr. The window is shown, raised and
    // activated so that it comes to the front.
    auto *preview =
        new ReportPreview(std::shared_ptr<const ReportDocument>(std::move(form)), prompter, parent);
    preview->show();
    preview->raise();
    preview->activateWindow();
    return preview;
}

} // namespace

ReportPreview *printProfitStatement(const RowSource &rows, ListLayout layout,
                                    const ProfitStatementValues &values,
                                    const QString &runDirectory, Prompter &prompter,
                                    QWidget *parent)
{
    // Only the profit layout has the purchase and sale columns the statement reads, so any other
    // layout is refused before the template is loaded.
    if (layout != ListLayout::Profit) {
        prompter.message(parent, u"打印销售明细只能选择第一项盈利模板！！"_s, u"警告"_s,
                         PromptIcon::Warning);
        return nullptr;
    }
    ReportTable form;
    if (!loadForm(runDirectory, profitStatementTemplateName(), &form, prompter, parent))
        return nullptr;
    QString error;
    std::unique_ptr<FilledForm> filled = fillProfitStatement(form, rows, values, &error);
    if (!filled) {
        // A template without the form's cells is no template of this form.
        qWarning("%s", qPrintable(error));
        prompter.message(parent, templateNotRead);
        return nullptr;
    }
    return openPreview(std::move(filled), prompter, parent);
}

ReportPreview *printInvoiceDetail(const RowSource &rows, InvoiceDetailValues values,
                                  const QString &runDirectory, Prompter &prompter, QWidget *parent)
{
    ReportTable form;
    if (!loadForm(runDirectory, invoiceDetailTemplateName(), &form, prompter, parent))
        return nullptr;
    // Refused before the number is typed, which would otherwise be typed for nothing.
    const QString taxProblem = taxFactorProblem(values.taxFactor);
    if (!taxProblem.isEmpty()) {
        prompter.message(parent, taxProblem, u"警告"_s, PromptIcon::Warning);
        return nullptr;
    }
    const std::optional<QString> number =
        prompter.inputText(parent, u"发票号码输入"_s, u"提示：请手动输入动态发票号码！！！"_s);
    if (!number)
        return nullptr;
    // values is a copy, so the typed number replaces invoiceNumber here while the caller's stays
    // as it was.
    values.invoiceNumber = *number;
    QString error;
    std::unique_ptr<FilledForm> filled = fillInvoiceDetail(form, rows, values, &error);
    if (!filled) {
        qWarning("%s", qPrintable(error));
        prompter.message(parent, templateNotRead);
        return nullptr;
    }
    return openPreview(std::move(filled), prompter, parent);
}

} // namespace cxycg
