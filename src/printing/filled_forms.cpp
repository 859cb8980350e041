#include "printing/filled_forms.h"

#include "data/row_source.h"
#include "data/text_forms.h"
#include "masterdata/print_header_store.h"
#include "printing/template_report.h"

#include <cmath>
#include <limits>

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

// The columns both forms have; the last row each form's cells reach.
constexpr int formColumns = 10;
constexpr int profitStatementRows = 57;
constexpr int invoiceDetailRows = 51;

// The list's columns in the profit layout.
constexpr int serialColumn = 0;
constexpr int goodsColumn = 3;
constexpr int purchaseAmountColumn = 9;
constexpr int salesAmountColumn = 10;

// The profit statement's cells.
constexpr int profitFirstDataRow = 6;
constexpr int profitSubtotalRow = 48;

// The invoice detail's cells.
constexpr int invoiceFirstDataRow = 10;

bool formHasCells(const ReportTable &form, int rows, QString *error)
{
    if (form.rowCount() >= rows && form.columnCount() >= formColumns)
        return true;
    *error = u"打印模板只有 %1 行 %2 列，这张表要 %3 行 %4 列"_s.arg(form.rowCount())
                 .arg(form.columnCount())
                 .arg(rows)
                 .arg(formColumns);
    return false;
}

// A list's cell, empty where the list has no such column.
QString cellText(const RowSource &rows, int row, int column)
{
    return column < rows.columnCount() ? rows.text(row, column) : QString();
}

// A number as the list's text reads; a text that reads as no amount the ledger could hold
// ("1e400") counts nothing, as in every printed total.
double amountOf(const QString &text)
{
    const double value = numberFromText(text);
    return isRecordableNumber(value) ? value : 0;
}

// The value in whole fen as its two-decimal text prints it. Sums are taken of these, so a
// column adds up to its total as a reader adds the printed figures.
qint64 printedFen(double value)
{
    if (!isRecordableNumber(value))
        return 0;
    return std::llround(numberFromText(twoDecimalText(value)) * 100);
}

QString fenText(qint64 fen)
{
    return twoDecimalText(static_cast<double>(fen) / 100);
}

int pagesFor(int rows, int perPage)
{
    return rows / perPage + (rows % perPage != 0 ? 1 : 0);
}

// The fields of the header row of the kind with the name; none when no row has it.
bool findHeaderFields(Database &database, HeaderKind kind, const QString &name,
                      std::optional<QStringList> *fields)
{
    fields->reset();
    QList<PrintHeader> headers;
    if (!listPrintHeaders(database, kind, &headers))
        return false;
    for (const PrintHeader &row : std::as_const(headers)) {
        if (row.name == name) {
            *fields = row.fields;
            break;
        }
    }
    return true;
}

} // namespace

bool findStatementHeader(Database &database, const QString &name,
                         std::optional<DeliveryHeader> *found)
{
    found->reset();
    std::optional<QStringList> fields;
    if (!findHeaderFields(database, HeaderKind::Statement, name, &fields))
        return false;
    // The fields in the order of headerFieldColumns(): 收货单位, 送货单位, 联系人, 电话.
    if (fields)
        *found =
            DeliveryHeader{fields->value(0), fields->value(1), fields->value(2), fields->value(3)};
    return true;
}

bool findInvoiceHeader(Database &database, const QString &name, std::optional<InvoiceHeader> *found)
{
    found->reset();
    std::optional<QStringList> fields;
    if (!findHeaderFields(database, HeaderKind::Invoice, name, &fields))
        return false;
    // 购买方名称, 销售方名称, 发票代码, 税备注 (then 号码, which the form does not print).
    if (fields)
        *found =
            InvoiceHeader{fields->value(0), fields->value(1), fields->value(2), fields->value(3)};
    return true;
}

FilledForm::FilledForm(const ReportTable &form) : m_form(form)
{
    PageSetup &setup = m_form.pageSetup;
    setup.rowsPerPage = m_form.rowCount();
    setup.landscape = false;
    setup.zoom = PageSetup::ShrinkToPaper;
}

ReportTable FilledForm::page(int index) const
{
    ReportTable page = m_form;
    for (const CellText &cell : m_pages.at(index))
        page.setText(cell.row - 1, cell.column - 1, cell.text);
    return page;
}

// ---- Profit statement ------------------------------------------------------------------------

std::unique_ptr<FilledForm> fillProfitStatement(const ReportTable &form, const RowSource &rows,
                                                const ProfitStatementValues &values, QString *error)
{
    if (!formHasCells(form, profitStatementRows, error))
        return nullptr;
    const int rowCount = rows.rowCount();
    qint64 purchaseTotal = 0;
    qint64 salesTotal = 0;
    for (int row = 0; row < rowCount; ++row) {
        purchaseTotal += printedFen(amountOf(cellText(rows, row, purchaseAmountColumn)));
        salesTotal += printedFen(amountOf(cellText(rows, row, salesAmountColumn)));
    }
    const qint64 profit = salesTotal - purchaseTotal;
    // No sales, no margin: a dash instead of the "inf%" or "nan%" of a division by 0.
    const QString margin =
        salesTotal == 0
            ? u"—"_s
            : twoDecimalText(static_cast<double>(profit) / static_cast<double>(salesTotal) * 100) +
                  u"%"_s;

    // The form's cells of the list's columns: 商品名称 spans the form's columns 2 and 3.
    const int listColumns[] = {serialColumn, goodsColumn, 4, 5, 6, 7, 8, 9, 10};
    const int formColumnsOf[] = {1, 2, 4, 5, 6, 7, 8, 9, 10};

    auto filled = std::make_unique<FilledForm>(form);
    const int pages = pagesFor(rowCount, profitStatementRowsPerPage);
    for (int p = 0; p < pages; ++p) {
        QList<FilledForm::CellText> texts;
        if (values.header) {
            texts << FilledForm::CellText{1, 1, values.header->deliveringUnit}
                  << FilledForm::CellText{3, 3, values.header->receivingUnit}
                  << FilledForm::CellText{4, 3, values.header->deliveringUnit}
                  << FilledForm::CellText{3, 9, values.header->contact}
                  << FilledForm::CellText{4, 9, values.header->telephone};
        }
        texts << FilledForm::CellText{2, 10, values.printDate};
        qint64 pagePurchase = 0;
        qint64 pageSales = 0;
        for (int j = 0; j < profitStatementRowsPerPage; ++j) {
            const int row = p * profitStatementRowsPerPage + j;
            const bool listed = row < rowCount;
            for (int k = 0; k < 9; ++k) {
                texts << FilledForm::CellText{profitFirstDataRow + j, formColumnsOf[k],
                                              listed ? cellText(rows, row, listColumns[k])
                                                     : QString()};
            }
            if (listed && !cellText(rows, row, serialColumn).isEmpty()) {
                pagePurchase += printedFen(amountOf(cellText(rows, row, purchaseAmountColumn)));
                pageSales += printedFen(amountOf(cellText(rows, row, salesAmountColumn)));
            }
        }
        texts << FilledForm::CellText{profitSubtotalRow, 9, fenText(pagePurchase)}
              << FilledForm::CellText{profitSubtotalRow, 10, fenText(pageSales)}
              << FilledForm::CellText{50, 9, fenText(purchaseTotal)}
              << FilledForm::CellText{50, 10, fenText(salesTotal)}
              << FilledForm::CellText{51, 9, fenText(profit)} << FilledForm::CellText{52, 9, margin}
              << FilledForm::CellText{53, 7,
                                      chineseCapitalText(static_cast<double>(salesTotal) / 100)}
              << FilledForm::CellText{57, 4, reportPageNumberText(p + 1, pages)};
        filled->addPage(std::move(texts));
    }
    return filled;
}

// ---- Invoice detail --------------------------------------------------------------------------

QString taxFactorProblem(double taxFactor)
{
    if (std::isfinite(taxFactor) && taxFactor > 0)
        return {};
    return u"税率未设置：Q税率为空或不大于0，无法算出发票明细的不含税单价、金额和税额。\n"
           u"请在“系统默认设置”窗口的“设置税率及欠款”页填写Q税率（如1.03）和H税率（如0.03），"
           u"保存后再打印发票明细。"_s;
}

QString nineDecimalText(double value)
{
    constexpr qint64 unitsPerOne = 1000000000;
    const double scaled = std::fabs(value) * unitsPerOne;
    // Past 2^53 a double holds no fraction to round, nor every whole unit.
    if (!(scaled < 9e15))
        return QString::number(value, 'f', 9);
    // Rounded half up; a value stored a hair below a half rounds the way its decimal text reads.
    const double read = scaled + scaled * 8 * std::numeric_limits<double>::epsilon();
    double whole = std::floor(read);
    if (read - whole >= 0.5)
        whole += 1;
    const auto units = static_cast<qint64>(whole);
    QString text = QString::number(units / unitsPerOne) + u'.' +
                   QString::number(units % unitsPerOne).rightJustified(9, u'0');
    if (value < 0 && units != 0)
        text.prepend(u'-');
    return text;
}

std::unique_ptr<FilledForm> fillInvoiceDetail(const ReportTable &form, const RowSource &rows,
                                              const InvoiceDetailValues &values, QString *error)
{
    if (!formHasCells(form, invoiceDetailRows, error))
        return nullptr;
    const QString taxProblem = taxFactorProblem(values.taxFactor);
    if (!taxProblem.isEmpty()) {
        *error = taxProblem;
        return nullptr;
    }
    const double q = values.taxFactor;
    const double h = values.taxRate;
    // The profit layout lists the sale price and amount in columns 8 and 10; the other two
    // layouts their own price and amount in 7 and 8.
    const bool profitLayout = values.layout == ListLayout::Profit;
    const int priceColumn = profitLayout ? 8 : 7;
    const int amountColumn = profitLayout ? 10 : 8;
    const bool fillRows = values.layout != ListLayout::None;
    const int listColumns[] = {serialColumn, goodsColumn, 4, 5, 6};
    const int formColumnsOf[] = {1, 2, 4, 5, 6};

    auto filled = std::make_unique<FilledForm>(form);
    const int rowCount = rows.rowCount();
    const int pages = pagesFor(rowCount, invoiceDetailRowsPerPage);
    qint64 runningNet = 0;
    qint64 runningTax = 0;
    for (int p = 0; p < pages; ++p) {
        QList<FilledForm::CellText> texts;
        texts << FilledForm::CellText{51, 8, values.printDate};
        if (values.header) {
            texts << FilledForm::CellText{3, 3, values.header->buyer}
                  << FilledForm::CellText{5, 3, values.header->seller}
                  << FilledForm::CellText{7, 4, values.header->invoiceCode}
                  << FilledForm::CellText{49, 2, values.header->taxRemark};
        }
        // The number typed belongs to this invoice whether or not a header row was found.
        texts << FilledForm::CellText{7, 6, values.invoiceNumber};
        qint64 pageNet = 0;
        qint64 pageTax = 0;
        for (int j = 0; j < invoiceDetailRowsPerPage; ++j) {
            const int row = p * invoiceDetailRowsPerPage + j;
            const int formRow = invoiceFirstDataRow + j;
            const bool listed = fillRows && row < rowCount;
            for (int k = 0; k < 5; ++k) {
                texts << FilledForm::CellText{formRow, formColumnsOf[k],
                                              listed ? cellText(rows, row, listColumns[k])
                                                     : QString()};
            }
            if (!listed || cellText(rows, row, serialColumn).isEmpty()) {
                for (int column = 7; column <= 10; ++column)
                    texts << FilledForm::CellText{formRow, column, QString()};
                continue;
            }
            const double price = amountOf(cellText(rows, row, priceColumn));
            const qint64 amount = printedFen(amountOf(cellText(rows, row, amountColumn)));
            // The tax as printed, and the amount without tax as the rest of the amount, so
            // that the two printed figures of a line add up to its amount with tax.
            const qint64 tax = printedFen(static_cast<double>(amount) / 100 / q * h);
            const qint64 net = amount - tax;
            texts << FilledForm::CellText{formRow, 7, nineDecimalText(price / q)}
                  << FilledForm::CellText{formRow, 8, fenText(net)}
                  << FilledForm::CellText{formRow, 9, values.taxRateText}
                  << FilledForm::CellText{formRow, 10, fenText(tax)};
            pageNet += net;
            pageTax += tax;
        }
        runningNet += pageNet;
        runningTax += pageTax;
        texts << FilledForm::CellText{47, 8, fenText(pageNet)}
              << FilledForm::CellText{47, 10, fenText(pageTax)}
              << FilledForm::CellText{48, 8, fenText(runningNet)}
              << FilledForm::CellText{48, 10, fenText(runningTax)}
              << FilledForm::CellText{7, 8, reportPageNumberText(p + 1, pages)};
        filled->addPage(std::move(texts));
    }
    return filled;
}

} // namespace cxycg
