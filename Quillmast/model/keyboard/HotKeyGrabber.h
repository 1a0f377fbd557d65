#pragma once

#include <functional>

struct CustomKeyboardShortcut;

// The window system's side of a system-wide hot key: it takes one chord for
// this application wherever the keyboard focus is, and reports its presses.
class HotKeyGrabber
{
public:
    virtual ~HotKeyGrabber() = default;

    // Whether this session can grab keys at all (X11 can, Wayland cannot).
    virtual bool isAvailable() const = 0;
    // Takes the chord, replacing nothing: the caller releases the previous
    // one first. False when the window system refuses it, above all when
    // another application holds it. onPress runs on the GUI thread.
    virtual bool grab(const CustomKeyboardShortcut& shortcut, std::function<void()> onPress) = 0;
    // Releases the chord taken last; nothing when none is held.
    virtual void ungrab() = 0;
};
