/*
 * Claims one chord for the whole X display and calls m_onPress when it is pressed. keysym() turns
 * the stored key code into a keysym, keycodesOf() finds the physical keys that produce it, and
 * grab() asks the server for each of them. nativeEventFilter() then matches incoming key events
 * against the keycodes and modifiers that grab() kept. An empty m_keycodes means that nothing is
 * grabbed, and the filter lets everything through.
 */
#include "Quillmast/ui/keyboard/X11HotKeyGrabber.h"

#include "Quillmast/model/keyboard/CustomKeyboardShortcut.h"
#include "Quillmast/model/keyboard/QtKeyCodes.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <memory>

namespace {

constexpr quint32 numLockKeysym = 0xff7f;

xcb_connection_t* connection()
{
    // Null without an application object or on a platform other than X11. isAvailable() reports
    // this, and grab() and ungrab() test for it before they send anything.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* connection)
{
    // Takes the root of the first screen. The connection must not be null.
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

struct KeySymbolsFree
{
    void operator()(xcb_key_symbols_t* symbols) const { xcb_key_symbols_free(symbols); }
};

// Several physical keys can carry one keysym, and the library can list a keycode more than once,
// so duplicates are left out.
QList<uint8_t> keycodesOf(xcb_connection_t* connection, quint32 keysym)
{
    QList<uint8_t> found;
    std::unique_ptr<xcb_key_symbols_t, KeySymbolsFree> symbols(xcb_key_symbols_alloc(connection));
    if (!symbols)
        return found;
    // The array is allocated with malloc and ends with XCB_NO_SYMBOL; it is null when no key has
    // the keysym, which the loop and free() both accept.
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols.get(), keysym);
    for (xcb_keycode_t* code = codes; code && *code != XCB_NO_SYMBOL; ++code) {
        if (!found.contains(*code))
            found.append(*code);
    }
    free(codes);
    return found;
}

// Command with option gives 0x04 | 0x08 = 0x0C.
uint16_t xModifiers(ModifierFlags flags)
{
    uint16_t mask = 0;
    if (flags.contains(ModifierFlags::command))
        mask |= XCB_MOD_MASK_CONTROL;
    if (flags.contains(ModifierFlags::option))
        mask |= XCB_MOD_MASK_1;
    if (flags.contains(ModifierFlags::control))
        mask |= XCB_MOD_MASK_4;
    if (flags.contains(ModifierFlags::shift))
        mask |= XCB_MOD_MASK_SHIFT;
    return mask;
}

// The modifiers that tell chords apart. Caps Lock and Num Lock are left out, so
// nativeEventFilter() ignores their state.
constexpr uint16_t chordModifiers
    = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT;

}  // namespace

X11HotKeyGrabber::X11HotKeyGrabber() = default;

X11HotKeyGrabber::~X11HotKeyGrabber()
{
    ungrab();
    if (m_filterInstalled && qApp)
        qApp->removeNativeEventFilter(this);
}

X11HotKeyGrabber& X11HotKeyGrabber::shared()
{
    // Never deleted, so its destructor does not run during shutdown, when the application object
    // may already be gone.
    static auto* grabber = new X11HotKeyGrabber;
    return *grabber;
}

bool X11HotKeyGrabber::isAvailable() const
{
    return connection() != nullptr;
}

quint32 X11HotKeyGrabber::keysym(quint16 keyCode)
{
    // For Latin-1 characters the keysym equals the character code. Keypad keys are kept out, since
    // their character would name the key of the main block instead.
    if (const std::optional<QChar> character = QtKeyCodes::character(keyCode);
        character && !QtKeyCodes::isKeypad(keyCode))
        return character->unicode();
    const std::optional<QKeyCombination> key = QtKeyCodes::qtKey(keyCode);
    if (!key || key->keyboardModifiers() & Qt::KeypadModifier)
        return 0;
    const int qtKey = key->key();
    // The function keysyms are consecutive: F5 gives 0xffbe + 4 = 0xffc2.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return 0xffbe + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Escape: return 0xff1b;
    case Qt::Key_Tab: return 0xff09;
    case Qt::Key_Backspace: return 0xff08;
    case Qt::Key_Return: return 0xff0d;
    case Qt::Key_Delete: return 0xffff;
    case Qt::Key_Insert: return 0xff63;
    case Qt::Key_Home: return 0xff50;
    case Qt::Key_End: return 0xff57;
    case Qt::Key_PageUp: return 0xff55;
    case Qt::Key_PageDown: return 0xff56;
    case Qt::Key_Left: return 0xff51;
    case Qt::Key_Up: return 0xff52;
    case Qt::Key_Right: return 0xff53;
    case Qt::Key_Down: return 0xff54;
    case Qt::Key_Space: return 0x20;
    default: return 0;
    }
}

// Which modifier bit Num Lock sets depends on the server's key map, so it is looked up there, with
// Mod2, the usual place, as the fallback. Needs a connection, which grab() has checked.
uint16_t X11HotKeyGrabber::numLockMask() const
{
    xcb_connection_t* x = connection();
    const QList<uint8_t> numLock = keycodesOf(x, numLockKeysym);
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&free)> mapping(
        xcb_get_modifier_mapping_reply(x, xcb_get_modifier_mapping(x), nullptr), &free);
    if (!mapping || numLock.isEmpty())
        return XCB_MOD_MASK_2;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    // The reply holds eight rows of perModifier keycodes. With four per row, a match at index 17
    // lies in row 4 and gives 1 << 4, which is Mod2.
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            if (numLock.contains(codes[modifier * perModifier + i]))
                return uint16_t(1u << modifier);
        }
    }
    return XCB_MOD_MASK_2;
}

bool X11HotKeyGrabber::grab(const CustomKeyboardShortcut& shortcut, std::function<void()> onPress)
{
    xcb_connection_t* x = connection();
    const quint32 symbol = keysym(shortcut.keyCode);
    if (!x || shortcut.isSequence() || symbol == 0)
        return false;
    const QList<uint8_t> keycodes = keycodesOf(x, symbol);
    if (keycodes.isEmpty())
        return false;
    const uint16_t modifiers = xModifiers(shortcut.modifiers);
    const uint16_t numLock = numLockMask();
    // X matches the modifier state exactly, so each lock-key combination needs its own grab. For
    // Ctrl with Num Lock on Mod2 the masks are 0x04, 0x06, 0x14 and 0x16.
    const QList<uint16_t> masks{modifiers, uint16_t(modifiers | XCB_MOD_MASK_LOCK),
                                uint16_t(modifiers | numLock),
                                uint16_t(modifiers | XCB_MOD_MASK_LOCK | numLock)};
    const xcb_window_t root = rootWindow(x);
    QList<xcb_void_cookie_t> cookies;
    for (uint8_t keycode : keycodes) {
        for (uint16_t mask : masks)
            cookies.append(
                xcb_grab_key_checked(x, 0, root, mask, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool refused = false;
    // Goes on after a refusal so that every request is checked and every error freed.
    for (const xcb_void_cookie_t& cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(x, cookie)) {
            refused = true;
            free(error);
        }
    }
    // Stored before the refusal is handled, because ungrab() works from these two lists.
    m_keycodes = keycodes;
    m_grabbedMasks = masks;
    if (refused) {
        // Another client holds some of them: release the ones taken.
        ungrab();
        return false;
    }
    m_modifiers = modifiers;
    m_onPress = std::move(onPress);
    if (!m_filterInstalled) {
        qApp->installNativeEventFilter(this);
        m_filterInstalled = true;
    }
    return true;
}

void X11HotKeyGrabber::ungrab()
{
    xcb_connection_t* x = connection();
    if (x && !m_keycodes.isEmpty()) {
        const xcb_window_t root = rootWindow(x);
        for (uint8_t keycode : std::as_const(m_keycodes)) {
            for (uint16_t mask : std::as_const(m_grabbedMasks))
                xcb_ungrab_key(x, keycode, root, mask);
        }
        // The requests wait in xcb's output buffer until they are flushed.
        xcb_flush(x);
    }
    m_keycodes.clear();
    m_grabbedMasks.clear();
    m_onPress = nullptr;
}

bool X11HotKeyGrabber::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || m_keycodes.isEmpty())
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit only marks an event sent by another client.
    const uint8_t type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    // With Num Lock on, Ctrl arrives as 0x14; masked with chordModifiers it is 0x04 and matches.
    if (!m_keycodes.contains(key->detail) || (key->state & chordModifiers) != m_modifiers)
        return false;
    if (type == XCB_KEY_PRESS && m_onPress)
        m_onPress();
    // The release is consumed too, so Qt never sees a release without its press.
    return true;
}
