/*
 * Decides which key each menu item gets, with earlier items in the given order winning any clash.
 * assign hands out the main keys first, and its result goes into assignExtras, which adds the
 * further keys that are still free. Results are keyed by entry address, so the entries must stay
 * in place while they are used.
 */
#include "Quillmast/model/menu/MenuKeyEquivalents.h"

#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/menu/MenuEntry.h"

#include <QSet>

std::optional<QKeyCombination> MenuKeyEquivalents::requested(const MenuEntry& entry,
                                                             const KeyboardShortcutSettings& settings)
{
    // An entry with a shortcut action never falls back to its fixed key, even when the action has
    // no shortcuts.
    if (!entry.shortcutAction)
        return entry.fixedKey;
    const QList<CustomKeyboardShortcut> shortcuts = settings.shortcuts(*entry.shortcutAction);
    if (shortcuts.isEmpty())
        return std::nullopt;
    return shortcuts.first().menuEquivalent();
}

QHash<const MenuEntry*, QKeyCombination> MenuKeyEquivalents::assign(const QList<const MenuEntry*>& order,
                                                                    const KeyboardShortcutSettings& settings)
{
    QHash<const MenuEntry*, QKeyCombination> keys;
    QSet<int> taken;
    for (const MenuEntry* entry : order) {
        const std::optional<QKeyCombination> key = requested(*entry, settings);
        if (!key || taken.contains(key->toCombined()))
            continue;
        taken.insert(key->toCombined());
        keys.insert(entry, *key);
    }
    return keys;
}

QHash<const MenuEntry*, QList<QKeyCombination>>
MenuKeyEquivalents::assignExtras(const QList<const MenuEntry*>& order,
                                 const QHash<const MenuEntry*, QKeyCombination>& keys)
{
    // Starting from all main keys keeps an extra from taking one, even from a later item.
    QSet<int> taken;
    for (const QKeyCombination& key : keys)
        taken.insert(key.toCombined());
    QHash<const MenuEntry*, QList<QKeyCombination>> extras;
    for (const MenuEntry* entry : order) {
        for (const QKeyCombination& key : entry->extraKeys) {
            if (taken.contains(key.toCombined()))
                continue;
            taken.insert(key.toCombined());
            extras[entry].append(key);
        }
    }
    return extras;
}
