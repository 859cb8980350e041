// How fast a long delivery note is on screen and on paper: a list of 100,000 rows (4,348 pages
// of 23 rows) printed through the template report. Prints the time to the first preview page,
// the time each repaint of that page takes, the pages a second of the complete PDF beside the
// floor's (pdf_floor.h), alternated, and the peak memory of the process.
//
//   report_bench [--rows N] [--runs N] [--png DIR] [--pdf DIR]
//
// With --png it also writes the first page (first_page.png) and the preview window
// (preview.png) as pictures into DIR, for a look at them; with --pdf it keeps the PDF in DIR
// ("delivery note.pdf").
// Runs on the offscreen platform unless another is chosen.

#include "bench_support.h"
#include "data/row_source.h"
#include "data/session.h"
#include "data/text_forms.h"
#include "pdf_floor.h"
#include "printing/delivery_documents.h"
#include "printing/report_preview.h"
#include "printing/report_printing.h"
#include "printing/report_renderer.h"
#include "printing/template_report.h"
#include "widgets/scripted_prompter.h"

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

// Rows as a sales list holds them, made up front so that only the report is timed.
class ListRows : public RowSource {
public:
    explicit ListRows(int rows)
    {
        m_rows.reserve(rows);
        for (int row = 0; row < rows; ++row) {
            const double quantity = row % 50 + 1;
            const double price = (row % 997) / 10.0 + 1;
            m_rows.append({QString::number(row + 1), u"锦绣华庭B区59"_s, u"2026年4月8日"_s,
                           u"PVC线管"_s, u"Φ20"_s, u"根"_s, plainNumberText(quantity),
                           plainNumberText(price), twoDecimalText(quantity * price)});
        }
    }
    int rowCount() const override { return static_cast<int>(m_rows.size()); }
    int columnCount() const override { return 9; }
    QString caption(int column) const override
    {
        static const QStringList captions = {u"序号"_s,     u"仓库名称"_s, u"入库日期"_s,
                                             u"商品名称"_s, u"规格"_s,     u"单位"_s,
                                             u"数量"_s,     u"采购单价"_s, u"采购金额"_s};
        return captions.at(column);
    }
    int columnWidth(int) const override { return 80; }
    QString text(int row, int column) const override { return m_rows.at(row).at(column); }

private:
    QList<QStringList> m_rows;
};

} // namespace

int main(int argc, char *argv[])
{
    preferOffscreenPlatform();
    QApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption rowsOption(u"rows"_s, u"rows in the list"_s, u"N"_s, u"100000"_s);
    parser.addOption(rowsOption);
    const QCommandLineOption pngOption(u"png"_s, u"write pictures into DIR"_s, u"DIR"_s);
    parser.addOption(pngOption);
    const QCommandLineOption pdfOption(u"pdf"_s, u"keep the PDF in DIR"_s, u"DIR"_s);
    parser.addOption(pdfOption);
    const QCommandLineOption runsOption(u"runs"_s, u"PDFs written, alternated with the floor"_s,
                                        u"N"_s, u"3"_s);
    parser.addOption(runsOption);
    parser.addHelpOption();
    parser.process(application);
    QTextStream out(stdout);
    return runBench(out, [&] {
        const int rows = positiveNumber(parser, rowsOption, 100000);
        const int runs = positiveNumber(parser, runsOption, 3);
        const ListRows list(rows);
        const DeliveryHeader header{u"澄溪苑项目部"_s, u"城西五金"_s, u"王建国"_s,
                                    u"13800000000"_s};
        const ReportRequest request = deliveryNoteRequest(header, u"2026年12月14日"_s,
                                                          u"城西五金"_s, {0, 3, 4, 5, 6, 7, 8}, 8);
        out << "delivery note of " << grouped(rows)
            << " rows; memory before: " << QString::number(peakMegabytes(), 'f', 0) << " MB\n";

        ScriptedPrompter prompter;
        QElapsedTimer timer;
        timer.start();
        ReportPreview *preview = printReport(list, request, prompter);
        require(preview != nullptr, u"report"_s, u"refused"_s);
        const QImage first = preview->renderedPage();
        const double firstPageMs = elapsedMs(timer);
        require(!first.isNull(), u"first page"_s, u"not drawn"_s);
        out << "first preview page: " << milliseconds(firstPageMs) << " ms ("
            << grouped(preview->pageCount()) << " pages)\n";
        // What every repaint of the page on show costs the event loop, at the fitted size the
        // preview opens on (on a small view drawn larger and shrunk).
        timer.restart();
        constexpr int repaints = 20;
        for (int i = 0; i < repaints; ++i)
            preview->renderedPage();
        out << "repaint of the page on show: " << milliseconds(elapsedMs(timer) / repaints)
            << " ms (page " << preview->paperSize().width() << "×" << preview->paperSize().height()
            << " px)\n";

        QString error;
        auto report = TemplateReport::build(list, request, {}, &error);
        require(report != nullptr, u"report"_s, error);
        comparePdfWithFloor(out, *report, u"delivery note"_s, runs, parser.value(pdfOption));
        out << "peak memory: " << QString::number(peakMegabytes(), 'f', 0) << " MB\n";
        if (parser.isSet(pngOption)) {
            const QString directory = parser.value(pngOption);
            constexpr double dotsPerMillimetre = 6;
            const PageSetup setup = report->pageSetup();
            QImage page(qRound(setup.pageWidth() / 10.0 * dotsPerMillimetre),
                        qRound(setup.pageHeight() / 10.0 * dotsPerMillimetre),
                        QImage::Format_RGB32);
            page.fill(Qt::white);
            QPainter painter(&page);
            paintReportPage(painter, dotsPerMillimetre, report->page(0), setup,
                            reportScale(*report, setup));
            painter.end();
            require(page.save(directory + u"/first_page.png"_s), u"png"_s, directory);
            preview->resize(900, 1000);
            preview->setZoom(ReportPreview::Zoom::FitWidth);
            require(preview->grab().save(directory + u"/preview.png"_s), u"png"_s, directory);
        }
        delete preview;
    });
}
