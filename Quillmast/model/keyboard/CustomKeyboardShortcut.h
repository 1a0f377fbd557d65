#pragma once

#include "Quillmast/model/keyboard/ModifierFlags.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QKeyCombination>
#include <QString>

#include <iosfwd>
#include <optional>

// One binding of a keyboard action: a chord (one key plus the modifiers that
// must be down) or a typed key sequence such as "gg".
//
// Key codes are the classic virtual key codes of the ANSI layout (0 is the
// A key, 126 the Up Arrow) so stored bindings and the built-in tables keep
// their numbers; QtKeyCodes translates Qt keys into them.
//
// Sequence notation: each character is one key as typed without modifiers;
// "^" before a character means that key typed with the control modifier
// (Super here), so "^x^f" is Super+X then Super+F.
struct CustomKeyboardShortcut
{
    // 0 for a sequence.
    quint16 keyCode = 0;
    // Empty for a sequence.
    ModifierFlags modifiers;
    // Present exactly for a typed sequence.
    std::optional<QString> sequence;

    // A chord.
    CustomKeyboardShortcut(quint16 keyCode, ModifierFlags modifiers = {})
        : keyCode(keyCode)
        , modifiers(modifiers)
    {
    }
    // A typed sequence: key code 0, no modifiers.
    static CustomKeyboardShortcut typed(const QString& sequence);
    // The chord a Qt key press makes: its key folded back to the unshifted
    // key that produced it, and its Ctrl, Alt, Meta and Shift. None for a key
    // the table does not know (modifier keys alone, keys of other layouts).
    static std::optional<CustomKeyboardShortcut> fromQtKey(int qtKey, Qt::KeyboardModifiers modifiers);

    bool isSequence() const { return sequence.has_value(); }

    // How the binding reads to the user: "Ctrl+Shift+C", "F5", "gg",
    // "Super+X Super+F" (see KeyboardShortcutFormatter).
    QString displayString() const;

    // The key and modifiers a menu item takes from the binding. None for a
    // sequence, for a keypad key and for a key with no Qt key of its own.
    std::optional<QKeyCombination> menuEquivalent() const;

    // {"keyCode": n, "modifiers": n} plus "sequence" only for a sequence.
    QJsonObject toJson() const;
    // Requires integral keyCode (0 to 65535) and modifiers (0 to 2^32 - 1);
    // a missing or null sequence makes a chord, any other non-text sequence
    // is refused. None for anything else.
    static std::optional<CustomKeyboardShortcut> fromJson(const QJsonValue& value);

    friend bool operator==(const CustomKeyboardShortcut& a, const CustomKeyboardShortcut& b) = default;
};

void PrintTo(const CustomKeyboardShortcut& shortcut, std::ostream* os);
