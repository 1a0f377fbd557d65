/*
 * Resolves which shortcuts an action has, answers key lookups from that, and stores the user's
 * overrides. Lookups go through shortcuts(), which picks the override or the default for one
 * action, so chords, sequences and prefixes follow the same rule. Changes to the overrides edit
 * m_customShortcuts in memory and end in saveAndAnnounce(), which writes the whole table and then
 * notifies. The stored table is read only by the constructor, so a later outside write to the
 * defaults is not noticed.
 */
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"

#include "Quillmast/model/keyboard/KeyboardPreset.h"

#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QStringList>

namespace {

Q_LOGGING_CATEGORY(lcShortcuts, "qm.keyboard")

bool isSameChord(const CustomKeyboardShortcut& bound, const CustomKeyboardShortcut& pressed,
                 ModifierFlags ignored)
{
    // Sequences are ruled out on both sides, so their key codes never count as a chord. The
    // ignored bits are cleared from both: with shift ignored, command + shift (9) and command (1)
    // both become 1 and match. With nothing ignored the raw words must be equal.
    return !bound.isSequence() && !pressed.isSequence() && bound.keyCode == pressed.keyCode
        && (bound.modifiers - ignored) == (pressed.modifiers - ignored);
}

}  // namespace

KeyboardShortcutSettings& KeyboardShortcutSettings::shared()
{
    static KeyboardShortcutSettings settings(UserDefaults::standard(), NotificationCenter::defaultCenter());
    return settings;
}

// Both arguments are kept as references, so they must outlive the store.
KeyboardShortcutSettings::KeyboardShortcutSettings(UserDefaults& defaults, NotificationCenter& center)
    : m_defaults(defaults)
    , m_center(center)
{
    load();
}

const KeyboardShortcutTable& KeyboardShortcutSettings::defaultShortcuts() const
{
    return DefaultKeyboardShortcuts::table();
}

QList<CustomKeyboardShortcut> KeyboardShortcutSettings::shortcuts(KeyboardAction action) const
{
    // A lookup by iterator tells an empty override from a missing one; value() would return an
    // empty list for both, and an unbound action would get its defaults back.
    const auto custom = m_customShortcuts.constFind(action);
    if (custom != m_customShortcuts.cend())
        return *custom;
    return defaultShortcuts().value(action);
}

std::optional<CustomKeyboardShortcut> KeyboardShortcutSettings::primaryShortcut(KeyboardAction action) const
{
    const QList<CustomKeyboardShortcut> bound = shortcuts(action);
    // first() must not be called on an empty list, which is what an unbound action has.
    if (bound.isEmpty())
        return std::nullopt;
    return bound.first();
}

QList<CustomKeyboardShortcut> KeyboardShortcutSettings::secondaryShortcuts(KeyboardAction action) const
{
    // For an empty or one-element list mid(1) is empty, so no check is needed.
    return shortcuts(action).mid(1);
}

void KeyboardShortcutSettings::setShortcuts(const QList<CustomKeyboardShortcut>& shortcuts,
                                            KeyboardAction action)
{
    // A list equal to the defaults is still stored as an override, so hasCustomShortcut then
    // returns true.
    m_customShortcuts.insert(action, shortcuts);
    saveAndAnnounce();
}

void KeyboardShortcutSettings::resetToDefault(KeyboardAction action)
{
    // Without an override this removes nothing, but the save and the notification still happen.
    m_customShortcuts.remove(action);
    saveAndAnnounce();
}

void KeyboardShortcutSettings::resetAllToDefaults()
{
    // The save then writes an empty table instead of removing the key; it loads again as no
    // overrides.
    m_customShortcuts.clear();
    saveAndAnnounce();
}

bool KeyboardShortcutSettings::hasCustomShortcut(KeyboardAction action) const
{
    return m_customShortcuts.contains(action);
}

bool KeyboardShortcutSettings::hasSequence(const QString& sequence, KeyboardAction action) const
{
    for (const CustomKeyboardShortcut& shortcut : shortcuts(action)) {
        // A chord has no sequence, and an empty optional equals no string, not even "". The
        // comparison is case-sensitive, so "G" does not match "gg" or "g".
        if (shortcut.sequence == sequence)
            return true;
    }
    return false;
}

QString KeyboardShortcutSettings::defaultShortcutString(KeyboardAction action) const
{
    QStringList texts;
    for (const CustomKeyboardShortcut& shortcut : defaultShortcuts().value(action))
        texts.append(shortcut.displayString());
    return texts.join(QStringLiteral(", "));
}

bool KeyboardShortcutSettings::matches(const CustomKeyboardShortcut& pressed, KeyboardAction action) const
{
    for (const CustomKeyboardShortcut& shortcut : shortcuts(action)) {
        if (isSameChord(shortcut, pressed, {}))
            return true;
    }
    return false;
}

bool KeyboardShortcutSettings::matchesIgnoringShift(const CustomKeyboardShortcut& pressed,
                                                    KeyboardAction action) const
{
    for (const CustomKeyboardShortcut& shortcut : shortcuts(action)) {
        // Shift is dropped from both sides, so a pressed Shift+F5 finds a bound F5 and the other
        // way round.
        if (isSameChord(shortcut, pressed, ModifierFlags::shift))
            return true;
    }
    return false;
}

std::optional<KeyboardAction> KeyboardShortcutSettings::action(const CustomKeyboardShortcut& pressed) const
{
    // When two actions share a chord, the earlier one in this list wins.
    for (const KeyboardAction candidate : allKeyboardActions()) {
        if (matches(pressed, candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<KeyboardAction> KeyboardShortcutSettings::actionForSequence(const QString& typed) const
{
    if (typed.isEmpty())
        return std::nullopt;
    for (const KeyboardAction candidate : allKeyboardActions()) {
        if (hasSequence(typed, candidate))
            return candidate;
    }
    return std::nullopt;
}

bool KeyboardShortcutSettings::isSequencePrefix(const QString& typed) const
{
    // Every string starts with "", so without this check any bound sequence would make the answer
    // true.
    if (typed.isEmpty())
        return false;
    for (const KeyboardAction candidate : allKeyboardActions()) {
        for (const CustomKeyboardShortcut& shortcut : shortcuts(candidate)) {
            // Strictly longer: with "gg" bound, "g" is a prefix but "gg" is not, because that is a
            // full match for actionForSequence. The optional is tested first, since chords have
            // none to dereference.
            if (shortcut.sequence && shortcut.sequence->size() > typed.size()
                && shortcut.sequence->startsWith(typed))
                return true;
        }
    }
    return false;
}

KeyboardPreset KeyboardShortcutSettings::currentPreset() const
{
    const std::optional<QString> raw = m_defaults.string(presetKey);
    return raw ? keyboardPresetFromRaw(*raw).value_or(KeyboardPreset::orthodox) : KeyboardPreset::orthodox;
}

void KeyboardShortcutSettings::setCurrentPreset(KeyboardPreset preset)
{
    // Records the name only: the overrides stay as they are and no notification is posted.
    m_defaults.set(presetKey, toRaw(preset));
}

void KeyboardShortcutSettings::applyPreset(KeyboardPreset preset)
{
    // Cleared first, so that overrides for actions the preset does not mention do not survive it.
    m_customShortcuts.clear();
    for (const auto& entry : DefaultKeyboardShortcuts::presetOverrides(preset))
        m_customShortcuts.insert(entry.first, entry.second);
    // Must come before saveAndAnnounce, so observers that ask for the current preset get the new
    // one.
    setCurrentPreset(preset);
    saveAndAnnounce();
}

QByteArray KeyboardShortcutSettings::encode(const KeyboardShortcutTable& table)
{
    QJsonArray pairs;
    // An action with an empty list is written too, as its id and [], because that is how an
    // unbound action survives a restart.
    for (auto entry = table.cbegin(); entry != table.cend(); ++entry) {
        QJsonArray shortcuts;
        for (const CustomKeyboardShortcut& shortcut : entry.value())
            shortcuts.append(shortcut.toJson());
        pairs.append(toRaw(entry.key()));
        pairs.append(shortcuts);
    }
    return QJsonDocument(pairs).toJson(QJsonDocument::Compact);
}

// All or nothing: one bad entry rejects the whole data, so the caller never gets a partly read
// table.
std::optional<KeyboardShortcutTable> KeyboardShortcutSettings::decode(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray pairs = document.array();
    // With an even count, i + 1 in the loop below is always a valid index.
    if (pairs.size() % 2 != 0)
        return std::nullopt;
    KeyboardShortcutTable table;
    for (qsizetype i = 0; i < pairs.size(); i += 2) {
        if (!pairs.at(i).isString() || !pairs.at(i + 1).isArray())
            return std::nullopt;
        const std::optional<KeyboardAction> action = keyboardActionFromRaw(pairs.at(i).toString());
        if (!action)
            return std::nullopt;
        QList<CustomKeyboardShortcut> shortcuts;
        for (const QJsonValue& value : pairs.at(i + 1).toArray()) {
            const std::optional<CustomKeyboardShortcut> shortcut = CustomKeyboardShortcut::fromJson(value);
            if (!shortcut)
                return std::nullopt;
            shortcuts.append(*shortcut);
        }
        // If an action occurs twice, the later list replaces the earlier one.
        table.insert(*action, shortcuts);
    }
    return table;
}

void KeyboardShortcutSettings::load()
{
    // A missing key just means nothing was ever saved, so it gives no warning.
    if (!m_defaults.contains(customShortcutsKey))
        return;
    const std::optional<QByteArray> stored = m_defaults.data(customShortcutsKey);
    const std::optional<KeyboardShortcutTable> decoded = stored ? decode(*stored) : std::nullopt;
    if (!decoded) {
        // Left as stored: only a change the user makes replaces it.
        qCWarning(lcShortcuts) << "the stored keyboard shortcuts in" << customShortcutsKey
                               << "cannot be read; using the default shortcuts until a shortcut is changed";
        return;
    }
    m_customShortcuts = *decoded;
}

void KeyboardShortcutSettings::saveAndAnnounce()
{
    // Only the overrides are written, so actions without one follow the built-in table even if
    // that changes.
    m_defaults.set(customShortcutsKey, encode(m_customShortcuts));
    m_center.post(shortcutsChanged);
}
