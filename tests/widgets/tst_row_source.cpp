/*
 * Checks that GridRowSource over an AdvancedGrid and ModelRowSource over a QStandardItemModel
 * answer the same calls: row and column counts, captions, cell text and column widths.
 */
#include "widgets/advanced_grid.h"
#include "widgets/row_source.h"

#include <QStandardItemModel>
#include <QTest>

using namespace cxycg;
using namespace Qt::StringLiterals;

// The two lists the program prints and exports, read through the one row source.
class RowSourceTest : public QObject {
    Q_OBJECT

private slots:
    void gridRowsFollowItsCaptionRow();
    void modelRowsTakeTheHeaderAsCaptions();
};

void RowSourceTest::gridRowsFollowItsCaptionRow()
{
    AdvancedGrid grid;
    grid.setColumnCount(3);
    grid.setRowCount(1);
    for (int column = 0; column < 3; ++column)
        grid.setText(0, column, u"列%1"_s.arg(column));
    grid.setColumnWidth(2, 0);
    // Grid row 0 holds the captions, so a grid with only that row gives no rows, and the first
    // appended row becomes source row 0.
    const GridRowSource empty(grid);
    QCOMPARE(empty.rowCount(), 0);
    const int row = grid.appendRow();
    grid.setText(row, 1, u"汇款人"_s);

    const GridRowSource rows(grid);

    QCOMPARE(rows.rowCount(), 1);
    QCOMPARE(rows.columnCount(), 3);
    QCOMPARE(rows.caption(1), u"列1"_s);
    QCOMPARE(rows.text(0, 1), u"汇款人"_s);
    // A zero width set on the grid comes through unchanged.
    QCOMPARE(rows.columnWidth(2), 0);
}

void RowSourceTest::modelRowsTakeTheHeaderAsCaptions()
{
    QStandardItemModel model(2, 2);
    model.setHorizontalHeaderLabels({u"商品名称"_s, u"数量"_s});
    model.setItem(1, 1, new QStandardItem(u"12"_s));

    const ModelRowSource rows(model);

    QCOMPARE(rows.rowCount(), 2);
    QCOMPARE(rows.caption(0), u"商品名称"_s);
    QCOMPARE(rows.text(1, 1), u"12"_s);
    // A cell with no item reads as a null QString.
    QCOMPARE(rows.text(0, 0), QString());
}

QTEST_MAIN(RowSourceTest)
#include "tst_row_source.moc"
