#pragma once

#include "Quillmast/model/commands/CommandId.h"

#include <QList>
#include <QString>

#include <optional>

enum class KeyboardAction;
enum class KeyboardPreset;
struct CustomKeyboardShortcut;

// What the application knows about a command before anyone runs it.
struct CommandInfo
{
    CommandId id;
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
};

// The one table of commands that keys, menus, the function-key bar and the
// command palette all read: ids, titles, menu selectors, and the default
// keys each preset gives. What a command does, and whether it may run now,
// its owner registers in a CommandRegistry.
class CommandTable
{
public:
    // Every command in CommandId order.
    static const QList<CommandInfo>& all();
    static const CommandInfo& info(CommandId command);
    static std::optional<CommandId> fromRaw(const QString& raw);
    static std::optional<CommandId> fromMenuSelector(const QString& selector);

    static CommandId command(KeyboardAction action);
    // None for a command no key can be bound to.
    static std::optional<KeyboardAction> keyboardAction(CommandId command);

    // The keys a user of the preset has for the command before changing
    // any: the preset's own entry, else the built-in one. Empty for a
    // command that is unbound or cannot be bound.
    static QList<CustomKeyboardShortcut> defaultShortcuts(CommandId command, KeyboardPreset preset);
};
