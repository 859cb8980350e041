/*
 * Fills the shipped profit-statement and invoice-detail templates from an in-memory list and
 * checks the printed cells page by page. Helpers load a template with loadReportTable and pass a
 * ListRows source to fillProfitStatement or fillInvoiceDetail. The resulting FilledForm's page(p)
 * is read through cell(), which takes 1-based row and column numbers. The data rows cover page
 * breaks, page subtotals and running sums, profit and margin, tax splitting, header cells and
 * nine-decimal text. The last test drives printProfitStatement and printInvoiceDetail against
 * templates installed in a temporary directory, with a ScriptedPrompter answering the
 * invoice-number box and recording every message.
 */
#include "data/row_source.h"
#include "printing/filled_forms.h"
#include "printing/form_printing.h"
#include "printing/form_templates.h"
#include "printing/report_preview.h"
#include "widgets/scripted_prompter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace cxycg;
using namespace Qt::StringLiterals;

// Registers ListLayout with Qt's meta-type system so it can serve as a QTest data column and be
// read back with QFETCH.
Q_DECLARE_METATYPE(cxycg::ListLayout)

namespace {

// The approval preview's list in its profit layout: 序号, 出库日期, 仓库单位, 商品名称, 规格,
// 单位, 数量, 采购单价, 销售单价, 采购金额, 销售金额, CD单号, ...
class ListRows : public RowSource {
public:
    // Each inner list is one row, indexed by 0-based column. add() fills 12 columns and text()
    // uses value(), so any column past a row's end, up to the 18 reported, reads as an empty
    // string instead of failing.
    QList<QStringList> rows;

    int rowCount() const override { return static_cast<int>(rows.size()); }
    int columnCount() const override { return 18; }
    QString caption(int column) const override { return QString::number(column); }
    int columnWidth(int) const override { return 80; }
    QString text(int row, int column) const override { return rows.at(row).value(column); }

    // Puts the serial at column 0 and the four given texts at columns 7 to 10; every other column
    // holds the same fixed item, so rows differ only in serial, prices and amounts.
    void add(const QString &serial, const QString &price7, const QString &price8,
             const QString &amount9, const QString &amount10)
    {
        rows.append({serial, u"2024-05-06"_s, u"澄溪苑"_s, u"膨胀螺丝"_s, u"M8×80"_s, u"套"_s,
                     u"10"_s, price7, price8, amount9, amount10, u"CD000001"_s});
    }
};

// Row r (from 1) buys for r yuan and sells for 2r.
ListRows numberedRows(int count)
{
    ListRows list;
    // For 42 rows the amounts add to 42×43/2 = 903.00 purchase and 1806.00 sales, the figures the
    // first page's subtotals expect.
    for (int r = 1; r <= count; ++r)
        list.add(QString::number(r), u"1"_s, u"2"_s, u"%1.00"_s.arg(r), u"%1.00"_s.arg(2 * r));
    return list;
}

// Rows of one line each, at the columns the invoice reads in the profit layout.
ListRows invoiceRows(int count, const QString &price, const QString &amount)
{
    ListRows list;
    // The purchase price and purchase amount stay empty; only the sale price at column 8 and the
    // sales amount at column 10 carry figures. For example, 10.3 and 103.00 at 3% split into
    // 100.00 without tax and 3.00 tax per line.
    for (int r = 1; r <= count; ++r)
        list.add(QString::number(r), QString(), price, QString(), amount);
    return list;
}

// Loads a template shipped with the program by name; a template that can't be read ends the whole
// test run through qFatal instead of failing a single test.
ReportTable shippedForm(const QString &name)
{
    ReportTable form;
    QString error;
    if (!loadReportTable(shippedFormTemplatePath(name), &form, &error))
        qFatal("%s", qPrintable(error));
    return form;
}

// A cell of a page, counted from 1 as the form's reader counts.
QString cell(const ReportTable &page, int row, int column)
{
    // Converts the 1-based row and column a reader of the form counts into the 0-based indexes of
    // ReportTable::text, so cell(page, 48, 9) reads index (47, 8).
    return page.text(row - 1, column - 1);
}

// Fills a freshly loaded profit-statement template; on failure it logs the filler's error and
// returns null, which the caller's QVERIFY then reports.
std::unique_ptr<FilledForm> profitStatement(const ListRows &rows,
                                            const ProfitStatementValues &values = {})
{
    QString error;
    auto form =
        fillProfitStatement(shippedForm(profitStatementTemplateName()), rows, values, &error);
    if (!form)
        qWarning("%s", qPrintable(error));
    return form;
}

// Values for a 3% invoice read in the profit layout. Figures are divided by taxFactor 1.03 to drop
// the tax, and taxRateText is printed as given in the rate column. The invoice number lands at
// (7,6) and the date at (51,8).
InvoiceDetailValues threePercent()
{
    InvoiceDetailValues values;
    values.layout = ListLayout::Profit;
    values.taxFactor = 1.03;
    values.taxRate = 0.03;
    values.taxRateText = u"3%"_s;
    values.invoiceNumber = u"08812345"_s;
    values.printDate = u"2024年5月6日"_s;
    return values;
}

// When the form argument is left out, the default loads the shipped template anew on each call;
// invoiceHeaderCells passes its own edited copy instead.
std::unique_ptr<FilledForm>
invoiceDetail(const ListRows &rows, const InvoiceDetailValues &values,
              const ReportTable &form = shippedForm(invoiceDetailTemplateName()))
{
    QString error;
    auto filled = fillInvoiceDetail(form, rows, values, &error);
    if (!filled)
        qWarning("%s", qPrintable(error));
    return filled;
}

} // namespace

// Each slot with a _data twin runs once per QTest::newRow, reading that row's columns with QFETCH.
class FilledFormsTest : public QObject {
    Q_OBJECT

private slots:
    void profitStatementPages_data();
    void profitStatementPages();
    void profitAndMargin_data();
    void profitAndMargin();
    void statementHeaderCells_data();
    void statementHeaderCells();
    void invoicePages_data();
    void invoicePages();
    void invoiceLine_data();
    void invoiceLine();
    void invoiceSumsFootAsPrinted();
    void unpricedInvoiceRows_data();
    void unpricedInvoiceRows();
    void invoiceHeaderCells_data();
    void invoiceHeaderCells();
    void nineDecimals_data();
    void nineDecimals();
    void printing_data();
    void printing();
};

void FilledFormsTest::profitStatementPages_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("purchaseSubtotals"); // a page each
    QTest::addColumn<QStringList>("salesSubtotals");
    QTest::addColumn<QStringList>("totals"); // purchase, sales, profit, margin, capitals
    // 42 rows exactly fill one page of 42 list lines, so the only subtotal equals the totals:
    // 903.00 purchase, 1806.00 sales, profit 903.00 and margin 903 ÷ 1806 = 50.00%.
    QTest::newRow("42 rows") << 42 << QStringList{u"903.00"_s} << QStringList{u"1806.00"_s}
                             << QStringList{u"903.00"_s, u"1806.00"_s, u"903.00"_s, u"50.00%"_s,
                                            u"壹仟捌佰零陆元整"_s};
    // One more row opens a second page holding only row 43, whose subtotals are 43.00 and 86.00;
    // the totals become 43×44/2 = 946.00 and 1892.00.
    QTest::newRow("43 rows") << 43 << QStringList{u"903.00"_s, u"43.00"_s}
                             << QStringList{u"1806.00"_s, u"86.00"_s}
                             << QStringList{u"946.00"_s, u"1892.00"_s, u"946.00"_s, u"50.00%"_s,
                                            u"壹仟捌佰玖拾贰元整"_s};
    // Page two holds rows 43 to 84, so 84×85/2 − 903 = 2667.00. Page three holds row 85 alone, and
    // the totals are 85×86/2 = 3655.00 and 7310.00.
    QTest::newRow("85 rows") << 85 << QStringList{u"903.00"_s, u"2667.00"_s, u"85.00"_s}
                             << QStringList{u"1806.00"_s, u"5334.00"_s, u"170.00"_s}
                             << QStringList{u"3655.00"_s, u"7310.00"_s, u"3655.00"_s, u"50.00%"_s,
                                            u"柒仟叁佰壹拾元整"_s};
    // An empty list yields a form of zero pages, so no page is read.
    QTest::newRow("no rows") << 0 << QStringList() << QStringList() << QStringList();
}

void FilledFormsTest::profitStatementPages()
{
    QFETCH(int, rows);
    QFETCH(QStringList, purchaseSubtotals);
    QFETCH(QStringList, salesSubtotals);
    QFETCH(QStringList, totals);
    // The braced values leave the header unset (std::nullopt) and give the print date, which every
    // page must show at row 2, column 10.
    const auto form = profitStatement(numberedRows(rows), {std::nullopt, u"2024年5月6日"_s});
    QVERIFY(form);
    // The expected page count is the number of expected subtotals, one per page.
    const int pages = static_cast<int>(purchaseSubtotals.size());
    QCOMPARE(form->pageCount(), pages);
    // One template a printed page, portrait, shrunk only when it does not fit.
    QCOMPARE(form->pageSetup().rowsPerPage, 57);
    QCOMPARE(form->pageSetup().zoom, int(PageSetup::ShrinkToPaper));
    QVERIFY(!form->pageSetup().landscape);

    for (int p = 0; p < pages; ++p) {
        const ReportTable page = form->page(p);
        QCOMPARE(page.rowCount(), 57);
        // Row 48 holds the page's own subtotal, summing only the list lines printed on that page,
        // in the purchase column 9 and the sales column 10.
        QCOMPARE(cell(page, 48, 9), purchaseSubtotals.at(p));
        QCOMPARE(cell(page, 48, 10), salesSubtotals.at(p));
        // Every page carries the totals of all rows.
        QCOMPARE((QStringList{cell(page, 50, 9), cell(page, 50, 10), cell(page, 51, 9),
                              cell(page, 52, 9), cell(page, 53, 7)}),
                 totals);
        // Row 57, column 4 numbers pages from 1 against the page total, for example 第2页 / 共3页 on
        // the second of three pages.
        QCOMPARE(cell(page, 57, 4), u"第%1页 / 共%2页"_s.arg(p + 1).arg(pages));
        QCOMPARE(cell(page, 2, 10), u"2024年5月6日"_s);
        // The page's first row: 序号, 商品名称 (over the columns 2 and 3), 规格 … 销售金额.
        const int first = p * 42 + 1;
        // List lines begin at form row 6, 42 to a page, so page p starts with list row p×42+1; the
        // second page starts with row 43.
        QCOMPARE(cell(page, 6, 1), QString::number(first));
        QCOMPARE(cell(page, 6, 2), u"膨胀螺丝"_s);
        QCOMPARE(cell(page, 6, 4), u"M8×80"_s);
        QCOMPARE(cell(page, 6, 9), u"%1.00"_s.arg(first));
        QCOMPARE(cell(page, 6, 10), u"%1.00"_s.arg(2 * first));
    }
    // Guarded because an empty list has no last page to read.
    if (pages > 0) {
        // Past the last row the form's rows stay empty.
        const ReportTable last = form->page(pages - 1);
        // With 43 rows the last page holds 43 − 42 = 1 line at form row 6, so form row 7 must be
        // blank.
        const int rowsOnLast = rows - (pages - 1) * 42;
        QCOMPARE(cell(last, 5 + rowsOnLast, 1), QString::number(rows));
        // A full last page has no blank row inside the list area to check.
        if (rowsOnLast < 42) {
            QCOMPARE(cell(last, 6 + rowsOnLast, 1), QString());
            QCOMPARE(cell(last, 6 + rowsOnLast, 10), QString());
        }
    }
}

void FilledFormsTest::profitAndMargin_data()
{
    QTest::addColumn<QStringList>("purchaseAmounts");
    QTest::addColumn<QStringList>("salesAmounts");
    QTest::addColumn<QStringList>("totals"); // purchase, sales, profit, margin, capitals
    // Margin is profit over sales: 100.50 bought and 134.00 sold give 33.50 ÷ 134.00 = 25.00%. The
    // capitals spell out the sales total.
    QTest::newRow("profit") << QStringList{u"80.00"_s, u"20.50"_s}
                            << QStringList{u"100.00"_s, u"34.00"_s}
                            << QStringList{u"100.50"_s, u"134.00"_s, u"33.50"_s, u"25.00%"_s,
                                           u"壹佰叁拾肆元整"_s};
    // A loss keeps its sign in both profit and margin: −50.00 ÷ 100.00 = −50.00%.
    QTest::newRow("loss") << QStringList{u"150.00"_s} << QStringList{u"100.00"_s}
                          << QStringList{u"150.00"_s, u"100.00"_s, u"-50.00"_s, u"-50.00%"_s,
                                         u"壹佰元整"_s};
    // A division by no sales would print "inf%" or "nan%".
    QTest::newRow("no sales") << QStringList{u"80.00"_s} << QStringList{u"0.00"_s}
                              << QStringList{u"80.00"_s, u"0.00"_s, u"-80.00"_s, u"—"_s, u"零"_s};
    // One row with empty amounts still yields a page, with every sum at 0.00.
    QTest::newRow("nothing at all")
        << QStringList{u""_s} << QStringList{u""_s}
        << QStringList{u"0.00"_s, u"0.00"_s, u"0.00"_s, u"—"_s, u"零"_s};
    // Text that isn't a number (abc) or that overflows a double (1e400) adds nothing, while a
    // plain 20 counts. That gives 12.50 bought, 20 + 30 = 50.00 sold, 37.50 profit and 75.00%
    // margin.
    QTest::newRow("texts that are no amount count nothing")
        << QStringList{u"abc"_s, u"1e400"_s, u"12.50"_s}
        << QStringList{u"1e400"_s, u"20"_s, u"30.00"_s}
        << QStringList{u"12.50"_s, u"50.00"_s, u"37.50"_s, u"75.00%"_s, u"伍拾元整"_s};
}

void FilledFormsTest::profitAndMargin()
{
    QFETCH(QStringList, purchaseAmounts);
    QFETCH(QStringList, salesAmounts);
    QFETCH(QStringList, totals);
    ListRows rows;
    // Each pair of texts becomes one row's purchase amount (column 9) and sales amount (column
    // 10); the price columns stay empty because these expectations depend on the amounts alone.
    for (int r = 0; r < purchaseAmounts.size(); ++r) {
        rows.add(QString::number(r + 1), QString(), QString(), purchaseAmounts.at(r),
                 salesAmounts.at(r));
    }
    const auto form = profitStatement(rows);
    QVERIFY(form);
    const ReportTable page = form->page(0);
    QCOMPARE((QStringList{cell(page, 50, 9), cell(page, 50, 10), cell(page, 51, 9),
                          cell(page, 52, 9), cell(page, 53, 7)}),
             totals);
    // One page: its subtotals are the totals.
    QCOMPARE(cell(page, 48, 9), totals.at(0));
    QCOMPARE(cell(page, 48, 10), totals.at(1));
}

void FilledFormsTest::statementHeaderCells_data()
{
    QTest::addColumn<bool>("found");
    QTest::addColumn<QStringList>("expected"); // (1,1), (3,3), (4,3), (3,9), (4,9)
    // The header's second field appears twice, at (1,1) and (4,3); the first, third and fourth
    // fields go to (3,3), (3,9) and (4,9).
    QTest::newRow("header row found")
        << true
        << QStringList{u"城西五金"_s, u"澄溪苑项目部"_s, u"城西五金"_s, u"王建国"_s, u"138"_s};
    QTest::newRow("no header row: the template's texts stay")
        << false << QStringList{u"模板1"_s, u"模板2"_s, u"模板3"_s, u"模板4"_s, u"模板5"_s};
}

void FilledFormsTest::statementHeaderCells()
{
    QFETCH(bool, found);
    QFETCH(QStringList, expected);
    // Points are (row, column) in the form's 1-based counting: x() is the row and y() the column.
    const QList<QPoint> cells = {{1, 1}, {3, 3}, {4, 3}, {3, 9}, {4, 9}};
    ReportTable form = shippedForm(profitStatementTemplateName());
    // Marks each header cell with a distinct text first, so the case without a header can prove
    // the filler leaves these cells untouched.
    for (int i = 0; i < cells.size(); ++i)
        form.setText(cells.at(i).x() - 1, cells.at(i).y() - 1, u"模板%1"_s.arg(i + 1));
    ProfitStatementValues values;
    if (found)
        values.header = DeliveryHeader{u"澄溪苑项目部"_s, u"城西五金"_s, u"王建国"_s, u"138"_s};
    // Any text serves as the print date; it is copied verbatim into (2,10).
    values.printDate = u"随便写的日期"_s;
    QString error;
    // Calls fillProfitStatement directly because the profitStatement helper always loads an
    // unedited template.
    const auto filled = fillProfitStatement(form, numberedRows(1), values, &error);
    QVERIFY2(filled, qPrintable(error));
    const ReportTable page = filled->page(0);
    for (int i = 0; i < cells.size(); ++i)
        QCOMPARE(cell(page, cells.at(i).x(), cells.at(i).y()), expected.at(i));
    QCOMPARE(cell(page, 2, 10), u"随便写的日期"_s);
}

void FilledFormsTest::invoicePages_data()
{
    QTest::addColumn<int>("rows");
    // A page each: "amount without tax|tax".
    QTest::addColumn<QStringList>("pageSums");
    // Each running sum adds every page sum so far: 3700.00 + 3700.00 + 100.00 = 7500.00 on the
    // third page.
    QTest::addColumn<QStringList>("runningSums");
    // 37 lines of 103.00 at 3% fill one page: 37 × 100.00 = 3700.00 without tax and 37 × 3.00 =
    // 111.00 tax.
    QTest::newRow("37 rows") << 37 << QStringList{u"3700.00|111.00"_s}
                             << QStringList{u"3700.00|111.00"_s};
    // The 38th line spills onto page two alone, giving 100.00 and 3.00 there, and 3800.00 and
    // 114.00 as running sums.
    QTest::newRow("38 rows") << 38 << QStringList{u"3700.00|111.00"_s, u"100.00|3.00"_s}
                             << QStringList{u"3700.00|111.00"_s, u"3800.00|114.00"_s};
    QTest::newRow("75 rows") << 75
                             << QStringList{u"3700.00|111.00"_s, u"3700.00|111.00"_s,
                                            u"100.00|3.00"_s}
                             << QStringList{u"3700.00|111.00"_s, u"7400.00|222.00"_s,
                                            u"7500.00|225.00"_s};
}

void FilledFormsTest::invoicePages()
{
    QFETCH(int, rows);
    QFETCH(QStringList, pageSums);
    QFETCH(QStringList, runningSums);
    const auto form = invoiceDetail(invoiceRows(rows, u"10.3"_s, u"103.00"_s), threePercent());
    QVERIFY(form);
    const int pages = static_cast<int>(pageSums.size());
    QCOMPARE(form->pageCount(), pages);
    // 51 template rows make one printed invoice page, with list lines at form rows 10 to 46 and
    // the sums at rows 47 and 48.
    QCOMPARE(form->pageSetup().rowsPerPage, 51);
    for (int p = 0; p < pages; ++p) {
        const ReportTable page = form->page(p);
        QCOMPARE(cell(page, 47, 8) + u"|"_s + cell(page, 47, 10), pageSums.at(p));
        QCOMPARE(cell(page, 48, 8) + u"|"_s + cell(page, 48, 10), runningSums.at(p));
        // The invoice prints its page number at row 7, column 8 and the date at row 51, column 8.
        QCOMPARE(cell(page, 7, 8), u"第%1页 / 共%2页"_s.arg(p + 1).arg(pages));
        QCOMPARE(cell(page, 10, 1), QString::number(p * 37 + 1));
        QCOMPARE(cell(page, 51, 8), u"2024年5月6日"_s);
    }
    // The rows past the end of the list are empty in every column.
    const ReportTable last = form->page(pages - 1);
    // 38 and 75 rows both leave 1 line on the last page, so form row 11 must be blank in each
    // checked column; 37 rows fill the page and skip the check.
    const int rowsOnLast = rows - (pages - 1) * 37;
    if (rowsOnLast < 37) {
        for (int column : {1, 2, 4, 7, 8, 9, 10})
            QCOMPARE(cell(last, 10 + rowsOnLast, column), QString());
    }
}

void FilledFormsTest::invoiceLine_data()
{
    // q feeds taxFactor and h feeds taxRate; the rate column still prints threePercent's "3%"
    // text, as the test checks.
    QTest::addColumn<double>("q");
    QTest::addColumn<double>("h");
    QTest::addColumn<ListLayout>("layout");
    // The four texts go to list columns 7 to 10 of a single row, in that order.
    QTest::addColumn<QStringList>("listColumns7to10");
    // Unit price without tax, amount without tax, tax.
    QTest::addColumn<QStringList>("expected");
    // Prices and amounts in the columns of the layout; the others hold figures that must not
    // be read.
    const QStringList profitLine = {u"77.7"_s, u"10.3"_s, u"999.99"_s, u"103.00"_s};
    // The profit layout reads columns 8 and 10, so 77.7 and 999.99 are ignored. That gives 10.3 ÷
    // 1.03 = 10.000000000 and 103.00 ÷ 1.03 = 100.00, leaving 3.00 tax.
    QTest::newRow("3%, profit layout: sale price and amount")
        << 1.03 << 0.03 << ListLayout::Profit << profitLine
        << QStringList{u"10.000000000"_s, u"100.00"_s, u"3.00"_s};
    // The purchase layout reads columns 7 and 9: 20.6 ÷ 1.03 = 20.000000000, 10.30 ÷ 1.03 = 10.00
    // and tax 0.30.
    QTest::newRow("3%, purchase layout: its price and amount")
        << 1.03 << 0.03 << ListLayout::Purchase
        << QStringList{u"20.6"_s, u"10.30"_s, u"999.99"_s, u"888.88"_s}
        << QStringList{u"20.000000000"_s, u"10.00"_s, u"0.30"_s};
    // The sales layout reads columns 7 and 8: 12.5 ÷ 1.13 = 11.061946903, and 100.00 ÷ 1.13 ≈
    // 88.4956 prints as 88.50, with 11.50 tax.
    QTest::newRow("13%, sales layout") << 1.13 << 0.13 << ListLayout::Sales
                                       << QStringList{u"12.5"_s, u"100.00"_s, QString(), QString()}
                                       << QStringList{u"11.061946903"_s, u"88.50"_s, u"11.50"_s};
    // Negative figures keep their sign in all three computed columns.
    QTest::newRow("a returned line") << 1.03 << 0.03 << ListLayout::Profit
                                     << QStringList{QString(), u"-10.3"_s, QString(), u"-103.00"_s}
                                     << QStringList{u"-10.000000000"_s, u"-100.00"_s, u"-3.00"_s};
    // A factor of 1.0 leaves the price and amount unchanged and the tax at 0.00.
    QTest::newRow("no tax rate") << 1.0 << 0.0 << ListLayout::Profit << profitLine
                                 << QStringList{u"10.300000000"_s, u"103.00"_s, u"0.00"_s};
    // Unreadable or overflowing texts count as zero, so all three cells print zero at their usual
    // precision.
    QTest::newRow("texts that are no price or amount")
        << 1.03 << 0.03 << ListLayout::Profit
        << QStringList{QString(), u"abc"_s, QString(), u"1e400"_s}
        << QStringList{u"0.000000000"_s, u"0.00"_s, u"0.00"_s};
}

void FilledFormsTest::invoiceLine()
{
    QFETCH(double, q);
    QFETCH(double, h);
    QFETCH(ListLayout, layout);
    QFETCH(QStringList, listColumns7to10);
    QFETCH(QStringList, expected);
    ListRows rows;
    // Serial 1 makes the row a priced invoice line; unpricedInvoiceRows shows what an empty serial
    // does instead.
    rows.add(u"1"_s, listColumns7to10.at(0), listColumns7to10.at(1), listColumns7to10.at(2),
             listColumns7to10.at(3));
    InvoiceDetailValues values = threePercent();
    values.layout = layout;
    values.taxFactor = q;
    values.taxRate = h;
    const auto form = invoiceDetail(rows, values);
    QVERIFY(form);
    const ReportTable page = form->page(0);
    // Row 10 is the first list line; columns 7, 8 and 10 hold the unit price without tax, the
    // amount without tax and the tax.
    QCOMPARE((QStringList{cell(page, 10, 7), cell(page, 10, 8), cell(page, 10, 10)}), expected);
    QCOMPARE(cell(page, 10, 9), u"3%"_s);
    // The remaining columns copy serial, goods, spec, unit and quantity from the list unchanged.
    QCOMPARE((QStringList{cell(page, 10, 1), cell(page, 10, 2), cell(page, 10, 4),
                          cell(page, 10, 5), cell(page, 10, 6)}),
             (QStringList{u"1"_s, u"膨胀螺丝"_s, u"M8×80"_s, u"套"_s, u"10"_s}));
}

// Ten lines of 10.00 at 3%: each prints a tax of 0.29 (0.2913 before rounding) and 9.71 without
// tax. Sums of the unrounded figures would print 2.91 and 97.09, which no reader of the column
// adds up to.
void FilledFormsTest::invoiceSumsFootAsPrinted()
{
    const auto form = invoiceDetail(invoiceRows(10, u"10"_s, u"10.00"_s), threePercent());
    QVERIFY(form);
    const ReportTable page = form->page(0);
    // Form rows 10 to 19 hold the ten lines.
    for (int row = 10; row < 20; ++row) {
        QCOMPARE(cell(page, row, 8), u"9.71"_s);
        QCOMPARE(cell(page, row, 10), u"0.29"_s);
    }
    // Page and running sums add the printed two-decimal figures: 10 × 9.71 = 97.10 and 10 × 0.29 =
    // 2.90.
    QCOMPARE(cell(page, 47, 8), u"97.10"_s);
    QCOMPARE(cell(page, 47, 10), u"2.90"_s);
    QCOMPARE(cell(page, 48, 8), u"97.10"_s);
    QCOMPARE(cell(page, 48, 10), u"2.90"_s);
}

void FilledFormsTest::unpricedInvoiceRows_data()
{
    QTest::addColumn<ListLayout>("layout");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("goodsCell"); // (10, 2)
    // A line without a serial keeps its goods text in (10,2) but gets no price, amount, rate or
    // tax, and adds nothing to the sums.
    QTest::newRow("a row without 序号: its goods but no price, not in the sums")
        << ListLayout::Profit << QString() << u"膨胀螺丝"_s;
    // With ListLayout::None even the goods cell stays empty.
    QTest::newRow("no layout chosen: nothing filled") << ListLayout::None << u"1"_s << QString();
}

void FilledFormsTest::unpricedInvoiceRows()
{
    QFETCH(ListLayout, layout);
    QFETCH(QString, serial);
    QFETCH(QString, goodsCell);
    ListRows rows = invoiceRows(1, u"10.3"_s, u"103.00"_s);
    // Overwrites the serial of the single row before filling.
    rows.rows[0][0] = serial;
    InvoiceDetailValues values = threePercent();
    values.layout = layout;
    const auto form = invoiceDetail(rows, values);
    QVERIFY(form);
    const ReportTable page = form->page(0);
    QCOMPARE(cell(page, 10, 2), goodsCell);
    for (int column = 7; column <= 10; ++column)
        QCOMPARE(cell(page, 10, column), QString());
    // Both the page-sum row 47 and the running-sum row 48 read 0.00.
    QCOMPARE(cell(page, 47, 8), u"0.00"_s);
    QCOMPARE(cell(page, 48, 10), u"0.00"_s);
}

void FilledFormsTest::invoiceHeaderCells_data()
{
    QTest::addColumn<bool>("found");
    QTest::addColumn<QStringList>("expected"); // (3,3), (5,3), (7,4), (49,2), (7,6)
    // The four InvoiceHeader fields go, in order, to (3,3), (5,3), (7,4) and (49,2).
    QTest::newRow("header row found")
        << true
        << QStringList{u"澄溪苑置业"_s, u"城西五金"_s, u"3400231130"_s, u"二期"_s, u"08812345"_s};
    // The number typed is this invoice's whatever the header.
    QTest::newRow("no header row: the template's texts stay, the number is written")
        << false << QStringList{u"模板1"_s, u"模板2"_s, u"模板3"_s, u"模板4"_s, u"08812345"_s};
}

void FilledFormsTest::invoiceHeaderCells()
{
    QFETCH(bool, found);
    QFETCH(QStringList, expected);
    const QList<QPoint> cells = {{3, 3}, {5, 3}, {7, 4}, {49, 2}, {7, 6}};
    ReportTable form = shippedForm(invoiceDetailTemplateName());
    for (int i = 0; i < cells.size(); ++i)
        form.setText(cells.at(i).x() - 1, cells.at(i).y() - 1, u"模板%1"_s.arg(i + 1));
    InvoiceDetailValues values = threePercent();
    if (found)
        values.header = InvoiceHeader{u"澄溪苑置业"_s, u"城西五金"_s, u"3400231130"_s, u"二期"_s};
    // The edited template replaces the default form argument.
    const auto filled = invoiceDetail(numberedRows(1), values, form);
    QVERIFY(filled);
    const ReportTable page = filled->page(0);
    for (int i = 0; i < cells.size(); ++i)
        QCOMPARE(cell(page, cells.at(i).x(), cells.at(i).y()), expected.at(i));
}

void FilledFormsTest::nineDecimals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Nine decimals of a quotient: 10.3 ÷ 1.03 comes out at 10 within double precision and prints
    // as 10.000000000.
    QTest::newRow("10.3 ÷ 1.03") << 10.3 / 1.03 << u"10.000000000"_s;
    QTest::newRow("a third") << 1.0 / 3 << u"0.333333333"_s;
    // The ninth decimal rounds up from the tenth, so 0.6666666666… becomes 0.666666667.
    QTest::newRow("two thirds, rounded up") << 2.0 / 3 << u"0.666666667"_s;
    // Stored a hair below the half: rounded as its decimal text reads.
    QTest::newRow("a half, up") << 0.0000000015 << u"0.000000002"_s;
    // A negative value mirrors its positive rounding with a leading sign.
    QTest::newRow("negative") << -2.0 / 3 << u"-0.666666667"_s;
    QTest::newRow("nothing") << 0.0 << u"0.000000000"_s;
    // Large values print in fixed notation with all nine decimals, not as an exponent.
    QTest::newRow("large") << 12345678.25 << u"12345678.250000000"_s;
}

void FilledFormsTest::nineDecimals()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(nineDecimalText(value), text);
}

void FilledFormsTest::printing_data()
{
    // form selects the profit statement or the invoice detail; q is the tax factor handed to the
    // invoice.
    QTest::addColumn<QString>("form");
    QTest::addColumn<ListLayout>("layout");
    QTest::addColumn<double>("q");
    QTest::addColumn<QString>("templateFile"); // "shipped", "missing" or "too small"
    QTest::addColumn<bool>("numberGiven");     // the number box: OK with "08812345", or Cancel
    QTest::addColumn<QString>("message");      // the message shown, empty for none
    QTest::addColumn<QString>("caption");      // and its caption
    QTest::addColumn<bool>("numberAsked");
    QTest::addColumn<int>("pages"); // of the preview, -1 for none

    // Messages are matched by containment, so this text need only be part of the message shown.
    const QString notRead = u"打印模板未读取！！！"_s;
    const QString plain = u"信息："_s; // the caption of a message that names none
    // 43 rows print two statement pages without any prompt.
    QTest::newRow("profit statement") << u"profit"_s << ListLayout::Profit << 0.0 << u"shipped"_s
                                      << false << QString() << QString() << false << 2;
    // The purchase layout is refused with a warning and no preview.
    QTest::newRow("profit statement of the purchase layout")
        << u"profit"_s << ListLayout::Purchase << 0.0 << u"shipped"_s << false
        << u"打印销售明细只能选择第一项盈利模板！！"_s << u"警告"_s << false << -1;
    QTest::newRow("profit statement without its template")
        << u"profit"_s << ListLayout::Profit << 0.0 << u"missing"_s << false << notRead << plain
        << false << -1;
    // A one-row, ten-column table saved over the template lacks the form's cells and counts as
    // unread as well.
    QTest::newRow("profit statement of a template without its cells")
        << u"profit"_s << ListLayout::Profit << 0.0 << u"too small"_s << false << notRead << plain
        << false << -1;
    // 38 rows print two invoice pages once the number box is answered.
    QTest::newRow("invoice detail") << u"invoice"_s << ListLayout::Sales << 1.03 << u"shipped"_s
                                    << true << QString() << QString() << true << 2;
    // Cancelling the number box ends printing with neither a message nor a preview.
    QTest::newRow("invoice detail, number box cancelled")
        << u"invoice"_s << ListLayout::Sales << 1.03 << u"shipped"_s << false << QString()
        << QString() << true << -1;
    // With the template missing, the message comes before any number box, so numberAsked is false
    // even though an answer is scripted.
    QTest::newRow("invoice detail without its template")
        << u"invoice"_s << ListLayout::Sales << 1.03 << u"missing"_s << true << notRead << plain
        << false << -1;
    // A new installation's empty tax factor would print "inf" on every line.
    QTest::newRow("invoice detail without a tax factor")
        << u"invoice"_s << ListLayout::Sales << 0.0 << u"shipped"_s << true << u"系统默认设置"_s
        << u"警告"_s << false << -1;
}

void FilledFormsTest::printing()
{
    QFETCH(QString, form);
    QFETCH(ListLayout, layout);
    QFETCH(double, q);
    QFETCH(QString, templateFile);
    QFETCH(bool, numberGiven);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    QFETCH(bool, numberAsked);
    QFETCH(int, pages);
    // Each row installs fresh template copies into its own temporary directory, so deleting or
    // overwriting one file leaves the other rows unaffected.
    QTemporaryDir run;
    QStringList installed;
    QString error;
    QVERIFY2(installFormTemplates(run.path(), &installed, &error), qPrintable(error));
    const QString name =
        form == u"profit"_s ? profitStatementTemplateName() : invoiceDetailTemplateName();
    const QString path = formTemplatePath(run.path(), name);
    // "missing" deletes the installed file; "too small" saves a one-row, ten-column table in its
    // place.
    if (templateFile == u"missing"_s) {
        QVERIFY(QFile::remove(path));
    } else if (templateFile == u"too small"_s) {
        ReportTable small;
        small.setColumnCount(10);
        small.appendRow();
        QVERIFY(saveReportTable(small, path, &error));
    }
    ScriptedPrompter prompter;
    // Scripts the answer to one input box: the number text, or nullopt to act as Cancel.
    prompter.answerInput(numberGiven ? std::optional<QString>(u"08812345"_s) : std::nullopt);
    // 43 statement rows or 38 invoice rows each make exactly two pages, matching the expected
    // preview counts.
    const ListRows rows = numberedRows(form == u"profit"_s ? 43 : 38);

    std::unique_ptr<ReportPreview> preview;
    if (form == u"profit"_s) {
        // The returned preview is taken over by the unique_ptr and destroyed when the test
        // returns.
        preview.reset(
            printProfitStatement(rows, layout, {std::nullopt, u"今天"_s}, run.path(), prompter));
    } else {
        InvoiceDetailValues values = threePercent();
        values.layout = layout;
        values.taxFactor = q;
        // Clearing the number leaves the print to ask for it through the prompter.
        values.invoiceNumber.clear();
        preview.reset(printInvoiceDetail(rows, values, run.path(), prompter));
    }

    // texts(PromptKind::Message) collects only the texts of message prompts.
    const QStringList messages = prompter.texts(PromptKind::Message);
    if (message.isEmpty()) {
        QCOMPARE(messages, QStringList());
    } else {
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains(message), qPrintable(messages.first()));
        // In every row that expects a message, no number box is shown, so the first recorded
        // prompt is that message and its caption is what gets checked.
        QCOMPARE(prompter.prompts().first().caption, caption);
    }
    // Filters the recorded prompts down to the input boxes.
    const QList<Prompt> asked = [&] {
        QList<Prompt> inputs;
        for (const Prompt &prompt : prompter.prompts()) {
            if (prompt.kind == PromptKind::InputText)
                inputs << prompt;
        }
        return inputs;
    }();
    QCOMPARE(asked.size(), numberAsked ? 1 : 0);
    if (numberAsked) {
        // The number box has a fixed caption and text and no detail line.
        QCOMPARE(asked.first().caption, u"发票号码输入"_s);
        QCOMPARE(asked.first().text, u"提示：请手动输入动态发票号码！！！"_s);
        QCOMPARE(asked.first().detail, QString());
    }
    // A preview exists exactly when the row expects a page count.
    QCOMPARE(preview != nullptr, pages >= 0);
    if (!preview)
        return;
    QCOMPARE(preview->windowTitle(), u"打印预览"_s);
    QCOMPARE(preview->pageCount(), pages);
    // The typed number appears in the invoice-number cell (7,6) of the page at index 1.
    if (form == u"invoice"_s)
        QCOMPARE(cell(preview->document().page(1), 7, 6), u"08812345"_s);
}

// QTEST_MAIN builds the test executable's main; the moc include supplies the meta-object code for
// the Q_OBJECT class defined in this source file.
QTEST_MAIN(FilledFormsTest)
#include "tst_filled_forms.moc"
