#pragma once

#include "Quillmast/model/commands/CommandId.h"
#include "Quillmast/model/keyboard/CustomKeyboardShortcut.h"

#include <QKeyCombination>
#include <QList>
#include <QString>

#include <optional>

enum class KeyboardPreset;

// What the application knows about a command before anyone runs it.
struct CommandInfo
{
    CommandId id{};
    // The stable id ("move_up"); for a bindable command it is the id its
    // custom shortcuts are stored under.
    QString raw;
    // How the command is named to the user ("Move Up").
    QString title;
    // The group the shortcut sheet lists a bindable command under; empty
    // for the others.
    QString category;
    // The selector name of the menu items that run it ("newTab",
    // "setSortKey:"); empty when no menu item does.
    QString menuSelector;
    // The short label of its function-key button ("Copy"); empty for
    // commands without one.
    QString keyLabel;
    // The user may bind keys to it; its custom shortcuts are stored under raw.
    bool bindable = false;
    // Where the main window's key dispatch tests its keys: a lower rank
    // wins a chord two commands share. 0 for a command no key dispatch runs.
    int dispatchRank = 0;
    // How its main menu items name it ("Open Folder..."); the title where
    // the menus say it the same way.
    QString menuTitle;
    // The key its menu item always shows; none for most.
    std::optional<QKeyCombination> menuKey;
    // Its menu item shows the first of its shortcuts instead, following the
    // user's bindings.
    bool menuShowsShortcut = false;
    // Keys that also fire its menu item without being shown: the desktop's
    // own keys for what it does.
    QList<QKeyCombination> menuExtraKeys;
    // The keys the built-in table gives it, first one primary, before the
    // desktop's reserved chords are taken out; empty unbinds it, none means
    // the table has no say.
    std::optional<QList<CustomKeyboardShortcut>> defaultKeys;
};

// The one table of commands that keys, menus, the function-key bar, the
// shortcut store and the command palette all read: one row per command with
// its stored name, title, menu selector, whether keys may be bound to it,
// its rank in the key dispatch, how its menu item looks, and the default
// keys each preset gives. What a command does, and whether it
// may run now, its owner registers in a CommandRegistry.
class CommandTable
{
public:
    // Every command in CommandId order.
    static const QList<CommandInfo>& all();
    static const CommandInfo& info(CommandId command);
    static std::optional<CommandId> fromRaw(const QString& raw);
    static std::optional<CommandId> fromMenuSelector(const QString& selector);

    // The commands keys can be bound to, in the table's order.
    static const QList<CommandId>& bindableCommands();
    // The commands the key dispatch tests, lowest rank first.
    static const QList<CommandId>& dispatchOrder();
    // The command itself when keys can be bound to it; none otherwise.
    static std::optional<CommandId> keyboardAction(CommandId command);

    // The keys a user of the preset has for the command before changing
    // any: the preset's own entry, else the built-in one. Empty for a
    // command that is unbound or cannot be bound.
    static QList<CustomKeyboardShortcut> defaultShortcuts(CommandId command, KeyboardPreset preset);
};
