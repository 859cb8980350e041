#pragma once

#include <QAbstractNativeEventFilter>
#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <functional>

class QWidget;

namespace cxycg {

// A hot key that works in every window of the program and, on X11, while another program has
// the focus. In the program it is any press of the key that no shortcut of the focused window
// took: a window with a shortcut of its own on the same key keeps it. On X11 the key is also
// grabbed on the root window (with the NumLock and CapsLock variants, which X treats as
// different keys), so a press comes to us whichever program has the focus.
//
// A key another program has grabbed already is refused by the X server: then only the
// in-program key works and nothing is said (isSystemWide() tells). The grab is released when
// the object goes, with the window that owns it.
class GlobalHotKey : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // key: a letter or digit with modifiers (Alt, Ctrl, Shift, Meta). pressed runs from the event
    // loop, never inside the window system's event handling.
    GlobalHotKey(QWidget *window, QKeyCombination key, std::function<void()> pressed);
    ~GlobalHotKey() override;

    // Whether the key is grabbed from the window system for the whole desktop.
    bool isSystemWide() const { return !m_grabbed.isEmpty(); }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void grab(QKeyCombination key);
    void release();
    void firePressed();

    std::function<void()> m_pressed;
    QKeyCombination m_key;
    // The X11 grab: the key code, the modifiers asked for, and each modifier set grabbed.
    quint8 m_keycode = 0;
    quint16 m_modifiers = 0;
    quint16 m_ignoredModifiers = 0;
    QList<quint16> m_grabbed;
    quint32 m_root = 0;
};

} // namespace cxycg
