#pragma once

#include <QChar>
#include <QtGlobal>
#include <qnamespace.h>

#include <optional>

// The one translation between Qt keys and the virtual key codes that
// bindings store (the key positions of the US ANSI layout).
//
// A Qt key names what the layout produced, so the table reads it as a US
// keyboard would: a shifted symbol folds back to the key that carries it
// ("!" is the 1 key, ":" the ; key, Backtab is Tab), letters ignore case,
// and a key sent with Qt::KeypadModifier maps to its keypad position (the
// keypad's navigation keys, with Num Lock off, map to the ordinary ones).
class QtKeyCodes
{
public:
    // The key code of a Qt key; none for keys the table does not know
    // (modifier keys alone, characters a US keyboard cannot type).
    static std::optional<quint16> keyCode(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // The unshifted Qt key of a key code, Qt::KeypadModifier included for
    // keypad keys; none for a code the table does not know.
    static std::optional<QKeyCombination> qtKey(quint16 keyCode);

    // The character the key types on a US layout without modifiers: a
    // lower-case letter, a digit or a symbol. None for keys that type no
    // printable character (Return, arrows, function keys...).
    static std::optional<QChar> character(quint16 keyCode);

    static bool isKeypad(quint16 keyCode);
};
