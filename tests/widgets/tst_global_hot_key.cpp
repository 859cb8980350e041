#include "widgets/global_hot_key.h"

#include <QLineEdit>
#include <QShortcut>
#include <QTest>

using namespace cxycg;
using namespace Qt::StringLiterals;

// The hot key inside the program (the X11 grab has a desktop test of its own): every window of
// the program, whatever control has the focus, but a window's own shortcut on the same key stays
// that window's.
class GlobalHotKeyTest : public QObject {
    Q_OBJECT

private slots:
    void keysThatCount_data();
    void keysThatCount();
    void windowsOwnShortcutWins();
};

void GlobalHotKeyTest::keysThatCount_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("presses");
    QTest::newRow("Alt+S") << int(Qt::Key_S) << int(Qt::AltModifier) << 1;
    QTest::newRow("S alone types") << int(Qt::Key_S) << int(Qt::NoModifier) << 0;
    QTest::newRow("Alt+Shift+S") << int(Qt::Key_S) << int(Qt::AltModifier | Qt::ShiftModifier) << 0;
    QTest::newRow("Ctrl+S") << int(Qt::Key_S) << int(Qt::ControlModifier) << 0;
    QTest::newRow("Alt+D") << int(Qt::Key_D) << int(Qt::AltModifier) << 0;
}

// Pressed in a box of another window of the program: the routine runs once, from the event loop,
// and the box does not get the key.
void GlobalHotKeyTest::keysThatCount()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, presses);
    QWidget owner;
    int pressed = 0;
    GlobalHotKey hotKey(&owner, Qt::ALT | Qt::Key_S, [&] { ++pressed; });
    QLineEdit other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTest::keyClick(&other, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(pressed, 0);
    QTest::qWait(20);
    QCOMPARE(pressed, presses);
    if (presses == 1)
        QCOMPARE(other.text(), QString());
}

void GlobalHotKeyTest::windowsOwnShortcutWins()
{
    QWidget owner;
    int pressed = 0;
    GlobalHotKey hotKey(&owner, Qt::ALT | Qt::Key_S, [&] { ++pressed; });
    QLineEdit search;
    int searched = 0;
    connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_S), &search), &QShortcut::activated,
            &search, [&] { ++searched; });
    search.show();
    search.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&search));
    QTest::keyClick(&search, Qt::Key_S, Qt::AltModifier);
    QTest::qWait(20);
    QCOMPARE(searched, 1);
    QCOMPARE(pressed, 0);

    // Once the hot key's window goes, the key is nobody's.
    QWidget *window = new QWidget;
    int later = 0;
    new GlobalHotKey(window, Qt::ALT | Qt::Key_S, [&] { ++later; });
    delete window;
    QLineEdit plain;
    plain.show();
    plain.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&plain));
    QTest::keyClick(&plain, Qt::Key_S, Qt::AltModifier);
    QTest::qWait(20);
    QCOMPARE(later, 0);
    QCOMPARE(pressed, 1);
}

QTEST_MAIN(GlobalHotKeyTest)
#include "tst_global_hot_key.moc"
