#pragma once

#include <QHash>
#include <QKeyCombination>
#include <QList>

#include <optional>

class KeyboardShortcutSettings;
struct MenuEntry;

// Hands out the main menu's keys. An item asks for its fixed key, or for
// the menu form of its action's first shortcut (later shortcuts are never
// consulted; a typed sequence or a key a menu cannot show asks for none).
// Two items never hold the same key: a key triggers nothing once two
// actions claim it, so the first item in key order keeps it and the later
// one goes without.
class MenuKeyEquivalents
{
public:
    static std::optional<QKeyCombination> requested(const MenuEntry& entry,
                                                    const KeyboardShortcutSettings& settings);

    // The key of every item of order that holds one.
    static QHash<const MenuEntry*, QKeyCombination> assign(const QList<const MenuEntry*>& order,
                                                           const KeyboardShortcutSettings& settings);
    // The extra keys of the items of order, each left out where an item
    // holds it as its key or an earlier item as an extra one.
    static QHash<const MenuEntry*, QList<QKeyCombination>>
    assignExtras(const QList<const MenuEntry*>& order, const QHash<const MenuEntry*, QKeyCombination>& keys);
};
