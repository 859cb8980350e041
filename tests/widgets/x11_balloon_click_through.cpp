#include "widgets/balloon_tip.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

using namespace cxycg;
using namespace Qt::StringLiterals;

// A balloon note often pops up over the button the user is about to press. Only the window
// system can tell whether a real click passes through the note, so this runs on a real X server
// (the test script starts it under xvfb-run) and clicks through the X test extension, as a mouse
// would, rather than by posting events to the button.
class BalloonClickThroughTest : public QObject {
    Q_OBJECT

private slots:
    void clickUnderTheBalloonPressesTheButton();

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

QTEST_MAIN(BalloonClickThroughTest)
#include "x11_balloon_click_through.moc"
