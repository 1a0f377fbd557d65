/*
 * Converts one key binding between a Qt key press, stored JSON, display text and a menu key.
 * Whether the sequence field is present, not the key code, separates a typed sequence from a
 * chord, because code 0 is also the A key. The converters therefore branch on that field. Input is
 * checked on the way in, by fromQtKey() and fromJson(), which return none instead of a partly
 * filled binding.
 */
#include "Quillmast/model/keyboard/CustomKeyboardShortcut.h"

#include "Quillmast/model/keyboard/KeyboardShortcutFormatter.h"
#include "Quillmast/model/keyboard/QtKeyCodes.h"

#include <cmath>
#include <limits>
#include <ostream>

namespace {

const QString kKeyCode = QStringLiteral("keyCode");
const QString kModifiers = QStringLiteral("modifiers");
const QString kSequence = QStringLiteral("sequence");

// A JSON number that is a whole number within [0, maximum].
std::optional<double> wholeNumber(const QJsonValue& value, double maximum)
{
    // Numbers held as integers count as double here too, while a numeric string such as "8" is
    // refused.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range test must come before the callers' casts, since converting an out-of-range double
    // to quint16 or quint32 is undefined. With a maximum of 65535, 65536 fails the range and 3.5
    // fails because trunc gives 3.
    if (number < 0 || number > maximum || std::trunc(number) != number)
        return std::nullopt;
    return number;
}

}  // namespace

CustomKeyboardShortcut CustomKeyboardShortcut::typed(const QString& sequence)
{
    CustomKeyboardShortcut shortcut(0);
    shortcut.sequence = sequence;
    return shortcut;
}

std::optional<CustomKeyboardShortcut> CustomKeyboardShortcut::fromQtKey(int qtKey,
                                                                        Qt::KeyboardModifiers modifiers)
{
    // The lookup needs the modifiers as well as the key, because with Shift held Qt may report the
    // shifted character rather than the key that produced it.
    const std::optional<quint16> code = QtKeyCodes::keyCode(qtKey, modifiers);
    if (!code)
        return std::nullopt;
    return CustomKeyboardShortcut(*code, ModifierFlags::fromQt(modifiers));
}

QString CustomKeyboardShortcut::displayString() const
{
    if (sequence)
        return KeyboardShortcutFormatter::sequence(*sequence);
    return KeyboardShortcutFormatter::chord(keyCode, modifiers);
}

std::optional<QKeyCombination> CustomKeyboardShortcut::menuEquivalent() const
{
    if (sequence || QtKeyCodes::isKeypad(keyCode))
        return std::nullopt;
    const std::optional<QKeyCombination> key = QtKeyCodes::qtKey(keyCode);
    if (!key)
        return std::nullopt;
    // Only the key is taken from the looked-up combination; the modifiers come from the binding
    // itself.
    return QKeyCombination(modifiers.toQt(), key->key());
}

QJsonObject CustomKeyboardShortcut::toJson() const
{
    // The modifiers go in as qint64 because raw values up to 2^32 - 1 do not fit an int.
    QJsonObject object{
        {kKeyCode, int(keyCode)},
        {kModifiers, qint64(modifiers.rawValue)},
    };
    if (sequence)
        object.insert(kSequence, *sequence);
    return object;
}

std::optional<CustomKeyboardShortcut> CustomKeyboardShortcut::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<double> keyCode
        = wholeNumber(object.value(kKeyCode), std::numeric_limits<quint16>::max());
    const std::optional<double> modifiers
        = wholeNumber(object.value(kModifiers), std::numeric_limits<quint32>::max());
    if (!keyCode || !modifiers)
        return std::nullopt;
    CustomKeyboardShortcut shortcut(quint16(*keyCode), ModifierFlags::fromRaw(quint32(*modifiers)));
    // A missing member reads as undefined and an explicit null as null; both leave a chord. An
    // empty string still counts as a sequence.
    const QJsonValue sequence = object.value(kSequence);
    if (sequence.isString())
        shortcut.sequence = sequence.toString();
    else if (!sequence.isUndefined() && !sequence.isNull())
        return std::nullopt;
    return shortcut;
}

// The signature is the one GoogleTest looks for when it prints a value in a failed assertion.
void PrintTo(const CustomKeyboardShortcut& shortcut, std::ostream* os)
{
    if (shortcut.sequence)
        *os << "sequence \"" << shortcut.sequence->toStdString() << '"';
    else
        *os << "chord " << shortcut.keyCode << '/' << shortcut.modifiers.rawValue;
    *os << " (" << shortcut.displayString().toStdString() << ')';
}
