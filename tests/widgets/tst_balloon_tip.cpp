/*
 * Exercises the balloon note: placeBalloon as pure geometry, DialogPrompter's balloon calls that
 * place a note for a window, and the note hiding itself on a click or after its display time. Each
 * window has one BalloonTip, reached through BalloonTip::of or found by its object name, and each
 * new note reuses it.
 */
#include "widgets/balloon_tip.h"
#include "widgets/dialog_prompter.h"

#include <QCursor>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace cxycg;
using namespace Qt::StringLiterals;

class TestBalloonTip : public QObject {
    Q_OBJECT

private slots:
    void placementKeepsThePointerOnTheTarget_data();
    void placementKeepsThePointerOnTheTarget();
    void promptedBalloonPointsWhereTheWindowSays_data();
    void promptedBalloonPointsWhereTheWindowSays();
    void eachWindowHasOneBalloonThatShowsTheLatestNote();
    void clickHidesTheBalloon();
    void balloonHidesItself();
};

// The 200x50 balloon sits above its target when there is room and shifts sideways to stay on
// screen near the edges. At y = 30 a 50-high frame cannot fit above, so it goes below with its
// pointer on top. The second screen starts at x = 1000, so the clamp must use that screen's left
// edge, not 0.
void TestBalloonTip::placementKeepsThePointerOnTheTarget_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("target");
    QTest::addColumn<bool>("above");

    const QRect screen(0, 0, 1000, 800);
    QTest::newRow("room above") << screen << QPoint(500, 400) << true;
    QTest::newRow("at the right edge") << screen << QPoint(995, 400) << true;
    QTest::newRow("at the left edge") << screen << QPoint(2, 400) << true;
    QTest::newRow("no room above") << screen << QPoint(300, 30) << false;
    QTest::newRow("second screen to the right")
        << QRect(1000, 0, 800, 600) << QPoint(1003, 300) << true;
}

void TestBalloonTip::placementKeepsThePointerOnTheTarget()
{
    QFETCH(QRect, screen);
    QFETCH(QPoint, target);
    QFETCH(bool, above);

    const QSize size(200, 50);
    const BalloonPlacement placement = placeBalloon(size, target, screen);
    QCOMPARE(placement.frame.size(), size);
    QCOMPARE(placement.pointerOnTop, !above);
    // QRect::bottom is top + height - 1, so a frame just above the target has bottom + 1 equal to
    // the target's y.
    if (above)
        QCOMPARE(placement.frame.bottom() + 1, target.y());
    else
        QCOMPARE(placement.frame.top(), target.y());
    QVERIFY(placement.frame.left() <= target.x() && target.x() <= placement.frame.right());
    QVERIFY(placement.frame.left() >= screen.left());
    QVERIFY(placement.frame.right() <= screen.right());
}

void TestBalloonTip::promptedBalloonPointsWhereTheWindowSays_data()
{
    QTest::addColumn<QString>("place");

    QTest::newRow("at the mouse pointer") << u"cursor"_s;
    QTest::newRow("beside a control") << u"anchor"_s;
    QTest::newRow("at a point") << u"point"_s;
}

void TestBalloonTip::promptedBalloonPointsWhereTheWindowSays()
{
    QFETCH(QString, place);

    QWidget window;
    window.setGeometry(200, 200, 500, 400);
    auto *box = new QLineEdit(&window);
    box->setGeometry(40, 150, 200, 24);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The pointer is placed inside the window, at (300, 250) in window coordinates, so the cursor
    // case has a known position to compare against.
    QCursor::setPos(window.mapToGlobal(QPoint(300, 250)));

    DialogPrompter dialogs;
    Prompter &prompter = dialogs;
    QPoint expected;
    if (place == u"cursor"_s) {
        prompter.balloon(&window, u"入单成功....."_s);
        // In the cursor case the note points 20 px above the pointer.
        expected = QCursor::pos() - QPoint(0, 20);
    } else if (place == u"anchor"_s) {
        prompter.balloon(&window, u"入单成功....."_s, box);
        // In the anchor case the target is the box's horizontal centre, x = 100 of its 200 width,
        // and 6 px below its 24-high bottom edge.
        expected = box->mapToGlobal(QPoint(100, 30));
    } else {
        expected = window.mapToGlobal(QPoint(420, 90));
        prompter.balloonAt(&window, u"入单成功....."_s, expected);
    }

    auto *tip = window.findChild<BalloonTip *>(u"气球提示框1"_s);
    QVERIFY(tip);
    QVERIFY(tip->isVisible());
    QCOMPARE(tip->text(), u"入单成功....."_s);
    QCOMPARE(tip->target(), expected);
    // The frame is widened by one pixel at top and bottom, because the target lies on bottom + 1
    // or on top depending on the placement.
    QVERIFY(tip->geometry().adjusted(0, -1, 0, 1).contains(expected));
}

void TestBalloonTip::eachWindowHasOneBalloonThatShowsTheLatestNote()
{
    QWidget window;
    window.show();
    DialogPrompter dialogs;
    Prompter &prompter = dialogs;
    prompter.balloon(&window, u"请选择仓库名称！！"_s);
    // A second note to the same window must replace the first rather than add a second tip.
    prompter.balloon(&window, u"请输入产品名称！"_s);

    const QList<BalloonTip *> tips = window.findChildren<BalloonTip *>();
    QCOMPARE(tips.size(), 1);
    QCOMPARE(tips.first()->text(), u"请输入产品名称！"_s);
    QVERIFY(tips.first()->isVisible());
}

void TestBalloonTip::clickHidesTheBalloon()
{
    QWidget window;
    auto *button = new QPushButton(u"签  字"_s, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    BalloonTip *tip = BalloonTip::of(&window);
    tip->showAt(button->mapToGlobal(button->rect().center()), u"批量审批模式开启"_s);
    QVERIFY(tip->isVisible());
    // The tip lets input pass through, so a click on the button beneath both presses the button
    // and hides the note.
    QVERIFY(tip->windowFlags() & Qt::WindowTransparentForInput);

    // The click that puts the note away, a click after the note has come up, still presses the
    // button under it.
    QSignalSpy pressed(button, &QPushButton::clicked);
    // Pending events from showing the tip run before the click.
    QCoreApplication::processEvents();
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!tip->isVisible());
    QCOMPARE(pressed.size(), 1);

    // A later note shows again and goes at the next click too.
    tip->showAt(window.mapToGlobal(QPoint(50, 50)), u"复制成功"_s);
    QVERIFY(tip->isVisible());
    QCoreApplication::processEvents();
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!tip->isVisible());
}

void TestBalloonTip::balloonHidesItself()
{
    QWidget window;
    window.show();
    BalloonTip *tip = BalloonTip::of(&window);
    // The display time is 50 ms, and QTRY_VERIFY polls until the tip has hidden itself, failing if
    // it has not by its timeout.
    tip->setDisplayTime(50);
    tip->showAt(window.mapToGlobal(QPoint(50, 50)), u"复制成功"_s);
    QVERIFY(tip->isVisible());
    QTRY_VERIFY(!tip->isVisible());
}

QTEST_MAIN(TestBalloonTip)
#include "tst_balloon_tip.moc"
