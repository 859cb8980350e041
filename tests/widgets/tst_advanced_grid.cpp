/*
 * Exercises AdvancedGrid, a table widget whose row 0 holds the column titles and is shown as the
 * view's horizontal header, so grid row r appears as view row r - 1. The cases cover merges that
 * follow inserted and removed rows, the rules for editing, appended rows, painted colours,
 * tooltips for cut-off text, PDF output, page breaks in a print table, and rows fetched a page at
 * a time from a supplier function. The helpers build the standard four-column grid with three data
 * rows, sample one painted pixel, and make a bare table for paginate.
 */
#include "widgets/advanced_grid.h"
#include "widgets/grid_model.h"
#include "widgets/grid_print.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

using namespace cxycg;
using namespace Qt::StringLiterals;

namespace {

// A grid as the windows set one up: a header row of column names and three data rows.
void fill(AdvancedGrid &grid)
{
    // Four columns and four grid rows: the header row plus three data rows. Data therefore sit in
    // grid rows 1 to 3, which are view rows 0 to 2.
    const QStringList header{u"序号"_s, u"商品名称"_s, u"商品规格"_s, u"数量"_s};
    grid.setColumnCount(int(header.size()));
    grid.setRowCount(4);
    for (int column = 0; column < header.size(); ++column)
        grid.setText(0, column, header[column]);
    const QStringList names{u"镀锌管"_s, u"PVC线管"_s, u"膨胀螺丝"_s};
    for (int row = 1; row <= 3; ++row) {
        grid.setText(row, 0, QString::number(row));
        grid.setText(row, 1, names[row - 1]);
        // Row r gets the spec DN(r*10) and the quantity r*5, so row 3 reads "DN30" and row 2 has
        // the quantity 10, values the cases below compare against.
        grid.setText(row, 2, u"DN%1"_s.arg(row * 10));
        grid.setText(row, 3, QString::number(row * 5));
    }
}

// Grabs the viewport and samples a pixel 3 px in from the cell's top-right corner, away from the
// left-aligned text and the grid lines. Callers pass grid rows, hence the -1 to reach the view
// row.
QColor paintedColour(AdvancedGrid &grid, int row, int column)
{
    const QImage image = grid.view()->viewport()->grab().toImage();
    const QRect cell = grid.view()->visualRect(grid.view()->model()->index(row - 1, column));
    return image.pixelColor(cell.right() - 3, cell.top() + 3);
}

// Builds a table of two 50-wide columns with blank cells; only the row heights and merges matter
// to paginate.
PrintTable tableOfRows(const QList<int> &heights, const QList<QRect> &merges)
{
    PrintTable table;
    table.columnWidths = {50, 50};
    table.rowHeights = heights;
    // One list of two cells per row, matching the two column widths.
    table.cells = QList<QList<GridCell>>(heights.size(), QList<GridCell>(2));
    table.merges = merges;
    return table;
}

} // namespace

class TestAdvancedGrid : public QObject {
    Q_OBJECT

private slots:
    void headerRowStaysAboveTheDataRows();
    void mergesFollowInsertedAndRemovedRows_data();
    void mergesFollowInsertedAndRemovedRows();
    void onlyEditableCellsTakeTyping_data();
    void onlyEditableCellsTakeTyping();
    void appendedRowsFollowTheHeader_data();
    void appendedRowsFollowTheHeader();
    void cellColoursArePainted();
    void cutTextShowsWholeInATip_data();
    void cutTextShowsWholeInATip();
    void printsIntoPdf();
    void suppliedRowsAreReadAsShownAndKeepTheirChanges();
    void suppliedRowsGrowAsTheSupplierLearnsOfThem_data();
    void suppliedRowsGrowAsTheSupplierLearnsOfThem();
    void pagesBreakOutsideMerges_data();
    void pagesBreakOutsideMerges();
};

void TestAdvancedGrid::headerRowStaysAboveTheDataRows()
{
    AdvancedGrid grid;
    fill(grid);
    const QAbstractItemModel *shown = grid.view()->model();

    // Four grid rows give three model rows, because the header row is not a data row of the model.
    QCOMPARE(shown->rowCount(), 3);
    QCOMPARE(shown->headerData(1, Qt::Horizontal).toString(), u"商品名称"_s);
    QCOMPARE(shown->index(0, 1).data().toString(), u"镀锌管"_s);
    QCOMPARE(grid.text(3, 2), u"DN30"_s);

    // Writing to row 0 renames the column in the view's header.
    grid.setText(0, 3, u"商品数量"_s);
    QCOMPARE(shown->headerData(3, Qt::Horizontal).toString(), u"商品数量"_s);

    // setCurrentCell and currentRow count in grid rows, so grid row 2 is the second data row,
    // "PVC线管".
    grid.setCurrentCell(2, 1);
    QCOMPARE(grid.currentRow(), 2);
    QCOMPARE(grid.text(grid.currentRow(), 1), u"PVC线管"_s);

    // Emptied down to the header row: no data row, the header texts stay.
    grid.setRowCount(1);
    // With only the header left there are no model rows, and the current row resets to -1.
    // appendRow returns the new grid row index, 1, whose cells are empty.
    QCOMPARE(shown->rowCount(), 0);
    QCOMPARE(grid.currentRow(), -1);
    QCOMPARE(grid.text(0, 1), u"商品名称"_s);
    QCOMPARE(grid.appendRow(), 1);
    QCOMPARE(grid.text(1, 1), QString());
}

// Each row names the change and its grid row, and gives where the merge made by setSpan(2, 1, 2,
// 2) must then be: top-left as QPoint(column, row) and size as QSize(columns, rows). Inserting at
// or above row 2 pushes it down to row 3. Inserting at row 3 grows it to three rows, and inserting
// at row 4, below its last row 3, leaves it alone. Removing row 1 lifts it to row 1, removing its
// top row shrinks it to one row at row 2, and cutting the grid to 3 rows keeps only its row 2.
void TestAdvancedGrid::mergesFollowInsertedAndRemovedRows_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("row");
    QTest::addColumn<QPoint>("mergeAt");
    QTest::addColumn<QSize>("span"); // columns x rows

    // The merge starts at row 2, column 1, two rows high and two columns wide.
    QTest::newRow("row inserted above") << u"insert"_s << 1 << QPoint(1, 3) << QSize(2, 2);
    QTest::newRow("row inserted at its top") << u"insert"_s << 2 << QPoint(1, 3) << QSize(2, 2);
    QTest::newRow("row inserted inside") << u"insert"_s << 3 << QPoint(1, 2) << QSize(2, 3);
    QTest::newRow("row inserted below") << u"insert"_s << 4 << QPoint(1, 2) << QSize(2, 2);
    QTest::newRow("row removed above") << u"remove"_s << 1 << QPoint(1, 1) << QSize(2, 2);
    QTest::newRow("its top row removed") << u"remove"_s << 2 << QPoint(1, 2) << QSize(2, 1);
    QTest::newRow("grid cut inside it") << u"rows"_s << 3 << QPoint(1, 2) << QSize(2, 1);
}

void TestAdvancedGrid::mergesFollowInsertedAndRemovedRows()
{
    QFETCH(QString, change);
    QFETCH(int, row);
    QFETCH(QPoint, mergeAt);
    QFETCH(QSize, span);

    AdvancedGrid grid;
    fill(grid);
    grid.setSpan(2, 1, 2, 2);
    if (change == u"insert"_s)
        grid.insertRow(row);
    else if (change == u"remove"_s)
        grid.removeRow(row);
    else
        grid.setRowCount(row);

    // rowSpan and columnSpan take (row, column), so the point's y is passed first.
    QCOMPARE(grid.rowSpan(mergeAt.y(), mergeAt.x()), span.height());
    QCOMPARE(grid.columnSpan(mergeAt.y(), mergeAt.x()), span.width());
    // The screen shows the same merge.
    QCOMPARE(grid.view()->rowSpan(mergeAt.y() - 1, mergeAt.x()), span.height());
    QCOMPARE(grid.view()->columnSpan(mergeAt.y() - 1, mergeAt.x()), span.width());
    // The print table keeps grid row numbers, so its merge rect is QRect(mergeAt, span) with no
    // offset.
    QCOMPARE(grid.tableForPrinting().merges, QList<QRect>({QRect(mergeAt, span)}));
}

// An edit needs both the grid editable and the cell not read-only; either one blocks typing.
void TestAdvancedGrid::onlyEditableCellsTakeTyping_data()
{
    QTest::addColumn<bool>("gridEditable");
    QTest::addColumn<bool>("cellReadOnly");
    QTest::addColumn<bool>("edited");

    QTest::newRow("editable cell") << true << false << true;
    QTest::newRow("read-only cell") << true << true << false;
    QTest::newRow("grid allows no editing") << false << false << false;
}

void TestAdvancedGrid::onlyEditableCellsTakeTyping()
{
    QFETCH(bool, gridEditable);
    QFETCH(bool, cellReadOnly);
    QFETCH(bool, edited);

    AdvancedGrid grid;
    fill(grid);
    grid.setEditable(gridEditable);
    grid.setReadOnly(2, 3, cellReadOnly);
    QSignalSpy cellEdited(&grid, &AdvancedGrid::cellEdited);
    grid.setText(2, 2, u"DN25"_s); // the program's own writes are no edits
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    // Cell (2, 3) holds the quantity 10 from fill. Typing "7" opens an editor only when editing is
    // allowed, and otherwise findChild returns null and no Return is sent.
    grid.setCurrentCell(2, 3);
    QTest::keyClicks(grid.view(), u"7"_s);
    // The editor commits its text through a queued call.
    if (auto *editor = grid.view()->viewport()->findChild<QLineEdit *>())
        QTest::keyClick(editor, Qt::Key_Return);
    // Without running the queued commit here, the cell would still read "10" even in the editable
    // case.
    QCoreApplication::processEvents();

    QCOMPARE(grid.text(2, 3), edited ? u"7"_s : u"10"_s);
    // cellEdited fires once with (row, column) in grid numbering; the program's own setText on (2,
    // 2) does not count.
    QCOMPARE(cellEdited.size(), edited ? 1 : 0);
    if (edited)
        QCOMPARE(cellEdited.first(), QList<QVariant>({2, 3}));
}

// With the header row kept, the two appended rows follow it: three grid rows, two view rows, and
// the header still reads "序号". Into a grid of zero rows, the first appended row lands at row 0 and
// so becomes the header, whose column 0 title is "1", leaving one view row.
void TestAdvancedGrid::appendedRowsFollowTheHeader_data()
{
    QTest::addColumn<int>("rowsBefore");
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("viewRows");
    QTest::newRow("after the header row") << 1 << u"序号"_s << 2;
    QTest::newRow("into an empty grid: the first becomes the header") << 0 << u"1"_s << 1;
}

void TestAdvancedGrid::appendedRowsFollowTheHeader()
{
    QFETCH(int, rowsBefore);
    QFETCH(QString, header);
    QFETCH(int, viewRows);
    AdvancedGrid grid;
    fill(grid);
    grid.setRowCount(rowsBefore);
    // A short row is padded to the column count.
    const auto cell = [](const QString &text) {
        GridCell made;
        made.text = text;
        return made;
    };
    GridCell red = cell(u"1"_s);
    red.textColour = Qt::red;
    // The first row supplies only column 0. It is padded to four cells, so its column 3 reads
    // empty, and its red text colour is kept; both are checked at last - 1.
    grid.appendRows({{red}, {cell(u"2"_s), cell(u"扳手"_s), cell(u"M8"_s), cell(u"4"_s)}});

    QCOMPARE(grid.rowCount(), rowsBefore + 2);
    QCOMPARE(grid.view()->model()->rowCount(), viewRows);
    QCOMPARE(grid.view()->model()->headerData(0, Qt::Horizontal).toString(), header);
    const int last = grid.rowCount() - 1;
    QCOMPARE(grid.text(last, 1), u"扳手"_s);
    QCOMPARE(grid.view()->model()->index(viewRows - 1, 1).data().toString(), u"扳手"_s);
    QCOMPARE(grid.text(last - 1, 3), QString());
    QCOMPARE(grid.cell(last - 1, 0).textColour, QColor(Qt::red));
}

// The background is checked from painted pixels and the text colour through the model's
// ForegroundRole, because the sampled pixel lies away from the text. Row 2, left untouched, paints
// the palette's Base colour, and an invalid QColor clears row 1 back to Base.
void TestAdvancedGrid::cellColoursArePainted()
{
    const QColor grey(236, 236, 236);
    AdvancedGrid grid;
    fill(grid);
    grid.resize(500, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    grid.setBackground(1, 2, grey);
    grid.setTextColour(1, 2, Qt::red);
    QCOMPARE(paintedColour(grid, 1, 2), grey);
    QCOMPARE(grid.view()->model()->index(0, 2).data(Qt::ForegroundRole).value<QBrush>().color(),
             QColor(Qt::red));
    QCOMPARE(paintedColour(grid, 2, 2), grid.view()->palette().color(QPalette::Base));

    grid.setBackground(1, 2, QColor());
    QCOMPARE(paintedColour(grid, 1, 2), grid.view()->palette().color(QPalette::Base));
}

// At 40 px the four-character name is cut off, so a tooltip event over it must show the full text.
// At 200 px it fits, no tip appears, and QToolTip::text is empty.
void TestAdvancedGrid::cutTextShowsWholeInATip_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("tip");
    QTest::newRow("cut short") << 40 << u"膨胀螺丝"_s;
    QTest::newRow("room enough") << 200 << QString();
}

void TestAdvancedGrid::cutTextShowsWholeInATip()
{
    QFETCH(int, width);
    QFETCH(QString, tip);
    AdvancedGrid grid;
    fill(grid);
    grid.setColumnWidth(1, width);
    grid.resize(500, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QWidget *viewport = grid.view()->viewport();
    // View row 2 is grid row 3, whose column 1 holds "膨胀螺丝".
    const QPoint inCell = grid.view()->visualRect(grid.view()->model()->index(2, 1)).center();
    QHelpEvent event(QEvent::ToolTip, inCell, viewport->mapToGlobal(inCell));
    QApplication::sendEvent(viewport, &event);
    QCOMPARE(QToolTip::text(), tip);
    // The tip is hidden so that its text cannot carry over into the next data row.
    QToolTip::hideText();
}

// A vertical merge and a zero-width column are both set before printing; the width of 0 is
// confirmed to stay 0.
void TestAdvancedGrid::printsIntoPdf()
{
    AdvancedGrid grid;
    fill(grid);
    grid.setSpan(1, 2, 2, 1);
    grid.setColumnWidth(3, 0);
    QCOMPARE(grid.columnWidth(3), 0);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"明细.pdf"_s);
    QVERIFY(grid.printToPdf(path));
    QFile pdf(path);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    // Only the PDF signature and a page object are checked, not the layout.
    QVERIFY(bytes.startsWith("%PDF"));
    QVERIFY(bytes.contains("/Type /Page"));

    // A path inside a folder that does not exist makes QPainter::begin fail; the test expects that
    // warning and a false return.
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    QVERIFY(!grid.printToPdf(dir.filePath(u"no such folder/明细.pdf"_s)));
}

// Heights are per grid row, and paginate gets a page height of 35. Rows 1 to 3 take 30 and fit,
// while row 4 would make 40, so without merges each page holds three rows and the 20-high header
// is not counted. The merge QRect(0, 3, 1, 2) covers rows 3 and 4, so the first page stops at row
// 2. A merge one row high spans no break. The merge over rows 2 to 6 is 50 high, so it starts a
// new page and is cut every three rows. The 50-high row gets a page of its own, and a grid of only
// the header row gives no pages.
void TestAdvancedGrid::pagesBreakOutsideMerges_data()
{
    QTest::addColumn<QList<int>>("heights"); // row 0 is the header row
    QTest::addColumn<QList<QRect>>("merges");
    QTest::addColumn<QList<PageRows>>("pages");

    const QList<int> eightRows{20, 10, 10, 10, 10, 10, 10, 10, 10};
    QTest::newRow("no merges") << eightRows << QList<QRect>{}
                               << QList<PageRows>{{1, 3}, {4, 6}, {7, 8}};
    QTest::newRow("merge across a break moves to the next page")
        << eightRows << QList<QRect>{QRect(0, 3, 1, 2)} << QList<PageRows>{{1, 2}, {3, 5}, {6, 8}};
    QTest::newRow("merge within one row holds nothing")
        << eightRows << QList<QRect>{QRect(0, 3, 2, 1)} << QList<PageRows>{{1, 3}, {4, 6}, {7, 8}};
    QTest::newRow("merge taller than a page is cut")
        << eightRows << QList<QRect>{QRect(0, 2, 1, 5)}
        << QList<PageRows>{{1, 1}, {2, 4}, {5, 7}, {8, 8}};
    QTest::newRow("row taller than a page")
        << QList<int>{20, 10, 50, 10} << QList<QRect>{} << QList<PageRows>{{1, 1}, {2, 2}, {3, 3}};
    QTest::newRow("header row only") << QList<int>{20} << QList<QRect>{} << QList<PageRows>{};
}

void TestAdvancedGrid::pagesBreakOutsideMerges()
{
    QFETCH(QList<int>, heights);
    QFETCH(QList<QRect>, merges);
    QFETCH(QList<PageRows>, pages);

    QCOMPARE(paginate(tableOfRows(heights, merges), 35), pages);
}

QTEST_MAIN(TestAdvancedGrid)
// A listing of thousands of rows asks its supplier only for the pages wanted; a cell set in a
// supplied row outlives its page, and adding a row keeps every row as it was.
void TestAdvancedGrid::suppliedRowsAreReadAsShownAndKeepTheirChanges()
{
    AdvancedGrid grid;
    grid.setColumnCount(2);
    grid.setRowCount(1);
    grid.setText(0, 1, u"名称"_s);
    // The supplier returns count rows starting at firstRow. The checks show that supplier row r is
    // grid row r, so rows 1 to 5000 follow the header.
    constexpr int rows = 5000;
    QList<int> asked;
    grid.supplyRows(rows, [&asked](int firstRow, int count) {
        asked << firstRow;
        QList<QList<GridCell>> page;
        for (int row = firstRow; row < firstRow + count; ++row) {
            QList<GridCell> cells(2);
            cells[0].text = QString::number(row);
            cells[1].text = u"货%1"_s.arg(row);
            page.append(cells);
        }
        return page;
    });
    QCOMPARE(grid.rowCount(), rows + 1);
    QCOMPARE(grid.view()->model()->rowCount(), rows);
    // At most the pages the view fetched to paint, so the grid does not read all 5000 rows up
    // front.
    QVERIFY(asked.size() <= 2); // what the view showed, if anything

    asked.clear();
    QCOMPARE(grid.text(rows, 1), u"货%1"_s.arg(rows));
    // Reading grid row 5000 fetches only the page that holds it, whose first row is rows - (rows -
    // 1) % suppliedPageSize. With a page size of 100, for example, that is 5000 - 99 = 4901.
    QCOMPARE(asked, QList<int>{rows - (rows - 1) % GridModel::suppliedPageSize});
    grid.setText(5, 1, u"改过"_s);
    for (int row = 1; row <= rows; row += GridModel::suppliedPageSize)
        QCOMPARE(grid.text(row, 1), u"货%1"_s.arg(row)); // every page, the edited one dropped
    // The edit outlives every refetch of its page. changedSuppliedRows lists it by grid row, and
    // suppliedRow still returns the supplier's original text.
    QCOMPARE(grid.text(5, 1), u"改过"_s);
    QCOMPARE(grid.changedSuppliedRows(), QList<int>{5});
    QCOMPARE(grid.suppliedRow(5).at(1).text, u"货5"_s);

    QVERIFY(grid.suppliesRows());
    // Inserting a row ends supplying. Every row below moves down one, so the edited row 5 is now
    // row 6 and the last supplied row is rows + 1, while the header stays put.
    grid.insertRow(3);
    QVERIFY(!grid.suppliesRows());
    QCOMPARE(grid.rowCount(), rows + 2);
    QCOMPARE(grid.text(6, 1), u"改过"_s);
    QCOMPARE(grid.text(rows + 1, 1), u"货%1"_s.arg(rows));
    QCOMPARE(grid.text(0, 1), u"名称"_s);
    // Cutting back to the header row works on the grid now that it holds every row itself.
    grid.setRowCount(1);
    QCOMPARE(grid.rowCount(), 1);
}

// A supplier that reads its rows a slice at a time adds them as it learns of them: a page read
// while it was the short last one shows its later rows too, and rows that come after a printout
// read every row are read at once; once the grid was emptied or a row inserted, the supplier's
// row numbers mean nothing and it adds none.
void TestAdvancedGrid::suppliedRowsGrowAsTheSupplierLearnsOfThem_data()
{
    // before names what happens between the first 150 rows and supplyMoreRows(100): only the read
    // at row 150, a full read for printing, emptying the grid, or an insert. rowsAfter counts grid
    // rows including the header, so 150 + 100 + 1 = 251 rows when the new rows are taken, and 150
    // + 1 + 1 = 152 after an insert, when they are not.
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("rowsAfter");
    QTest::addColumn<bool>("supplying");

    QTest::newRow("last page read while short") << u"read"_s << 251 << true;
    QTest::newRow("every row read for a printout") << u"print"_s << 251 << false;
    QTest::newRow("emptied") << u"empty"_s << 1 << false;
    QTest::newRow("a row inserted") << u"insert"_s << 152 << false;
}

void TestAdvancedGrid::suppliedRowsGrowAsTheSupplierLearnsOfThem()
{
    QFETCH(QString, before);
    QFETCH(int, rowsAfter);
    QFETCH(bool, supplying);

    AdvancedGrid grid;
    grid.setColumnCount(2);
    grid.setRowCount(1);
    grid.supplyRows(150, [](int firstRow, int count) {
        QList<QList<GridCell>> page;
        for (int row = firstRow; row < firstRow + count; ++row) {
            QList<GridCell> cells(2);
            cells[1].text = u"货%1"_s.arg(row);
            page.append(cells);
        }
        return page;
    });
    // Row 150 lies in the last page, which is still short when it is read.
    QCOMPARE(grid.text(150, 1), u"货150"_s);
    if (before == u"print"_s)
        grid.tableForPrinting();
    else if (before == u"empty"_s)
        grid.setRowCount(1);
    else if (before == u"insert"_s)
        grid.insertRow(1);
    grid.supplyMoreRows(100);

    QCOMPARE(grid.rowCount(), rowsAfter);
    QCOMPARE(grid.view()->model()->rowCount(), rowsAfter - 1);
    QCOMPARE(grid.suppliesRows(), supplying);
    // After the insert at row 1, each old row r sits at r + 1, so the loop starts one row later
    // and expects "货r" at row r + 1.
    const int shift = before == u"insert"_s ? 1 : 0;
    for (int row = 1 + shift; row < rowsAfter; ++row)
        QCOMPARE(grid.text(row, 1), u"货%1"_s.arg(row - shift));
}

#include "tst_advanced_grid.moc"
