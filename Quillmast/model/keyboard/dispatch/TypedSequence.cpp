/*
 * Collects keys into a typed sequence and reports whether each one completed, continued or broke
 * it. press() turns the key into stored notation, joins it to the pending keys if they are recent
 * enough, and looks the result up in the settings. A completed action is returned, not run, so the
 * caller must carry it out.
 */
#include "Quillmast/model/keyboard/dispatch/TypedSequence.h"

#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/keyboard/dispatch/KeyPress.h"

namespace {

const QString controlMark = QStringLiteral("^");

bool isTypedLetterOrNumber(const QString& text)
{
    const QList<uint> codePoints = text.toUcs4();
    return codePoints.size() == 1 && QChar::isLetterOrNumber(codePoints.first());
}

}  // namespace

TypedSequence& TypedSequence::shared()
{
    static TypedSequence sequence(Clock::system());
    return sequence;
}

TypedSequence::TypedSequence(const Clock& clock)
    : m_clock(clock)
{
}

std::optional<QString> TypedSequence::sequenceKey(const KeyPress& press)
{
    // The control flag is not among these; it becomes the "^" mark below. A refused press returns
    // before m_pending is touched.
    const ModifierFlags stopping = ModifierFlags::shift | ModifierFlags::option | ModifierFlags::command;
    if (!press.modifiers.isDisjoint(stopping))
        return std::nullopt;
    if (!isTypedLetterOrNumber(press.charactersIgnoringModifiers))
        return std::nullopt;
    const QString key = press.charactersIgnoringModifiers.toLower();
    return press.modifiers.contains(ModifierFlags::control) ? controlMark + key : key;
}

TypedSequence::Outcome TypedSequence::press(const KeyPress& press, const KeyboardShortcutSettings& settings)
{
    const std::optional<QString> key = sequenceKey(press);
    if (!key)
        return {};
    const Clock::TimePoint now = m_clock.now();
    // Chosen from the keys already pending. After 600 ms, "^x" still joins "^f", but "g" has
    // expired and a second "g" starts afresh.
    const auto timeout = m_pending.contains(controlMark) ? controlTimeout : plainTimeout;
    const QString prefix = !m_pending.isEmpty() && now - m_lastKeyTime < timeout ? m_pending : QString();
    const QString typed = prefix + *key;

    // An action wins over a longer sequence: if "g" alone yields one, it completes before "gg" can
    // be typed.
    if (const std::optional<KeyboardAction> action = settings.actionForSequence(typed)) {
        setPending({});
        return {false, action};
    }
    if (settings.isSequencePrefix(typed)) {
        setPending(typed);
        return {true, std::nullopt};
    }
    setPending({});
    // A key that broke a sequence may begin a new one; a key bound alone
    // runs only when it arrives with nothing pending.
    if (!settings.actionForSequence(*key) && settings.isSequencePrefix(*key)) {
        setPending(*key);
        return {true, std::nullopt};
    }
    return {};
}

void TypedSequence::setPending(const QString& keys)
{
    m_pending = keys;
    // Restarts the clock with each key, so the limit applies to each pause, not the whole
    // sequence.
    m_lastKeyTime = keys.isEmpty() ? Clock::TimePoint() : m_clock.now();
}
