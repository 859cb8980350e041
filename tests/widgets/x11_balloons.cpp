#include "widgets/balloon_tip.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

using namespace cxycg;
using namespace Qt::StringLiterals;

// What balloon notes do with real clicks. Only the window system can tell whether a click passes
// through a note or which click puts it away, so this runs on a real X server with a window
// manager (the test script starts both) and clicks through the X test extension, as a mouse
// would, rather than by posting events to the widgets.
class BalloonClickThroughTest : public QObject {
    Q_OBJECT

private slots:
    void clickUnderTheBalloonPressesTheButton();
    void noteRaisedByAClickStaysUp();

private:
    void clickAt(const QPoint &global);
};

void BalloonClickThroughTest::clickAt(const QPoint &global)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    QVERIFY(x11);
    xcb_connection_t *connection = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root,
                        static_cast<int16_t>(global.x()), static_cast<int16_t>(global.y()), 0);
    xcb_test_fake_input(connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_test_fake_input(connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_flush(connection);
}

void BalloonClickThroughTest::clickUnderTheBalloonPressesTheButton()
{
    if (QGuiApplication::platformName() != u"xcb"_s)
        QSKIP("needs an X server");
    QWidget window;
    auto *button = new QPushButton(u"签  字"_s, &window);
    button->setGeometry(20, 20, 400, 200);
    window.resize(440, 240);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy pressed(button, &QPushButton::clicked);

    // Twice: the balloon is shown again for every note, and each time it must let clicks by.
    for (int note = 1; note <= 2; ++note) {
        const QPoint centre = button->mapToGlobal(button->rect().center());
        BalloonTip *tip = BalloonTip::of(&window);
        tip->showAt(centre, u"批量审批模式开启"_s);
        QVERIFY(QTest::qWaitForWindowExposed(tip));
        // A point the note covers, on the button.
        const QRect buttonOnScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        const QRect covered = tip->geometry().intersected(buttonOnScreen);
        QVERIFY(covered.height() > 10);

        clickAt(covered.center());
        QTRY_COMPARE(pressed.size(), note);
        QTRY_VERIFY(!tip->isVisible());
    }
}

// A box that shows a hint when it gets the focus, as the delivery number box does: the click
// that gives it the focus must not put the hint away at once.
class HintBox : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        QLineEdit::focusInEvent(event);
        BalloonTip::of(window())->showBeside(this, u"无需输入【CD】字母"_s);
    }
};

void BalloonClickThroughTest::noteRaisedByAClickStaysUp()
{
    if (QGuiApplication::platformName() != u"xcb"_s)
        QSKIP("needs an X server");
    QWidget window;
    auto *first = new QLineEdit(&window);
    first->setGeometry(20, 20, 300, 30);
    auto *box = new HintBox(&window);
    box->setGeometry(20, 80, 300, 30);
    window.resize(440, 240);
    window.show();
    // Asked for, as the hot-key test does: after the clicks of the test before, the window
    // manager does not always hand a new window the focus on its own.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    first->setFocus();
    QTRY_VERIFY(first->hasFocus());

    clickAt(box->mapToGlobal(box->rect().center()));
    QTRY_VERIFY(box->hasFocus());
    QTest::qWait(200); // the press and the release have long been handled

    BalloonTip *tip = window.findChild<BalloonTip *>();
    QVERIFY(tip);
    QVERIFY(tip->isVisible());
    // The next click puts it away.
    clickAt(first->mapToGlobal(first->rect().center()));
    QTRY_VERIFY(!tip->isVisible());
}

QTEST_MAIN(BalloonClickThroughTest)
#include "x11_balloons.moc"
