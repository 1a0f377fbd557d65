#pragma once

#include "Quillmast/model/commands/CommandId.h"
#include "Quillmast/model/keyboard/KeyboardAction.h"

#include <QKeyCombination>
#include <QList>
#include <QString>

#include <optional>

// One row of the main menu: an item, a separator, or a submenu with its
// rows. An item's key comes either fixed or from the first shortcut of a
// keyboard action; data travels only in its represented object.
struct MenuEntry
{
    enum class Kind { item, separator, submenu };

    Kind kind = Kind::item;
    QString title;
    // What the item runs; none for separators and submenus.
    std::optional<CommandId> command;
    std::optional<QKeyCombination> fixedKey;
    std::optional<KeyboardAction> shortcutAction;
    // Further keys that fire the item, never shown: the desktop's own keys
    // for what the item does.
    QList<QKeyCombination> extraKeys;
    // A sort key's or grouping's raw value, or a theme id; empty for none.
    QString representedObject;
    // Shows a check mark that validation sets.
    bool checkable = false;
    bool initiallyChecked = false;
    // Belongs to the application menu of desktops that have one; here it
    // stands in File, Edit or Help, yet keeps its key before any other.
    bool applicationItem = false;
    QList<MenuEntry> children;

    bool isSeparator() const { return kind == Kind::separator; }
    bool isSubmenu() const { return kind == Kind::submenu; }
};
