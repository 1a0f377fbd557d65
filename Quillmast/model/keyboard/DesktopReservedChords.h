#pragma once

#include "Quillmast/model/keyboard/CustomKeyboardShortcut.h"
#include "Quillmast/model/keyboard/KeyboardAction.h"

#include <QList>

// Chords that Linux desktops keep for themselves: the window manager, the
// display server or the session reacts to them before any window sees the
// key (Ctrl+Alt+T opens a terminal, Ctrl+Alt+Backspace may end the X
// server, Super+L locks the screen). The built-in tables and the presets
// pass through here, so none of their bindings lands on such a chord; the
// user's own stored shortcuts are never touched.
class DesktopReservedChords
{
public:
    struct Reserved
    {
        CustomKeyboardShortcut chord;
        // What the desktop does with the chord.
        const char* owner;
    };

    // The chord an action takes on this desktop instead of a reserved one.
    struct Replacement
    {
        KeyboardAction action;
        CustomKeyboardShortcut reserved;
        CustomKeyboardShortcut replacement;
    };

    static const QList<Reserved>& all();
    static bool isReserved(const CustomKeyboardShortcut& shortcut);
    static const QList<Replacement>& replacements();

    // The action's bindings with each reserved chord replaced in place by
    // the action's alternative; a chord without one, or whose alternative
    // the action holds already, is dropped, so no binding appears twice.
    static QList<CustomKeyboardShortcut> adjusted(KeyboardAction action,
                                                  const QList<CustomKeyboardShortcut>& shortcuts);
};
