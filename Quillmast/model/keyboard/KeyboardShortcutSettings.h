#pragma once

#include "Quillmast/model/keyboard/CustomKeyboardShortcut.h"
#include "Quillmast/model/keyboard/DefaultKeyboardShortcuts.h"
#include "Quillmast/model/keyboard/KeyboardAction.h"

#include <QList>
#include <QString>

#include <optional>

enum class KeyboardPreset;
class NotificationCenter;
class UserDefaults;

// The one place that says which keys run which action: the built-in table
// plus the user's overrides, which it keeps in the user defaults and reads
// once, when it is made.
//
// Overrides live under "customKeyboardShortcuts" as JSON data: a flat array
// alternating an action's raw id and its array of shortcut objects. An
// override replaces the action's defaults completely; an empty one unbinds
// it. The last applied preset lives under "keyboardPreset".
//
// A stored value that cannot be read (not data, not JSON, an odd array, an
// unknown action, a malformed shortcut) loads no overrides at all, logs a
// warning and stays stored as it is until the user changes a binding, so
// starting the application never destroys it.
//
// Every change saves first and then posts "KeyboardShortcutsChanged" with
// no object, so observers read the new state. GUI thread only.
class KeyboardShortcutSettings
{
public:
    static inline const QString customShortcutsKey = QStringLiteral("customKeyboardShortcuts");
    static inline const QString presetKey = QStringLiteral("keyboardPreset");
    static inline const QString shortcutsChanged = QStringLiteral("KeyboardShortcutsChanged");

    // The application's store over the standard defaults and the default
    // notification center, made on first use.
    static KeyboardShortcutSettings& shared();

    // A store over the given defaults and center; tests make their own.
    KeyboardShortcutSettings(UserDefaults& defaults, NotificationCenter& center);

    const KeyboardShortcutTable& customShortcuts() const { return m_customShortcuts; }
    const KeyboardShortcutTable& defaultShortcuts() const;

    // The action's override when it has one (even an empty one), else its
    // defaults, else nothing. The first is the primary shortcut.
    QList<CustomKeyboardShortcut> shortcuts(KeyboardAction action) const;
    std::optional<CustomKeyboardShortcut> primaryShortcut(KeyboardAction action) const;
    // Every shortcut after the primary one.
    QList<CustomKeyboardShortcut> secondaryShortcuts(KeyboardAction action) const;

    // Stores the list as the action's override (empty unbinds), saves, announces.
    void setShortcuts(const QList<CustomKeyboardShortcut>& shortcuts, KeyboardAction action);
    // Drops the action's override, saves, announces.
    void resetToDefault(KeyboardAction action);
    // Drops every override, saves, announces; the preset stays recorded.
    void resetAllToDefaults();
    bool hasCustomShortcut(KeyboardAction action) const;
    bool hasSequence(const QString& sequence, KeyboardAction action) const;
    // The display strings of the action's defaults joined with ", ".
    QString defaultShortcutString(KeyboardAction action) const;

    // Whether one of the action's chords has exactly the pressed key code
    // and modifiers. A pressed sequence matches nothing.
    bool matches(const CustomKeyboardShortcut& pressed, KeyboardAction action) const;
    // As matches, but Shift is not compared.
    bool matchesIgnoringShift(const CustomKeyboardShortcut& pressed, KeyboardAction action) const;
    // The first action, in declaration order, with a chord exactly equal to
    // the pressed key code and modifiers; modifiers are never ignored, so F9
    // and Alt+F9 are different keys. Backtick gives goHome, which comes
    // before toggleTerminal.
    std::optional<KeyboardAction> action(const CustomKeyboardShortcut& pressed) const;
    // The first action with a sequence equal to typed; none for "".
    std::optional<KeyboardAction> actionForSequence(const QString& typed) const;
    // Whether some sequence is longer than typed and begins with it.
    bool isSequencePrefix(const QString& typed) const;

    // The preset under "keyboardPreset"; absent or unknown reads orthodox.
    KeyboardPreset currentPreset() const;
    void setCurrentPreset(KeyboardPreset preset);
    // Replaces every override by the preset's, records the preset, saves,
    // announces.
    void applyPreset(KeyboardPreset preset);

    // The JSON data of a table, as stored; actions in declaration order.
    static QByteArray encode(const KeyboardShortcutTable& table);
    // None when the data is not a readable table.
    static std::optional<KeyboardShortcutTable> decode(const QByteArray& data);

private:
    void load();
    void saveAndAnnounce();

    UserDefaults& m_defaults;
    NotificationCenter& m_center;
    KeyboardShortcutTable m_customShortcuts;
};
