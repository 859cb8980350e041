#pragma once

#include "data/session.h"
#include "printing/report_document.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

// The printed forms filled from the approval preview's list into a form template: the profit
// statement and the invoice detail. Filling is a function of the list's rows and the print
// texts alone; asking for the invoice number and opening the preview are form_printing's.
namespace cxycg {

class Database;
class RowSource;

// The layout the approval preview lists the approved lines in. It decides which of the list's
// columns hold the prices and amounts.
enum class ListLayout { None, Profit, Purchase, Sales };

// The invoice half of a print header row.
struct InvoiceHeader {
    QString buyer;       // 购买方名称
    QString seller;      // 销售方名称
    QString invoiceCode; // 发票代码
    QString taxRemark;   // 税备注
};

// The first print header row (in table order) of the name, when there is one. False when the
// store failed (its words in lastError()).
bool findStatementHeader(Database &database, const QString &name,
                         std::optional<DeliveryHeader> *found);
bool findInvoiceHeader(Database &database, const QString &name,
                       std::optional<InvoiceHeader> *found);

// A form template filled page by page: every page is the template with that page's texts written
// into its cells, made when the page is asked for.
class FilledForm : public ReportDocument {
public:
    // A text for a cell of the form, its row and column counted from 1 as the form's reader
    // counts them.
    struct CellText {
        int row;
        int column;
        QString text;
    };

    // The template is one page: a page break after its last row, portrait, shrunk to the paper
    // only when it is wider or taller.
    explicit FilledForm(const ReportTable &form);

    void addPage(QList<CellText> texts) { m_pages.append(std::move(texts)); }

    int pageCount() const override { return static_cast<int>(m_pages.size()); }
    ReportTable page(int index) const override;
    PageSetup pageSetup() const override { return m_form.pageSetup; }

private:
    ReportTable m_form;
    QList<QList<CellText>> m_pages;
};

// ---- Profit statement ------------------------------------------------------------------------

struct ProfitStatementValues {
    // The print header row of the configured statement header; without one the form keeps the
    // template's texts in the header cells.
    std::optional<DeliveryHeader> header;
    QString printDate;
};

constexpr int profitStatementRowsPerPage = 42;

// The profit statement of the list in the profit layout (序号, date, site, goods, 规格,
// unit, quantity, purchase price, sale price, purchase amount, sale amount, ...): 42 rows a page
// with the page's subtotals, and on every page the totals of all rows, the profit, the margin
// and the sales total in capitals. Null, with the reason, when the template lacks the form's
// cells.
std::unique_ptr<FilledForm> fillProfitStatement(const ReportTable &form, const RowSource &rows,
                                                const ProfitStatementValues &values,
                                                QString *error);

// ---- Invoice detail --------------------------------------------------------------------------

struct InvoiceDetailValues {
    ListLayout layout = ListLayout::None;
    // The print header row of the configured invoice header; without one the form keeps the
    // template's texts in the buyer, seller, code and remark cells.
    std::optional<InvoiceHeader> header;
    QString invoiceNumber;
    QString printDate;
    double taxFactor = 0; // Q: a price with tax ÷ Q is the price without tax
    double taxRate = 0;   // H: the tax on an amount without tax
    QString taxRateText;
};

constexpr int invoiceDetailRowsPerPage = 37;

// Why the tax factor cannot price an invoice (empty or 0, as on a new installation, where every
// line would print "inf"), naming the window where it is set; empty when it can.
QString taxFactorProblem(double taxFactor);

// The invoice detail of the list: 37 rows a page, each with its price and amount without tax,
// the tax rate and the tax, with the page's sums and the sums of all pages so far. Null, with
// the reason, when the template lacks the form's cells or the tax factor cannot price it.
std::unique_ptr<FilledForm> fillInvoiceDetail(const ReportTable &form, const RowSource &rows,
                                              const InvoiceDetailValues &values, QString *error);

// A price without tax: nine decimals, rounded half up as the two-decimal text rounds.
QString nineDecimalText(double value);

} // namespace cxycg
