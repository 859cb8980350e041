#include "widgets/global_hot_key.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <memory>

#if __has_include(<xcb/xcb.h>) && QT_CONFIG(xcb)
#define CXYCG_HOT_KEY_XCB 1
#include <xcb/xcb.h>
#endif

namespace cxycg {

namespace {

#ifdef CXYCG_HOT_KEY_XCB

constexpr quint32 numLockKeysym = 0xff7f;

xcb_connection_t *x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The lower-case keysym of a letter or digit key (X names both cases by the lower one's code
// for the key lookup below); 0 for any other key.
quint32 keysymOf(Qt::Key key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return quint32('a' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return quint32('0' + (key - Qt::Key_0));
    return 0;
}

template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

// The key codes whose first two symbols include one of the keysyms.
QList<xcb_keycode_t> keycodesOf(xcb_connection_t *connection, quint32 keysym, quint32 other)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    ReplyPointer<xcb_get_keyboard_mapping_reply_t> mapping(
        xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, quint8(count)),
            nullptr),
        &std::free);
    QList<xcb_keycode_t> found;
    if (!mapping)
        return found;
    const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perCode = mapping->keysyms_per_keycode;
    for (int code = 0; code < count; ++code) {
        for (int column = 0; column < qMin(perCode, 2); ++column) {
            const xcb_keysym_t symbol = symbols[code * perCode + column];
            if (symbol != 0 && (symbol == keysym || symbol == other)) {
                found << xcb_keycode_t(setup->min_keycode + code);
                break;
            }
        }
    }
    return found;
}

// The modifier bit NumLock is mapped to (Mod2 on nearly every keyboard).
quint16 numLockMask(xcb_connection_t *connection)
{
    const QList<xcb_keycode_t> numLock = keycodesOf(connection, numLockKeysym, numLockKeysym);
    ReplyPointer<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr),
        &std::free);
    if (!mapping || numLock.isEmpty())
        return XCB_MOD_MASK_2;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int at = 0; at < perModifier; ++at) {
            if (codes[modifier * perModifier + at] != 0 &&
                numLock.contains(codes[modifier * perModifier + at]))
                return quint16(1u << modifier);
        }
    }
    return XCB_MOD_MASK_2;
}

quint16 x11Modifiers(Qt::KeyboardModifiers modifiers)
{
    quint16 mask = 0;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

#endif

} // namespace

GlobalHotKey::GlobalHotKey(QWidget *window, QKeyCombination key, std::function<void()> pressed)
    : QObject(window), m_pressed(std::move(pressed)), m_key(key)
{
    // Shortcuts are matched before a key press is delivered, so a press that reaches this filter
    // is one that no shortcut of the focused window wanted.
    QCoreApplication::instance()->installEventFilter(this);
    grab(key);
}

bool GlobalHotKey::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *press = static_cast<const QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers =
            press->modifiers() &
            (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (press->key() == m_key.key() && modifiers == m_key.keyboardModifiers()) {
            if (!press->isAutoRepeat())
                QMetaObject::invokeMethod(this, &GlobalHotKey::firePressed, Qt::QueuedConnection);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

GlobalHotKey::~GlobalHotKey()
{
    release();
}

void GlobalHotKey::firePressed()
{
    if (m_pressed)
        m_pressed();
}

void GlobalHotKey::grab(QKeyCombination key)
{
#ifdef CXYCG_HOT_KEY_XCB
    xcb_connection_t *connection = x11Connection();
    const quint32 keysym = keysymOf(key.key());
    if (!connection || keysym == 0)
        return;
    const QList<xcb_keycode_t> codes =
        keycodesOf(connection, keysym, keysym >= 'a' ? keysym - 0x20 : keysym);
    if (codes.isEmpty())
        return;
    m_keycode = codes.first();
    m_modifiers = x11Modifiers(key.keyboardModifiers());
    const quint16 numLock = numLockMask(connection);
    m_ignoredModifiers = quint16(XCB_MOD_MASK_LOCK | numLock);
    m_root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const quint16 variants[] = {0, XCB_MOD_MASK_LOCK, numLock,
                                quint16(XCB_MOD_MASK_LOCK | numLock)};
    for (quint16 variant : variants) {
        const quint16 modifiers = quint16(m_modifiers | variant);
        if (m_grabbed.contains(modifiers))
            continue;
        // Checked, so a refusal (the key grabbed by another program) comes back here as a reply
        // instead of reaching Qt's error handler as an event.
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(
            connection, 1, m_root, modifiers, m_keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t *error = xcb_request_check(connection, cookie)) {
            std::free(error);
            // Half a grab would work with CapsLock off and fail with it on: all or nothing.
            release();
            return;
        }
        m_grabbed << modifiers;
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
#else
    Q_UNUSED(key);
#endif
}

void GlobalHotKey::release()
{
#ifdef CXYCG_HOT_KEY_XCB
    if (m_grabbed.isEmpty())
        return;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    if (xcb_connection_t *connection = x11Connection()) {
        for (quint16 modifiers : std::as_const(m_grabbed))
            xcb_ungrab_key(connection, m_keycode, m_root, modifiers);
        xcb_flush(connection);
    }
    m_grabbed.clear();
#endif
}

bool GlobalHotKey::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result)
{
    Q_UNUSED(result);
#ifdef CXYCG_HOT_KEY_XCB
    if (eventType != "xcb_generic_event_t" || m_grabbed.isEmpty())
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    const auto *press = static_cast<const xcb_key_press_event_t *>(message);
    // A press in one of our own windows arrives there as an ordinary key (the grab reports it to
    // its window), and the shortcut takes it; only presses elsewhere come to the root.
    const quint16 modifiers = quint16(press->state & 0xff & ~m_ignoredModifiers);
    if (press->event != m_root || press->detail != m_keycode || modifiers != m_modifiers)
        return false;
    QMetaObject::invokeMethod(this, &GlobalHotKey::firePressed, Qt::QueuedConnection);
    return true;
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
    return false;
#endif
}

} // namespace cxycg
