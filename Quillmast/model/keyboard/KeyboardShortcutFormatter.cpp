/*
 * Turns stored key codes, modifier bits and typed sequences into the text the user reads. A chord
 * is put together from two independent halves, the modifier prefix and the key's name, while a
 * sequence is walked character by character and never consults the key table. Nothing is kept
 * between calls.
 */
#include "Quillmast/model/keyboard/KeyboardShortcutFormatter.h"

#include "Quillmast/model/keyboard/QtKeyCodes.h"

#include <QStringList>

#include <array>

namespace {

struct KeyName
{
    quint16 code;
    // Must end in a null, because keyName converts it without passing a length.
    const char16_t* name;
};

// Keys that type no character, named as Qt names them in menus, so a
// binding reads the same in the menu and in the shortcut sheet.
constexpr std::array kNames{
    KeyName{36, u"Return"}, KeyName{48, u"Tab"},   KeyName{49, u"Space"},   KeyName{51, u"Backspace"},
    KeyName{53, u"Esc"},    KeyName{67, u"Num*"},  KeyName{69, u"Num+"},    KeyName{78, u"Num\u2212"},
    KeyName{76, u"Enter"},  KeyName{114, u"Ins"},  KeyName{115, u"Home"},   KeyName{116, u"PgUp"},
    KeyName{117, u"Del"},   KeyName{119, u"End"},  KeyName{121, u"PgDown"}, KeyName{123, u"Left"},
    KeyName{124, u"Right"}, KeyName{125, u"Down"}, KeyName{126, u"Up"},     KeyName{122, u"F1"},
    KeyName{120, u"F2"},    KeyName{99, u"F3"},    KeyName{118, u"F4"},     KeyName{96, u"F5"},
    KeyName{97, u"F6"},     KeyName{98, u"F7"},    KeyName{100, u"F8"},     KeyName{101, u"F9"},
    KeyName{109, u"F10"},   KeyName{103, u"F11"},  KeyName{111, u"F12"},    KeyName{105, u"F13"},
    KeyName{107, u"F14"},   KeyName{113, u"F15"},  KeyName{106, u"F16"},    KeyName{64, u"F17"},
    KeyName{79, u"F18"},    KeyName{80, u"F19"},   KeyName{90, u"F20"},
};

// Shared by modifierPrefix and sequence, so both spell the modifier alike.
const QString kSuper = QStringLiteral("Super+");

}  // namespace

QString KeyboardShortcutFormatter::modifierPrefix(ModifierFlags modifiers)
{
    // The order of the tests fixes the order of the text: command with control (1 + 4) gives
    // "Ctrl+Super+". Bits outside the four flags add nothing.
    QString prefix;
    if (modifiers.contains(ModifierFlags::command))
        prefix += QStringLiteral("Ctrl+");
    if (modifiers.contains(ModifierFlags::option))
        prefix += QStringLiteral("Alt+");
    if (modifiers.contains(ModifierFlags::shift))
        prefix += QStringLiteral("Shift+");
    if (modifiers.contains(ModifierFlags::control))
        prefix += kSuper;
    return prefix;
}

QString KeyboardShortcutFormatter::keyName(quint16 keyCode)
{
    // Names go before characters because Space, Num*, Num+ and Num− have both; without this order
    // code 49 would show as a blank.
    for (const KeyName& entry : kNames) {
        if (entry.code == keyCode)
            return QString::fromUtf16(entry.name);
    }
    // Keypad digits have no entry above, so code 83 reads "1", just as code 18 does.
    if (const std::optional<QChar> character = QtKeyCodes::character(keyCode))
        return QString(*character).toUpper();
    return QStringLiteral("?");
}

QString KeyboardShortcutFormatter::chord(quint16 keyCode, ModifierFlags modifiers)
{
    return modifierPrefix(modifiers) + keyName(keyCode);
}

QString KeyboardShortcutFormatter::sequence(const QString& sequence)
{
    if (!sequence.contains(QLatin1Char('^')))
        return sequence;
    QStringList tokens;
    bool controlled = false;
    // By code point, so a key outside the basic plane stays one token.
    for (const char32_t character : sequence.toUcs4()) {
        // The caret only marks the key after it, so "^^x" still gives the one token "Super+X".
        if (character == U'^') {
            controlled = true;
            continue;
        }
        const QString key = QString::fromUcs4(&character, 1).toUpper();
        tokens.append(controlled ? kSuper + key : key);
        controlled = false;
    }
    return tokens.join(QLatin1Char(' '));
}
