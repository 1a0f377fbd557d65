/*
 * Reduces a key press to the chord that bindings are compared with, dropping its typed text, and
 * prints all four fields of a press for diagnostics.
 */
#include "Quillmast/model/keyboard/dispatch/KeyPress.h"

#include "Quillmast/model/keyboard/CustomKeyboardShortcut.h"

#include <ostream>

CustomKeyboardShortcut KeyPress::chord() const
{
    return CustomKeyboardShortcut(keyCode, modifiers);
}

void PrintTo(const KeyPress& press, std::ostream* os)
{
    *os << "KeyPress{" << press.keyCode << ", modifiers " << press.modifiers.rawValue << ", \""
        << press.characters.toStdString() << "\", \"" << press.charactersIgnoringModifiers.toStdString()
        << "\"}";
}
