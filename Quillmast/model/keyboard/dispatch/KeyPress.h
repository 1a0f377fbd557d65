#pragma once

#include "Quillmast/model/keyboard/ModifierFlags.h"

#include <QString>

#include <iosfwd>

struct CustomKeyboardShortcut;

// One key press as the dispatcher sees it, independent of any window system:
// the virtual key code of the key (US ANSI positions, as bindings store
// them), the four modifiers, the text the press typed with its modifiers
// applied, and the text the key types without them.
struct KeyPress
{
    // The code of a key no binding can name: a letter of another layout.
    static constexpr quint16 unknownKeyCode = 0xFFFF;

    quint16 keyCode = 0;
    ModifierFlags modifiers;
    // What the press typed: Shift gives capitals, Alt the layout's symbols.
    QString characters;
    // What the key types with no modifier held: a lower-case letter, a digit.
    QString charactersIgnoringModifiers;

    // The press as a chord, for the shortcut store's tests.
    CustomKeyboardShortcut chord() const;

    friend bool operator==(const KeyPress& a, const KeyPress& b) = default;
};

void PrintTo(const KeyPress& press, std::ostream* os);
