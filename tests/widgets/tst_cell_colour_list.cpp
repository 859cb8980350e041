/*
 * Checks CellColourListView, a table view that keeps text and background colours for single cells
 * and answers the colour roles through the model it reports, while the display text passes through
 * unchanged. Cells are set with setCellColours or setCellTextColour, dropped when set back to the
 * view's own palette colours, and all removed by clearCellColours. Each change emits dataChanged
 * so the cells repaint, and the painted pixels are sampled from a grab of the viewport. A
 * million-row model confirms that colouring and clearing read only the rows on the screen.
 */
#include "widgets/app_style.h"
#include "widgets/cell_colour_list.h"

#include <QApplication>
#include <QHeaderView>
#include <QSet>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

using namespace cxycg;
using namespace Qt::StringLiterals;

namespace {

// Colours chosen to differ from the palette's own Text and Base colours, so any entry built from
// them is kept.
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kYellow(255, 240, 160);

// A table of a million rows that notes which rows were asked for.
class MillionRowModel : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // A valid parent gets no rows, keeping the table flat.
        return parent.isValid() ? 0 : 1000000;
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : 3;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Every row the view asks for is noted, whatever the role.
        rowsRead.insert(index.row());
        return role == Qt::DisplayRole ? QVariant(u"%1-%2"_s.arg(index.row()).arg(index.column()))
                                       : QVariant();
    }

    // Mutable because data() is const but must still record the row.
    mutable QSet<int> rowsRead;
};

QColor colourAt(const QVariant &brush)
{
    // An invalid role value gives an invalid QColor, so comparing it with a real colour fails.
    return brush.isValid() ? brush.value<QBrush>().color() : QColor();
}

// The colour painted inside the cell, away from its text.
QColor paintedColour(CellColourListView &view, int row, int column)
{
    const QImage image = view.viewport()->grab().toImage();
    const QRect cell = view.visualRect(view.model()->index(row, column));
    // Sampled 3 pixels in from the cell's top-right corner, where left-aligned text does not
    // reach.
    return image.pixelColor(cell.right() - 3, cell.top() + 3);
}

} // namespace

class TestCellColourList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void colouredCellKeepsItsColoursAlone();
    void settingTheListsOwnColoursRemovesTheEntry_data();
    void settingTheListsOwnColoursRemovesTheEntry();
    void clearRemovesEveryEntry();
    void everyChangeRepaintsTheCells();
    void coloursArePainted();
    void millionRowsAreNotTouched();

private:
    // The 5×4 model is filled once and shared by every test; only the view is replaced.
    QStandardItemModel m_model{5, 4};
    std::unique_ptr<CellColourListView> m_view;
};

void TestCellColourList::initTestCase()
{
    // The application's style sheet must not paint over the cells' own colours.
    applyApplicationStyle(*qApp);
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 4; ++column)
            m_model.setItem(row, column, new QStandardItem(u"%1,%2"_s.arg(row).arg(column)));
}

void TestCellColourList::init()
{
    // A fresh view per test function and data row, so no colour entry carries over.
    m_view = std::make_unique<CellColourListView>();
    m_view->setModel(&m_model);
}

void TestCellColourList::colouredCellKeepsItsColoursAlone()
{
    m_view->setCellColours(1, 2, kRed, kYellow);
    m_view->setCellTextColour(3, 0, kBlue);

    const QAbstractItemModel *shown = m_view->model();
    QCOMPARE(colourAt(shown->index(1, 2).data(Qt::ForegroundRole)), kRed);
    QCOMPARE(colourAt(shown->index(1, 2).data(Qt::BackgroundRole)), kYellow);
    QCOMPARE(colourAt(shown->index(3, 0).data(Qt::ForegroundRole)), kBlue);
    // A cell given only a text colour still reports a background, the palette's Base colour,
    // rather than none.
    QCOMPARE(colourAt(shown->index(3, 0).data(Qt::BackgroundRole)),
             m_view->palette().color(QPalette::Base));
    // Cells next to the coloured ones report no colour roles at all.
    for (const QPoint &other : {QPoint(1, 1), QPoint(2, 2), QPoint(2, 1)}) {
        QVERIFY(!shown->index(other.x(), other.y()).data(Qt::ForegroundRole).isValid());
        QVERIFY(!shown->index(other.x(), other.y()).data(Qt::BackgroundRole).isValid());
    }
    QCOMPARE(shown->index(1, 2).data().toString(), u"1,2"_s);
}

void TestCellColourList::settingTheListsOwnColoursRemovesTheEntry_data()
{
    QTest::addColumn<bool>("ownText");
    QTest::addColumn<bool>("ownBackground");
    QTest::addColumn<bool>("kept");

    // The entry goes only when both colours equal the view's own; one differing colour keeps it.
    QTest::newRow("both own colours") << true << true << false;
    QTest::newRow("own text on another background") << true << false << true;
    QTest::newRow("another text on the own background") << false << true << true;
}

void TestCellColourList::settingTheListsOwnColoursRemovesTheEntry()
{
    QFETCH(bool, ownText);
    QFETCH(bool, ownBackground);
    QFETCH(bool, kept);

    const QPalette palette = m_view->palette();
    m_view->setCellColours(1, 2, kRed, kYellow);
    m_view->setCellColours(1, 2, ownText ? palette.color(QPalette::Text) : kBlue,
                           ownBackground ? palette.color(QPalette::Base) : kYellow);

    // The second setCellColours replaces the first entry for (1,2) rather than adding one, so the
    // count is at most 1.
    QCOMPARE(m_view->cellColours()->hasCellColours(1, 2), kept);
    QCOMPARE(m_view->cellColours()->cellColourCount(), kept ? 1 : 0);
    QCOMPARE(m_view->model()->index(1, 2).data(Qt::ForegroundRole).isValid(), kept);
}

void TestCellColourList::clearRemovesEveryEntry()
{
    m_view->setCellColours(0, 0, kRed, kYellow);
    m_view->setCellTextColour(4, 3, kBlue);
    m_view->clearCellColours();

    QCOMPARE(m_view->cellColours()->cellColourCount(), 0);
    QVERIFY(!m_view->model()->index(0, 0).data(Qt::BackgroundRole).isValid());
    QVERIFY(!m_view->model()->index(4, 3).data(Qt::ForegroundRole).isValid());
}

void TestCellColourList::everyChangeRepaintsTheCells()
{
    QSignalSpy changed(m_view->model(), &QAbstractItemModel::dataChanged);
    // True when the latest dataChanged range contains the cell; false if no signal has come.
    const auto lastChangeCovers = [&changed](int row, int column) {
        if (changed.isEmpty())
            return false;
        const QModelIndex topLeft = changed.last().at(0).toModelIndex();
        const QModelIndex bottomRight = changed.last().at(1).toModelIndex();
        return topLeft.row() <= row && row <= bottomRight.row() && topLeft.column() <= column &&
               column <= bottomRight.column();
    };

    m_view->setCellColours(1, 2, kRed, kYellow);
    QVERIFY(lastChangeCovers(1, 2));
    m_view->setCellTextColour(4, 0, kBlue);
    QVERIFY(lastChangeCovers(4, 0));
    changed.clear();
    // Setting the palette's own colours removes the entry, yet a repaint signal must still cover
    // the cell.
    m_view->setCellColours(1, 2, m_view->palette().color(QPalette::Text),
                           m_view->palette().color(QPalette::Base));
    QVERIFY(lastChangeCovers(1, 2));

    m_view->setCellColours(0, 3, kRed, kYellow);
    changed.clear();
    m_view->clearCellColours();
    // Clearing sends a single signal whose range spans every entry: here rows 0 to 4 and columns 0
    // to 3, taking in (4,0) and (0,3).
    QCOMPARE(changed.size(), 1);
    QVERIFY(lastChangeCovers(4, 0));
    QVERIFY(lastChangeCovers(0, 3));
}

void TestCellColourList::coloursArePainted()
{
    m_view->resize(500, 300);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    m_view->setCellColours(1, 2, kRed, kYellow);

    // The grab happens right away, so the repaint after setCellColours must already be visible in
    // it.
    QCOMPARE(paintedColour(*m_view, 1, 2), kYellow);
    QCOMPARE(paintedColour(*m_view, 1, 1), m_view->palette().color(QPalette::Base));

    m_view->clearCellColours();
    QCOMPARE(paintedColour(*m_view, 1, 2), m_view->palette().color(QPalette::Base));
}

void TestCellColourList::millionRowsAreNotTouched()
{
    MillionRowModel model;
    CellColourListView view;
    view.resize(400, 300);
    view.setModel(&model);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // Colouring far-away rows must not make the view read them.
    view.setCellColours(999999, 1, kRed, kYellow);
    view.setCellColours(500000, 2, kBlue, kYellow);
    // Brings the last row on screen so its painted colour can be sampled.
    view.scrollToBottom();
    QCOMPARE(paintedColour(view, 999999, 1), kYellow);
    QCOMPARE(paintedColour(view, 999999, 0), view.palette().color(QPalette::Base));
    QCOMPARE(colourAt(view.model()->index(500000, 2).data(Qt::ForegroundRole)), kBlue);
    view.clearCellColours();
    // After clearing, the last row is painted with the plain Base colour again.
    QCOMPARE(paintedColour(view, 999999, 1), view.palette().color(QPalette::Base));

    // Only the rows on the screen were read: the first page and the last.
    QVERIFY2(model.rowsRead.size() < 100, qPrintable(QString::number(model.rowsRead.size())));
}

QTEST_MAIN(TestCellColourList)
#include "tst_cell_colour_list.moc"
