#pragma once

#include "Quillmast/model/keyboard/HotKeyGrabber.h"

#include <QAbstractNativeEventFilter>
#include <QList>

#include <cstdint>

// A system-wide key through the X server: XGrabKey on the root window for
// each keycode of the chord's key, once per combination of Caps Lock and
// Num Lock, so the chord works whatever the lock keys are. ⌘ maps to Ctrl,
// ⌥ to Alt (Mod1), ⌃ to Super (Mod4), ⇧ to Shift. Presses are read from
// Qt's own connection ahead of Qt. Unavailable outside an X11 session
// (Wayland, offscreen). GUI thread only.
class X11HotKeyGrabber : public HotKeyGrabber, private QAbstractNativeEventFilter
{
public:
    X11HotKeyGrabber();
    ~X11HotKeyGrabber() override;

    static X11HotKeyGrabber& shared();

    bool isAvailable() const override;
    bool grab(const CustomKeyboardShortcut& shortcut, std::function<void()> onPress) override;
    void ungrab() override;

    // The X keysym of a stored key code; 0 for a key without one.
    static quint32 keysym(quint16 keyCode);

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    uint16_t numLockMask() const;

    QList<uint8_t> m_keycodes;
    uint16_t m_modifiers = 0;
    QList<uint16_t> m_grabbedMasks;
    std::function<void()> m_onPress;
    bool m_filterInstalled = false;
};
