// How fast the forms filled from a template are: the profit statement and the invoice detail of
// a list of 10,000 approved lines (239 and 271 pages). Prints the time to fill each form and to
// draw its first page, the pages a second of its complete PDF beside the floor's (pdf_floor.h),
// alternated, and the peak memory of the process.
//
//   form_bench [--rows N] [--runs N] [--png DIR] [--pdf DIR]
//
// With --png it also writes the first page of each form (profit_statement.png,
// invoice_detail.png) as pictures into DIR, for a look at them; with --pdf it keeps each form's
// PDF in DIR ("profit statement.pdf", "invoice detail.pdf").
// Runs on the offscreen platform unless another is chosen.

#include "bench_support.h"
#include "data/row_source.h"
#include "data/text_forms.h"
#include "pdf_floor.h"
#include "printing/filled_forms.h"
#include "printing/form_templates.h"
#include "printing/report_renderer.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QPainter>
#include <QTextStream>
#include <sys/resource.h>

namespace {

using namespace cxycg;
using namespace cxycg::bench;
using namespace Qt::StringLiterals;

// Approved lines as the approval preview lists them in its profit layout, made up front so
// that only the forms are timed.
class ProfitLayoutRows : public RowSource {
public:
    explicit ProfitLayoutRows(int rows)
    {
        static const QStringList goods = {u"PVC线管"_s, u"镀锌钢管"_s, u"膨胀螺丝"_s,
                                          u"铜芯电线BV-2.5"_s, u"防水胶带"_s};
        static const QStringList sizes = {u"Φ20"_s, u"DN25×3.25"_s, u"M8×80"_s, u"100米/卷"_s,
                                          u"50mm×10m"_s};
        static const QStringList units = {u"根"_s, u"米"_s, u"套"_s, u"卷"_s, u"卷"_s};
        m_rows.reserve(rows);
        for (int row = 0; row < rows; ++row) {
            const double quantity = row % 50 + 1;
            const double purchase = (row % 997) / 10.0 + 1;
            const double sale = purchase * 1.18;
            m_rows.append({QString::number(row + 1), u"2026-04-08 00:00:00"_s, u"锦绣华庭B区59"_s,
                           goods.at(row % 5), sizes.at(row % 5), units.at(row % 5),
                           plainNumberText(quantity), twoDecimalText(purchase),
                           twoDecimalText(sale), twoDecimalText(quantity * purchase),
                           twoDecimalText(quantity * sale),
                           u"CD%1"_s.arg(row + 1, 6, 10, QChar(u'0'))});
        }
    }
    int rowCount() const override { return static_cast<int>(m_rows.size()); }
    int columnCount() const override { return 12; }
    QString caption(int column) const override { return QString::number(column); }
    int columnWidth(int) const override { return 80; }
    QString text(int row, int column) const override { return m_rows.at(row).at(column); }

private:
    QList<QStringList> m_rows;
};

QImage firstPage(const ReportDocument &document)
{
    constexpr double dotsPerMillimetre = 6;
    const PageSetup setup = document.pageSetup();
    QImage page(qRound(setup.pageWidth() / 10.0 * dotsPerMillimetre),
                qRound(setup.pageHeight() / 10.0 * dotsPerMillimetre), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    paintReportPage(painter, dotsPerMillimetre, document.page(0), setup,
                    reportScale(document, setup));
    return page;
}

} // namespace

int main(int argc, char *argv[])
{
    preferOffscreenPlatform();
    QApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption rowsOption(u"rows"_s, u"rows in the list"_s, u"N"_s, u"10000"_s);
    parser.addOption(rowsOption);
    const QCommandLineOption pngOption(u"png"_s, u"write pictures into DIR"_s, u"DIR"_s);
    parser.addOption(pngOption);
    const QCommandLineOption pdfOption(u"pdf"_s, u"keep the PDFs in DIR"_s, u"DIR"_s);
    parser.addOption(pdfOption);
    const QCommandLineOption runsOption(
        u"runs"_s, u"PDFs written of each, alternated with the floor"_s, u"N"_s, u"3"_s);
    parser.addOption(runsOption);
    parser.addHelpOption();
    parser.process(application);
    QTextStream out(stdout);
    return runBench(out, [&] {
        const int rows = positiveNumber(parser, rowsOption, 10000);
        const int runs = positiveNumber(parser, runsOption, 3);
        const ProfitLayoutRows list(rows);
        QString error;
        ReportTable profitForm;
        ReportTable invoiceForm;
        require(loadReportTable(shippedFormTemplatePath(profitStatementTemplateName()), &profitForm,
                                &error),
                u"template"_s, error);
        require(loadReportTable(shippedFormTemplatePath(invoiceDetailTemplateName()), &invoiceForm,
                                &error),
                u"template"_s, error);
        out << "forms of " << grouped(rows) << " rows\n";

        const auto measure = [&](const QString &name, const auto &fill, const QString &picture) {
            QElapsedTimer timer;
            timer.start();
            std::unique_ptr<FilledForm> form = fill();
            require(form != nullptr, name, error);
            const double fillMs = elapsedMs(timer);
            timer.restart();
            const QImage page = firstPage(*form);
            const double pageMs = elapsedMs(timer);
            out << name << ": fill " << milliseconds(fillMs) << " ms, first page "
                << milliseconds(pageMs) << " ms\n";
            comparePdfWithFloor(out, *form, name, runs, parser.value(pdfOption));
            if (parser.isSet(pngOption)) {
                const QString path = parser.value(pngOption) + u"/"_s + picture;
                require(page.save(path), u"png"_s, path);
            }
        };
        const DeliveryHeader header{u"澄溪苑项目部"_s, u"城西五金建材经营部"_s, u"王建国"_s,
                                    u"13800000000"_s};
        measure(
            u"profit statement"_s,
            [&] {
                return fillProfitStatement(profitForm, list, {header, u"2026年4月8日"_s}, &error);
            },
            u"profit_statement.png"_s);
        InvoiceDetailValues invoice;
        invoice.layout = ListLayout::Profit;
        invoice.header = InvoiceHeader{u"澄溪苑置业有限公司"_s, u"城西五金建材经营部"_s,
                                       u"3400231130"_s, u"澄溪苑二期B区59栋 水电安装材料"_s};
        invoice.invoiceNumber = u"08812345"_s;
        invoice.printDate = u"2026年4月8日"_s;
        invoice.taxFactor = 1.03;
        invoice.taxRate = 0.03;
        invoice.taxRateText = u"3%"_s;
        measure(
            u"invoice detail"_s,
            [&] { return fillInvoiceDetail(invoiceForm, list, invoice, &error); },
            u"invoice_detail.png"_s);
        out << "peak memory: " << QString::number(peakMegabytes(), 'f', 0) << " MB\n";
    });
}
