#include "printing/report_renderer.h"
#include "printing/ruling.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace cxycg;
using namespace Qt::StringLiterals;

namespace {

struct Piece {
    bool horizontal;
    double at;
    double from;
    double to;
};

// A block of 3 × 3 cells of 10 × 10 mm, every line ruled, with the merges given, painted at one
// dot a tenth of a millimetre from the paper's corner (no margins).
QImage paintedGrid(const QList<ReportMerge> &merges)
{
    ReportTable block;
    block.setColumnCount(3);
    for (int r = 0; r < 3; ++r) {
        block.appendRow(100);
        block.setColumnWidth(r, 100);
    }
    block.setLines(0, 0, 3, 3, AllLines);
    for (const ReportMerge &merge : merges)
        block.merge(merge.row, merge.column, merge.rows, merge.columns);
    block.pageSetup.leftMargin = block.pageSetup.topMargin = 0;
    QImage page(320, 320, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    paintReportPage(painter, 10, block, block.pageSetup, 1);
    return page;
}

bool inked(const QImage &page, int x, int y)
{
    return qGray(page.pixel(x, y)) < 128;
}

} // namespace

Q_DECLARE_METATYPE(QList<Piece>)
Q_DECLARE_METATYPE(QList<ReportMerge>)

// The rules of a page: the pieces each cell names joined into as few lines as cover them, and
// the rules a painted page shows around its merged cells.
class ReportRulingTest : public QObject {
    Q_OBJECT

private slots:
    void piecesJoin_data();
    void piecesJoin();
    void mergedCellsAreRuledAtTheirOutline_data();
    void mergedCellsAreRuledAtTheirOutline();
};

void ReportRulingTest::piecesJoin_data()
{
    QTest::addColumn<QList<Piece>>("pieces");
    QTest::addColumn<QList<QLineF>>("lines");
    QTest::newRow("an edge two cells share")
        << QList<Piece>{{true, 5, 0, 10}, {true, 5, 0, 10}} << QList<QLineF>{{0, 5, 10, 5}};
    QTest::newRow("a ruled row, a piece a cell, out of order")
        << QList<Piece>{{true, 5, 20, 30}, {true, 5, 0, 10}, {true, 5, 10, 20}}
        << QList<QLineF>{{0, 5, 30, 5}};
    QTest::newRow("overlapping and drawn backwards")
        << QList<Piece>{{true, 5, 0, 12}, {true, 5, 20, 8}} << QList<QLineF>{{0, 5, 20, 5}};
    QTest::newRow("one inside another")
        << QList<Piece>{{true, 5, 0, 30}, {true, 5, 10, 20}} << QList<QLineF>{{0, 5, 30, 5}};
    QTest::newRow("a gap keeps two rules") << QList<Piece>{{true, 5, 0, 10}, {true, 5, 11, 20}}
                                           << QList<QLineF>{{0, 5, 10, 5}, {11, 5, 20, 5}};
    QTest::newRow("other heights stay apart, the top first")
        << QList<Piece>{{true, 9, 0, 10}, {true, 5, 10, 20}}
        << QList<QLineF>{{10, 5, 20, 5}, {0, 9, 10, 9}};
    QTest::newRow("a vertical piece does not join a horizontal one at the same place")
        << QList<Piece>{{false, 5, 0, 10}, {true, 5, 0, 10}, {false, 5, 10, 20}}
        << QList<QLineF>{{0, 5, 10, 5}, {5, 0, 5, 20}};
    QTest::newRow("nothing ruled") << QList<Piece>{} << QList<QLineF>{};
}

void ReportRulingTest::piecesJoin()
{
    QFETCH(QList<Piece>, pieces);
    QFETCH(QList<QLineF>, lines);
    Ruling ruling;
    for (const Piece &piece : std::as_const(pieces)) {
        if (piece.horizontal)
            ruling.addHorizontal(piece.at, piece.from, piece.to);
        else
            ruling.addVertical(piece.at, piece.from, piece.to);
    }
    QCOMPARE(ruling.lines(), lines);
}

void ReportRulingTest::mergedCellsAreRuledAtTheirOutline_data()
{
    QTest::addColumn<QList<ReportMerge>>("merges");
    // The dots in the middle of each inner line: between the columns in rows 0 to 2 (x 100 and
    // 200), between the rows in columns 0 to 2 (y 100 and 200).
    QTest::addColumn<QList<bool>>("columnLines"); // [row][x 100, x 200]
    QTest::addColumn<QList<bool>>("rowLines");    // [column][y 100, y 200]
    const QList<bool> all(6, true);
    QTest::newRow("no merge") << QList<ReportMerge>{} << all << all;
    QTest::newRow("two columns of the top row")
        << QList<ReportMerge>{{0, 0, 1, 2}} << QList<bool>{false, true, true, true, true, true}
        << all;
    QTest::newRow("the whole middle column") << QList<ReportMerge>{{0, 1, 3, 1}} << all
                                             << QList<bool>{true, true, false, false, true, true};
    QTest::newRow("a 2 × 2 block at the bottom right")
        << QList<ReportMerge>{{1, 1, 2, 2}} << QList<bool>{true, true, true, false, true, false}
        << QList<bool>{true, true, true, false, true, false};
    // Overlapping merges: a cell belongs to the first that holds it. The second range's own
    // first cell lies in the first, so its other cells are drawn by no one, and the lines
    // around them are left out.
    QTest::newRow("a cell in two merges belongs to the first")
        << QList<ReportMerge>{{0, 0, 1, 2}, {0, 1, 2, 2}}
        << QList<bool>{false, true, true, false, true, true}
        << QList<bool>{true, true, true, true, false, true};
}

void ReportRulingTest::mergedCellsAreRuledAtTheirOutline()
{
    QFETCH(QList<ReportMerge>, merges);
    QFETCH(QList<bool>, columnLines);
    QFETCH(QList<bool>, rowLines);
    const QImage page = paintedGrid(merges);
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 2; ++k) {
            const int line = 100 * (k + 1);
            const int middle = 100 * i + 50;
            QVERIFY2(inked(page, line, middle) == columnLines.at(2 * i + k),
                     qPrintable(u"column line x %1 in row %2"_s.arg(line).arg(i)));
            QVERIFY2(inked(page, middle, line) == rowLines.at(2 * i + k),
                     qPrintable(u"row line y %1 in column %2"_s.arg(line).arg(i)));
        }
    }
}

QTEST_MAIN(ReportRulingTest)
#include "tst_report_ruling.moc"
