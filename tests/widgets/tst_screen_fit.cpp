/*
 * Checks fitOnScreen on fixed numbers against a 1366×768 available area, with and without frame
 * margins, and keepOnScreen on a dialog that is actually shown, which needs a display.
 */
#include "widgets/screen_fit.h"

#include <QDialog>
#include <QScreen>
#include <QTest>

using namespace cxycg;

class ScreenFitTest : public QObject {
    Q_OBJECT

private slots:
    void fitOnScreen_data();
    void fitOnScreen();
    void grownWindowIsMovedBackOnTheScreen();
};

void ScreenFitTest::fitOnScreen_data()
{
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("fitted");
    const QMargins none;
    const QMargins titleBar(4, 24, 4, 4);
    QTest::newRow("fits as it is") << QRect(100, 50, 800, 600) << none << QRect(100, 50, 800, 600);
    // Too far right and down, it is moved flush: 1366 − 1006 = 360 and 768 − 678 = 90, with the
    // size kept.
    QTest::newRow("defaults on a small screen moved in")
        << QRect(511, 194, 1006, 678) << none << QRect(360, 90, 1006, 678);
    // The frame's margins are taken off as well: 1366 − (1006 + 4 + 4) = 352 and 768 − (678 + 24 +
    // 4) = 62.
    QTest::newRow("defaults with their frame moved in")
        << QRect(511, 194, 1006, 678) << titleBar << QRect(352, 62, 1006, 678);
    QTest::newRow("larger than the screen shrinks")
        << QRect(-50, -20, 2000, 1000) << none << QRect(0, 0, 1366, 768);
    // The size shrinks by the margins' totals: 1366 − 8 = 1358 and 768 − 28 = 740.
    QTest::newRow("larger than the screen shrinks within its frame")
        << QRect(-50, -20, 2000, 1000) << titleBar << QRect(0, 0, 1358, 740);
}

void ScreenFitTest::fitOnScreen()
{
    QFETCH(QRect, wanted);
    QFETCH(QMargins, frame);
    QFETCH(QRect, fitted);
    QCOMPARE(cxycg::fitOnScreen(wanted, QRect(0, 0, 1366, 768), frame), fitted);
}

// A dialog that grows downward near the screen's bottom comes back up, all of it in sight.
void ScreenFitTest::grownWindowIsMovedBackOnTheScreen()
{
    QDialog dialog;
    const QRect available = dialog.screen()->availableGeometry();
    dialog.setFixedSize(300, available.height() / 3);
    dialog.move(available.left() + 40, available.bottom() - available.height() / 2);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // Starting half the area's height above the bottom, a height of two thirds overruns the bottom
    // by a sixth of the area.
    dialog.setFixedSize(300, available.height() * 2 / 3);
    keepOnScreen(&dialog);

    QVERIFY(available.contains(dialog.frameGeometry()));
    QCOMPARE(dialog.frameGeometry().left(), available.left() + 40);
}

QTEST_MAIN(ScreenFitTest)
#include "tst_screen_fit.moc"
