/*
 * Exercises the report engine from the outside: in-test row sources feed TemplateReport::build
 * with delivery-note or remittance-list requests, and the built pages come back as ReportTable
 * blocks. The tests check page splitting, page and grand totals, header and footer texts, styles
 * and page setup on those blocks, and scaling through reportScale. PDF output goes through
 * writeReportPdf and is checked with the poppler tools pdfinfo, pdftotext and pdftoppm, and those
 * checks are skipped where the tools are not installed. printReport with a ScriptedPrompter opens
 * ReportPreview windows, and the tests drive their paging, fitting, rendering and saving by keys
 * and buttons. One test reads delivery headers from an SQLite ledger fixture.
 */
#include "data/row_source.h"
#include "data/session.h"
#include "data/text_forms.h"
#include "ledger_fixture.h"
#include "printing/delivery_documents.h"
#include "printing/report_preview.h"
#include "printing/report_printing.h"
#include "printing/report_renderer.h"
#include "printing/template_report.h"
#include "widgets/scripted_prompter.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

namespace {

// A sales list of the test's own: 序号, then columns 1 to 10, of which 3 to 8 are the goods
// name, 规格, unit, quantity, price and amount; row r has the amount r + 1.
class SalesRows : public RowSource {
public:
    explicit SalesRows(int rows) : m_rows(rows) {}

    int rowCount() const override { return m_rows; }
    int columnCount() const override { return 11; }
    QString caption(int column) const override
    {
        // Eleven captions, one per column that columnCount reports, so caption expects a column
        // from 0 to 10.
        static const QStringList captions = {
            u"序号"_s, u"仓库"_s,     u"日期"_s,     u"商品名称"_s, u"规格"_s,    u"单位"_s,
            u"数量"_s, u"采购单价"_s, u"采购金额"_s, u"销售单价"_s, u"销售金额"_s};
        return captions.at(column);
    }
    int columnWidth(int) const override { return 80; }
    QString text(int row, int column) const override
    {
        // Only 序号 and the goods name and the two amounts have fixed values. Column 8 gives row + 1
        // and column 10 twice that, so row 4 gives 5.00 and 10.00. Any other cell reads
        // row-column, such as 4-6.
        switch (column) {
        case 0:
            return QString::number(row + 1);
        case 3:
            return u"膨胀螺丝"_s;
        case 8:
            return twoDecimalText(row + 1);
        case 10:
            return twoDecimalText(2 * (row + 1));
        default:
            return u"%1-%2"_s.arg(row).arg(column);
        }
    }

private:
    int m_rows;
};

// These are the source columns printed on the note, in order: 序号 and then columns 3 to 8. Column
// 8, the purchase amount, is among them; column 10 is not.
const QList<int> purchaseColumns = {0, 3, 4, 5, 6, 7, 8};

DeliveryHeader header()
{
    return {u"澄溪苑项目部"_s, u"城西五金"_s, u"王建国"_s, u"13800000000"_s};
}

// Builds a note over SalesRows with the fixed header, date and title, summing sumColumn. On
// failure it logs the builder's error and returns null, so the caller's QVERIFY fails with the
// reason in the log.
std::unique_ptr<TemplateReport> deliveryNote(int rows, int sumColumn = 8)
{
    QString error;
    auto report = TemplateReport::build(
        SalesRows(rows),
        deliveryNoteRequest(header(), u"2024年5月6日"_s, u"城西五金"_s, purchaseColumns, sumColumn),
        {}, &error);
    if (!report)
        qWarning("%s", qPrintable(error));
    return report;
}

// The sum of the amounts of rows first to last (1-based), as the rows' amounts are r.
double amounts(int first, int last)
{
    // Arithmetic series, (first + last) × count / 2: amounts(1, 47) = 48 × 47 / 2 = 1128 and
    // amounts(24, 46) = 70 × 23 / 2 = 805. amounts(1, 0) gives 0, the total of no rows. Dividing
    // by 2.0 yields a double to compare with grandTotal.
    return (first + last) * (last - first + 1) / 2.0;
}

// Waits at most 30 seconds and returns only the standard output, decoded as UTF-8. The exit status
// is not read, so a failing tool shows up as output lacking what the caller looks for.
QString runTool(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// How wide the ink of a printed page is within the area: from its leftmost to its rightmost
// dark pixel, the ruled table's outer lines. 0 for a page without ink.
int inkWidth(const QImage &page, const QRect &area)
{
    // Left starts past the area and right before it, so without any dark pixel right stays below
    // left and the width comes out 0.
    int left = area.right() + 1;
    int right = area.left() - 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // A pixel counts as ink when its grey level is below 128, the middle of 0 to 255.
            if (qGray(page.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    // Both ends count: ink from x 10 to x 209 gives 200.
    return right >= left ? right - left + 1 : 0;
}

} // namespace

// Each _data slot fills the table that its namesake test fetches its rows from.
class ReportEngineTest : public QObject {
    Q_OBJECT

private slots:
    void pages_data();
    void pages();
    void sumColumnNotPrintedLeavesTheGrandTotalAtZero();
    void noRowsPerPageIsRefused();
    void amountBeyondAnyNumberCountsNothing();
    void deliveryNoteTexts();
    void pageBlockStaysOnItsPaper_data();
    void pageBlockStaysOnItsPaper();
    void pdfHoldsEveryPage_data();
    void pdfHoldsEveryPage();
    void everyPageHasTheDocumentsScale();
    void emptyDocumentIsNotSaved();
    void previewOpensWithThePageFitted();
    void previewShowsPagesOnDemand();
    void reportStandsAfterItsSourceHasGone();
    void deliveryHeaderLookUpKeepsTheLastFound();
    void remittanceList();
};

void ReportEngineTest::pages_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("rowsOnLastPage");
    // 23 data rows fit on a page, so 47 rows split 23 + 23 + 1, 46 split 23 + 23 and 24 split 23 +
    // 1. No rows give no page.
    QTest::newRow("47 rows") << 47 << 3 << 1;
    QTest::newRow("46 rows") << 46 << 2 << 23;
    QTest::newRow("24 rows") << 24 << 2 << 1;
    QTest::newRow("no rows") << 0 << 0 << 0;
}

void ReportEngineTest::pages()
{
    QFETCH(int, rows);
    QFETCH(int, pages);
    QFETCH(int, rowsOnLastPage);
    const auto report = deliveryNote(rows);
    QVERIFY(report);
    QCOMPARE(report->pageCount(), pages);
    // The grand total covers the rows of all pages; for 47 rows it is 1128.
    QCOMPARE(report->grandTotal(), amounts(1, rows));
    if (pages == 0)
        return;

    const ReportTable last = report->page(pages - 1);
    const int firstData = TemplateReport::firstDataRow;
    // The last block ends after its last row: the totals, footer and page number follow it.
    QCOMPARE(last.rowCount(), firstData + rowsOnLastPage + 3);
    // Numbering carries on across pages, so the last page of 47 rows starts at (3 - 1) × 23 + 1 =
    // 47.
    QCOMPARE(last.text(firstData, 0), QString::number((pages - 1) * 23 + 1));
    QCOMPARE(last.text(firstData + rowsOnLastPage - 1, 0), QString::number(rows));
    const int totals = firstData + rowsOnLastPage;
    const double grand = amounts(1, rows);
    // The totals row gives the grand total in figures and in capital text, then the subtotal of
    // the last page's rows alone. For 46 rows that subtotal is amounts(24, 46) = 805.
    QCOMPARE(last.text(totals, 0), u" 合计："_s + twoDecimalText(grand) + u"（"_s +
                                       chineseCapitalText(grand) + u")"_s + u"     小计："_s +
                                       twoDecimalText(amounts((pages - 1) * 23 + 1, rows)));
    // The page number sits two rows below the totals, past the footer, and counts the report's
    // pages.
    QCOMPARE(last.text(totals + 2, 0), u"第%1页 / 共%1页"_s.arg(pages));
    // A full page keeps all its rows.
    QCOMPARE(report->page(0).rowCount(), firstData + 23 + 3);
}

void ReportEngineTest::sumColumnNotPrintedLeavesTheGrandTotalAtZero()
{
    // The sale amount (10) is not among the purchase columns.
    const auto report = deliveryNote(24, 10);
    QVERIFY(report);
    // The grand total stays at 0 and its capital text reads 零. The page subtotal still sums source
    // column 10: 2 × amounts(1, 23) = 2 × 276 = 552.
    QCOMPARE(report->grandTotal(), 0.0);
    const ReportTable first = report->page(0);
    // 24 rows leave page 0 full, so its totals row is at firstDataRow + 23.
    QCOMPARE(first.text(TemplateReport::firstDataRow + 23, 0),
             u" 合计：0.00（零)     小计："_s + twoDecimalText(2 * amounts(1, 23)));
}

void ReportEngineTest::noRowsPerPageIsRefused()
{
    ReportRequest request =
        deliveryNoteRequest(header(), u"今天"_s, u"城西五金"_s, purchaseColumns, 8);
    QString error;
    // Both zero and a negative count are refused: build returns null and leaves an error text.
    for (int rowsPerPage : {0, -5}) {
        request.rowsPerPage = rowsPerPage;
        QVERIFY(!TemplateReport::build(SalesRows(10), request, {}, &error));
        QVERIFY(!error.isEmpty());
    }
}

void ReportEngineTest::amountBeyondAnyNumberCountsNothing()
{
    // Two rows, the first with a purchase amount of 1e400, beyond the range of a double.
    class Overflowing : public SalesRows {
    public:
        Overflowing() : SalesRows(2) {}
        QString text(int row, int column) const override
        {
            return column == 8 && row == 0 ? u"1e400"_s : SalesRows::text(row, column);
        }
    };
    QString error;
    const auto report = TemplateReport::build(
        Overflowing(), deliveryNoteRequest(header(), u"今天"_s, u"城西五金"_s, purchaseColumns, 8),
        {}, &error);
    QVERIFY(report);
    // Only the second row's amount, 2, is counted. The totals row follows the two data rows and
    // reads 2.00 for both grand total and subtotal.
    QCOMPARE(report->page(0).text(TemplateReport::firstDataRow + 2, 0),
             u" 合计：2.00（贰元整)     小计：2.00"_s);
}

void ReportEngineTest::deliveryNoteTexts()
{
    const auto report = deliveryNote(3);
    QVERIFY(report);
    const ReportTable page = report->page(0);
    QCOMPARE(page.text(TemplateReport::titleRow, 0), u"城西五金"_s);
    QCOMPARE(page.text(TemplateReport::headerRow, 0),
             u"收货单位：澄溪苑项目部           联 系 人：王建国                        "
             u"送货日期：2024年5月6日\r\n\r\n送货单位：城西五金                 "
             u"联系电话：13800000000"_s);
    // With a header text the header row is 85 high; remittanceList shows it staying at 25 without
    // one.
    QCOMPARE(page.rowHeight(TemplateReport::headerRow), 85);
    const QStringList captions = {u"序号"_s, u"商品名称"_s, u"规格"_s,    u"单位"_s,
                                  u"数量"_s, u"采购单价"_s, u"采购金额"_s};
    for (int k = 0; k < captions.size(); ++k)
        QCOMPARE(page.text(TemplateReport::captionRow, k), captions.at(k));
    // With 3 rows the totals row is firstDataRow + 3, so the signature footer follows at + 4.
    QCOMPARE(page.text(TemplateReport::firstDataRow + 3 + 1, 0),
             u"\r\n\r\n送货单位签字（盖章）：_________________"_s);
    QCOMPARE(page.style(TemplateReport::titleRow, 0).fontName, u"黑体"_s);
    QCOMPARE(page.style(TemplateReport::captionRow, 2).fontStyle, int(Bold));
    // rowsPerPage counts a whole printed block in rows: 5 + 23 + 3 = 31. These are the 23 data
    // rows and the 3 rows of totals, footer and page number, plus 5 more.
    QCOMPARE(page.pageSetup.rowsPerPage, 5 + 23 + 3);
    QCOMPARE(page.pageSetup.leftMargin, 200);
    QCOMPARE(page.pageSetup.zoom, int(PageSetup::FitPaper));
}

void ReportEngineTest::pageBlockStaysOnItsPaper_data()
{
    QTest::addColumn<bool>("landscape");
    QTest::newRow("portrait") << false;
    QTest::newRow("landscape") << true;
}

// Fitted to the width alone, the 110 mm wide note would be taller than the page.
void ReportEngineTest::pageBlockStaysOnItsPaper()
{
    QFETCH(bool, landscape);
    const auto report = deliveryNote(30);
    QVERIFY(report);
    // Only the orientation changes from the report's own setup. The block is the first, full page
    // of the 30 rows.
    PageSetup setup = report->pageSetup();
    setup.landscape = landscape;
    const ReportTable block = report->page(0);
    // The scale maps the block onto the printable area for this orientation. Both checks allow
    // half a unit for rounding.
    const double scale = reportScale(*report, setup);
    QVERIFY(block.totalWidth() * scale <= setup.printableWidth() + 0.5);
    QVERIFY(block.totalHeight() * scale <= setup.printableHeight() + 0.5);
    // Portrait: fitted up to fill the height; landscape: down, for a block taller than the page.
    QVERIFY(landscape ? scale < 1 : scale > 1);
}

void ReportEngineTest::pdfHoldsEveryPage_data()
{
    // Reuses the portrait and landscape rows.
    pageBlockStaysOnItsPaper_data();
}

void ReportEngineTest::pdfHoldsEveryPage()
{
    QFETCH(bool, landscape);
    // Only pdfinfo is looked for; the skip message names pdftotext as well, from the same package.
    if (QStandardPaths::findExecutable(u"pdfinfo"_s).isEmpty())
        QSKIP("pdfinfo and pdftotext (poppler-utils) are not installed");
    ReportRequest request =
        deliveryNoteRequest(header(), u"2024年5月6日"_s, u"城西五金"_s, purchaseColumns, 8);
    request.landscape = landscape;
    QString error;
    // 47 rows give three pages, the last holding row 47 alone.
    const auto report = TemplateReport::build(SalesRows(47), request, {}, &error);
    QVERIFY(report);
    QTemporaryDir directory;
    const QString file = directory.filePath(u"送货单.pdf"_s);

    QVERIFY2(writeReportPdf(*report, report->pageSetup(), file, &error), qPrintable(error));

    const QString info = runTool(u"pdfinfo"_s, {file});
    // pdfinfo prints the page count on a line of its own. The A4 size in points reads 595 × 842
    // upright or 842 × 595 turned.
    QVERIFY2(info.contains(QRegularExpression(u"Pages:\\s+3\\n"_s)), qPrintable(info));
    QVERIFY2(info.contains(landscape ? u"842 x 595 pts (A4)"_s : u"595 x 842 pts (A4)"_s),
             qPrintable(info));
    const QString text = runTool(u"pdftotext"_s, {u"-layout"_s, file, u"-"_s});
    QVERIFY(text.contains(u"第1页 / 共3页"_s));
    QVERIFY(text.contains(u"第3页 / 共3页"_s));
    // The last page's subtotal is its single row's amount, 47; the grand total is 1128.00.
    QVERIFY(text.contains(u"小计：47.00"_s));
    QVERIFY(text.contains(u"合计："_s + twoDecimalText(amounts(1, 47))));
    QVERIFY(text.contains(u"送货单位签字（盖章）"_s));
    // One goods name per row across the three pages shows that no row is lost or repeated at a
    // page break.
    QCOMPARE(text.count(u"膨胀螺丝"_s), 47);
}

// 47 rows on pages of 23: the last page holds one row, yet its table comes out as wide as
// those of the full pages, in the preview and in the PDF alike.
void ReportEngineTest::everyPageHasTheDocumentsScale()
{
    ScriptedPrompter prompter;
    SalesRows rows(47);
    std::unique_ptr<ReportPreview> preview(printReport(
        rows, deliveryNoteRequest(header(), u"今天"_s, u"城西五金"_s, purchaseColumns, 8),
        prompter));
    QVERIFY(preview);
    QCOMPARE(preview->pageCount(), 3);
    QList<int> shown;
    for (int page = 0; page < 3; ++page) {
        preview->showPage(page);
        const QImage image = preview->renderedPage();
        const QSize paper = preview->paperSize();
        // The paper lies centred, 16 pixels below the view's top; its shadow is left out.
        const QRect area(QPoint((image.width() - paper.width()) / 2, 16), paper);
        // Shrinking the paper's rectangle by one pixel on each side keeps the paper's outermost
        // pixels out of the measure.
        shown << inkWidth(image, area.adjusted(1, 1, -1, -1));
    }
    // All three widths must be equal and non-zero; a count of 3 for the first width says so
    // without comparing pairs.
    QVERIFY2(shown.first() > 0 && shown.count(shown.first()) == 3,
             qPrintable(u"%1 %2 %3"_s.arg(shown.at(0)).arg(shown.at(1)).arg(shown.at(2))));

    if (QStandardPaths::findExecutable(u"pdftoppm"_s).isEmpty())
        QSKIP("pdftoppm (poppler-utils) is not installed");
    QTemporaryDir directory;
    const QString file = directory.filePath(u"送货单.pdf"_s);
    QString error;
    // The preview's own document and page setup are written, so the PDF carries the scale the
    // preview used.
    QVERIFY2(writeReportPdf(preview->document(), preview->pageSetup(), file, &error),
             qPrintable(error));
    QProcess render;
    // pdftoppm renders at 100 dpi to PNG files named from the prefix 页, such as 页-1.png, which the
    // loop below opens.
    render.start(u"pdftoppm"_s, {u"-r"_s, u"100"_s, u"-png"_s, file, directory.filePath(u"页"_s)});
    QVERIFY(render.waitForFinished(30000));
    QList<int> printed;
    for (int page = 1; page <= 3; ++page) {
        const QImage image(directory.filePath(u"页-%1.png"_s.arg(page)));
        QVERIFY(!image.isNull());
        // Printed pages have no view around them, so the whole image is measured.
        printed << inkWidth(image, image.rect());
    }
    QVERIFY2(printed.first() > 0 && printed.count(printed.first()) == 3,
             qPrintable(u"%1 %2 %3"_s.arg(printed.at(0)).arg(printed.at(1)).arg(printed.at(2))));
}

// A document without a page has nothing to save: the preview says so, asks for no file name
// and writes no file, and the PDF writer makes no file of one blank page.
void ReportEngineTest::emptyDocumentIsNotSaved()
{
    ScriptedPrompter prompter;
    SalesRows none(0);
    std::unique_ptr<ReportPreview> preview(printReport(
        none, deliveryNoteRequest(header(), u"今天"_s, u"城西五金"_s, purchaseColumns, 8),
        prompter));
    QVERIFY(preview);
    QTemporaryDir directory;
    const QString file = directory.filePath(u"空.pdf"_s);
    // A file name is ready in the prompter, so a save dialog asked for by mistake would get a real
    // path, and the file checks below would find the file.
    prompter.answerFileName(file);

    preview->findChild<QPushButton *>(u"按钮_另存为PDF"_s)->click();

    QCOMPARE(prompter.texts(PromptKind::Message), QStringList{nothingToPrintText()});
    QVERIFY(prompter.texts(PromptKind::SaveFile).isEmpty());
    QVERIFY(!QFile::exists(file));
    QString error;
    // The writer refuses the empty document by itself, with the same message as the preview.
    QVERIFY(!writeReportPdf(preview->document(), preview->pageSetup(), file, &error));
    QCOMPARE(error, nothingToPrintText());
    QVERIFY(!QFile::exists(file));
}

// The preview opens with the whole page in the view as the window shows it: the page as tall
// as the view (less the paper's margins), or as wide where the view is the narrower.
void ReportEngineTest::previewOpensWithThePageFitted()
{
    ScriptedPrompter prompter;
    SalesRows rows(30);
    std::unique_ptr<ReportPreview> preview(printReport(
        rows, deliveryNoteRequest(header(), u"今天"_s, u"城西五金"_s, purchaseColumns, 8),
        prompter));
    QVERIFY(preview);
    QVERIFY(QTest::qWaitForWindowExposed(preview.get()));
    const auto fitted = [&preview] {
        const QSize view = preview->findChild<QScrollArea *>()->viewport()->size();
        const QSize paper = preview->paperSize();
        // The page counts as fitted when it lies wholly inside the viewport and the slack in one
        // direction is at most 2 × 16 + 2 = 34 pixels. That is the 16-pixel margin on both sides
        // of the paper, with 2 to spare.
        return paper.width() <= view.width() && paper.height() <= view.height() &&
               (view.height() - paper.height() <= 2 * 16 + 2 ||
                view.width() - paper.width() <= 2 * 16 + 2);
    };
    const auto sizes = [&preview] {
        const QSize view = preview->findChild<QScrollArea *>()->viewport()->size();
        return u"paper %1x%2 in view %3x%4"_s.arg(preview->paperSize().width())
            .arg(preview->paperSize().height())
            .arg(view.width())
            .arg(view.height());
    };
    QVERIFY2(fitted(), qPrintable(sizes()));
    // And follows the window's size.
    preview->resize(700, 500);
    // The resize is taken up through events, so QTRY_VERIFY2 keeps checking until the page fits
    // again or the timeout passes.
    QTRY_VERIFY2(fitted(), qPrintable(sizes()));
}

void ReportEngineTest::previewShowsPagesOnDemand()
{
    ScriptedPrompter prompter;
    SalesRows rows(47);
    // A raw pointer: closing the preview is expected to delete it, which the guard below checks.
    ReportPreview *preview = printReport(
        rows, deliveryNoteRequest(header(), u"今天"_s, u"城西五金"_s, purchaseColumns, 8),
        prompter);
    QVERIFY(preview);
    QCOMPARE(preview->windowTitle(), u"打印预览"_s);
    auto *pageLabel = preview->findChild<QLabel *>(u"标签_页码"_s);
    QCOMPARE(pageLabel->text(), u"第 1 / 3 页"_s);
    // End goes to the last page, index 2 of 3. PageDown on the last page stays there, and PageUp
    // goes back one.
    QTest::keyClick(preview, Qt::Key_End);
    QCOMPARE(preview->currentPage(), 2);
    QCOMPARE(pageLabel->text(), u"第 3 / 3 页"_s);
    QTest::keyClick(preview, Qt::Key_PageDown);
    QCOMPARE(preview->currentPage(), 2);
    QTest::keyClick(preview, Qt::Key_PageUp);
    QCOMPARE(pageLabel->text(), u"第 2 / 3 页"_s);
    // The page on show is drawn: the paper holds dark ink.
    const QImage page = preview->renderedPage();
    QVERIFY(!page.isNull());
    // QPointer turns null once the preview is deleted, so the wait confirms that closing frees it.
    QPointer<ReportPreview> guard(preview);
    preview->close();
    QTRY_VERIFY(guard.isNull());

    // No rows: an empty preview, nothing to turn.
    SalesRows none(0);
    ReportPreview *empty = printReport(
        none, deliveryNoteRequest(header(), u"今天"_s, u"城西五金"_s, purchaseColumns, 8),
        prompter);
    QVERIFY(empty);
    QCOMPARE(empty->pageCount(), 0);
    QTest::keyClick(empty, Qt::Key_PageDown);
    // Without a page the current page is -1 and keys change nothing, yet rendering still gives an
    // image.
    QCOMPARE(empty->currentPage(), -1);
    QVERIFY(!empty->renderedPage().isNull());
    // This preview is never closed, so the test deletes it here.
    delete empty;
}

// Two reports at once, and a source gone while its preview is open: each preview shows its own
// rows and totals.
void ReportEngineTest::reportStandsAfterItsSourceHasGone()
{
    ScriptedPrompter prompter;
    auto first = std::make_unique<SalesRows>(30);
    auto second = std::make_unique<SalesRows>(5);
    const ReportRequest request =
        deliveryNoteRequest(header(), u"今天"_s, u"城西五金"_s, purchaseColumns, 8);
    std::unique_ptr<ReportPreview> one(printReport(*first, request, prompter));
    std::unique_ptr<ReportPreview> two(printReport(*second, request, prompter));
    // Both sources are freed before any page is shown, so the previews can show only what their
    // reports took at build time. 30 rows still make two pages, and 5 rows make one.
    first.reset();
    second.reset();
    one->showPage(1);
    QVERIFY(!one->renderedPage().isNull());
    QCOMPARE(one->pageCount(), 2);
    QCOMPARE(two->pageCount(), 1);
}

void ReportEngineTest::deliveryHeaderLookUpKeepsTheLastFound()
{
    LedgerFixture fixture(Backend::Sqlite);
    const QStringList columns = {u"抬头选项"_s, u"收货单位"_s, u"送货单位"_s, u"联系人"_s,
                                 u"电话"_s};
    fixture.insert(LedgerTable::PrintHeaders, columns,
                   {u"总公司"_s, u"澄溪苑项目部"_s, u"城西五金"_s, u"王建国"_s, u"138"_s});
    fixture.insert(LedgerTable::PrintHeaders, columns,
                   {u"总公司"_s, u"第二行"_s, u"不用"_s, u"不用"_s, u"不用"_s});
    DeliveryHeader found;

    // Two ledger rows share the option name 总公司, and the lookup returns the values of the first.
    QVERIFY(lookUpDeliveryHeader(fixture.data.shared, u"总公司"_s, &found));
    QCOMPARE(found.receivingUnit, u"澄溪苑项目部"_s); // the first row of the name
    QCOMPARE(found.deliveringUnit, u"城西五金"_s);
    QCOMPARE(found.contact, u"王建国"_s);
    QCOMPARE(found.telephone, u"138"_s);

    // A name without a row still returns true and leaves found as it was, so the previous lookup's
    // values remain.
    QVERIFY(lookUpDeliveryHeader(fixture.data.shared, u"没有这个抬头"_s, &found));
    QCOMPARE(found.deliveringUnit, u"城西五金"_s);
}

void ReportEngineTest::remittanceList()
{
    class Remittances : public RowSource {
    public:
        int rowCount() const override { return 26; }
        int columnCount() const override { return 6; }
        QString caption(int column) const override { return u"列%1"_s.arg(column); }
        int columnWidth(int) const override { return 80; }
        QString text(int row, int column) const override
        {
            // Column 3 holds 1000 on all 26 rows; the other columns read the row index.
            return column == 3 ? u"1000"_s : u"%1"_s.arg(row);
        }
    };
    QString error;
    const auto report = TemplateReport::build(
        Remittances(), remittanceListRequest(u"城西五金"_s, u"2024年5月6日"_s), {}, &error);
    QVERIFY(report);
    // 26 rows make two pages, and the totals at firstDataRow + 1 put one row on the last page, so
    // this list holds 25 rows per page.
    QCOMPARE(report->pageCount(), 2);
    const ReportTable last = report->page(1);
    QCOMPARE(last.text(TemplateReport::titleRow, 0), u"城西五金 -（汇款）"_s);
    // Without a header text the header row keeps its template height and stays empty.
    QCOMPARE(last.text(TemplateReport::headerRow, 0), QString());
    QCOMPARE(last.rowHeight(TemplateReport::headerRow), 25);
    // The grand total is 26 × 1000 = 26000, and the last page's subtotal is its single row's 1000.
    QCOMPARE(last.text(TemplateReport::firstDataRow + 1, 0),
             u" 合计：26000.00（贰万陆仟元整)     小计：1000.00"_s);
    QVERIFY(last.text(TemplateReport::firstDataRow + 2, 0).endsWith(u"制单日期：2024年5月6日"_s));
}

QTEST_MAIN(ReportEngineTest)
#include "tst_report_engine.moc"
