#pragma once

#include "Quillmast/model/keyboard/ModifierFlags.h"

#include <QString>

// The one place that writes bindings the way this desktop does, in the
// order "Ctrl+Alt+Shift+Super+": command is Ctrl, option Alt, shift Shift,
// control Super. Key names follow the texts Qt shows in menus ("Return",
// "PgUp", "Left", "F5"), except the keypad's "Num*", "Num+" and "Num−"
// (U+2212); a key without a name shows its US character upper-cased, or "?".
class KeyboardShortcutFormatter
{
public:
    // "Ctrl+Shift+", or an empty text without modifiers.
    static QString modifierPrefix(ModifierFlags modifiers);
    // "Return", "F5", "A", "=", "?" for an unknown key.
    static QString keyName(quint16 keyCode);
    // modifierPrefix followed by keyName: "Ctrl+Alt+Shift+Super+A".
    static QString chord(quint16 keyCode, ModifierFlags modifiers);
    // A sequence without "^" reads as typed ("gg"). With "^" each key is one
    // token, upper-cased and "Super+" for a controlled one, joined by a space:
    // "^x^f" reads "Super+X Super+F", "^xk" reads "Super+X K". A trailing "^"
    // makes no token.
    static QString sequence(const QString& sequence);
};
