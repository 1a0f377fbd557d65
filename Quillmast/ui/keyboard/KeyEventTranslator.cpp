/*
 * Builds a KeyPress from a Qt key event. translate() drops modifier keys first, then looks up the
 * key code, because unmodifiedText() needs that code to find the key's character. Both text
 * helpers fall back on the Qt key value when the event or the table gives nothing usable.
 */
#include "Quillmast/ui/keyboard/KeyEventTranslator.h"

#include "Quillmast/model/keyboard/QtKeyCodes.h"

#include <QKeyEvent>

namespace {

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    // A press that Qt could not identify is dropped like a lone modifier.
    case 0:
    case Qt::Key_unknown: return true;
    default: return false;
    }
}

// Keys below this are Unicode characters; above it they are named keys.
bool isCharacterKey(int key)
{
    return key > 0 && key < Qt::Key_Escape;
}

QString characterOf(int key)
{
    const char32_t codePoint = char32_t(key);
    return QString::fromUcs4(&codePoint, 1);
}

}  // namespace

std::optional<KeyPress> KeyEventTranslator::translate(const QKeyEvent& event)
{
    if (isModifierKey(event.key()))
        return std::nullopt;
    const quint16 keyCode
        = QtKeyCodes::keyCode(event.key(), event.modifiers()).value_or(KeyPress::unknownKeyCode);
    return KeyPress{keyCode, ModifierFlags::fromQt(event.modifiers()), typedText(event),
                    unmodifiedText(event, keyCode)};
}

// With Ctrl held the window system types a control character; the key's
// own letter is what a search for it means.
QString KeyEventTranslator::typedText(const QKeyEvent& event)
{
    const QString text = event.text();
    const bool control
        = text.size() == 1 && (text.front().unicode() < 0x20 || text.front().unicode() == 0x7F);
    // Ctrl+A arrives as U+0001 and becomes "a", or "A" with Shift. Escape also types a control
    // character, but as a named key it keeps that text.
    if ((!text.isEmpty() && !control) || !isCharacterKey(event.key()))
        return text;
    const QString key = characterOf(event.key());
    return event.modifiers().testFlag(Qt::ShiftModifier) ? key.toUpper() : key.toLower();
}

QString KeyEventTranslator::unmodifiedText(const QKeyEvent& event, quint16 keyCode)
{
    // The table's character wins; otherwise a character key gives its lower-case form, and a named
    // key gives an empty string.
    if (const std::optional<QChar> character = QtKeyCodes::character(keyCode))
        return QString(*character);
    return isCharacterKey(event.key()) ? characterOf(event.key()).toLower() : QString();
}
