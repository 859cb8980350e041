#include "widgets/global_hot_key.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

using namespace cxycg;
using namespace Qt::StringLiterals;

// The system-wide hot key against a real X server with a window manager (the test script starts
// both): another X client stands for another program, with a window of its own that has the
// focus and grabs of its own, and the keys are pressed through the X test extension, as a
// keyboard would.
namespace {

constexpr quint32 altKeysym = 0xffe9;
constexpr quint32 capsLockKeysym = 0xffe5;

// Another program's connection to the X server.
class OtherClient {
public:
    OtherClient() : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~OtherClient() { xcb_disconnect(m_connection); }

    xcb_connection_t *connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }

    xcb_keycode_t keycode(quint32 keysym) const
    {
        const xcb_setup_t *setup = xcb_get_setup(m_connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
            xcb_get_keyboard_mapping_reply(
                m_connection,
                xcb_get_keyboard_mapping(m_connection, setup->min_keycode, quint8(count)), nullptr),
            &std::free);
        const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
        for (int code = 0; code < count; ++code) {
            if (symbols[code * mapping->keysyms_per_keycode] == keysym)
                return xcb_keycode_t(setup->min_keycode + code);
        }
        return 0;
    }

    // A window of this program, shown and given the focus.
    void showFocusedWindow()
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, 600, 400, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(m_connection, window);
        xcb_flush(m_connection);
        QTest::qWait(300);
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        QTest::qWait(100);
    }

    // Whether this program may grab Alt+S on the root window (the server refuses a key another
    // client holds); a grab that succeeds is released again.
    bool mayGrabAltS()
    {
        const xcb_keycode_t s = keycode('s');
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(
            m_connection, 1, m_root, XCB_MOD_MASK_1, s, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            std::free(error);
            return false;
        }
        xcb_ungrab_key(m_connection, s, m_root, XCB_MOD_MASK_1);
        xcb_flush(m_connection);
        return true;
    }

    void key(quint32 keysym, bool down)
    {
        xcb_test_fake_input(m_connection, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode(keysym),
                            XCB_CURRENT_TIME, m_root, 0, 0, 0);
        xcb_flush(m_connection);
        QTest::qWait(30);
    }

    void tap(quint32 keysym)
    {
        key(keysym, true);
        key(keysym, false);
    }

    void pressAltS()
    {
        key(altKeysym, true);
        tap('s');
        key(altKeysym, false);
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
};

} // namespace

class X11HotKeyTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        if (QGuiApplication::platformName() != u"xcb"_s)
            QSKIP("needs an X server");
    }
    void pressInAnotherProgramReachesUs();
    void pressInOurWindowCountsOnce();
    void keyHeldByAnotherProgramFailsQuietly();
};

// With another program's window in front, Alt+S comes to us, with CapsLock on as well.
void X11HotKeyTest::pressInAnotherProgramReachesUs()
{
    OtherClient other;
    QWidget window;
    int pressed = 0;
    auto hotKey = std::make_unique<GlobalHotKey>(&window, Qt::ALT | Qt::Key_S, [&] { ++pressed; });
    QVERIFY(hotKey->isSystemWide());
    QVERIFY(!other.mayGrabAltS());
    other.showFocusedWindow();

    other.pressAltS();
    QTRY_COMPARE(pressed, 1);
    other.tap(capsLockKeysym);
    other.pressAltS();
    other.tap(capsLockKeysym);
    QTRY_COMPARE(pressed, 2);
    other.tap('s');
    QTest::qWait(200);
    QCOMPARE(pressed, 2);

    // Released when it goes: the other program may take the key now.
    hotKey.reset();
    QVERIFY(other.mayGrabAltS());
}

// In our own window the key arrives as an ordinary key press and runs the routine once, not a
// second time through the grab.
void X11HotKeyTest::pressInOurWindowCountsOnce()
{
    OtherClient other;
    QLineEdit window;
    int pressed = 0;
    GlobalHotKey hotKey(&window, Qt::ALT | Qt::Key_S, [&] { ++pressed; });
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    other.pressAltS();
    QTRY_COMPARE(pressed, 1);
    QTest::qWait(300);
    QCOMPARE(pressed, 1);
}

// A key another program holds: no grab, no error that ends the program, the in-program shortcut
// still works.
void X11HotKeyTest::keyHeldByAnotherProgramFailsQuietly()
{
    OtherClient other;
    const xcb_keycode_t s = other.keycode('s');
    xcb_grab_key(other.connection(), 1, other.root(), XCB_MOD_MASK_1, s, XCB_GRAB_MODE_ASYNC,
                 XCB_GRAB_MODE_ASYNC);
    xcb_flush(other.connection());
    QTest::qWait(100);

    QLineEdit window;
    int pressed = 0;
    GlobalHotKey hotKey(&window, Qt::ALT | Qt::Key_S, [&] { ++pressed; });
    QVERIFY(!hotKey.isSystemWide());
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    QTRY_COMPARE(pressed, 1);
}

QTEST_MAIN(X11HotKeyTest)
#include "x11_hot_key.moc"
