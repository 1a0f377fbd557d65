#pragma once

#include "Quillmast/model/commands/CommandContext.h"
#include "Quillmast/model/commands/CommandId.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

// What the commands of one owner do and whether they may run now. A main
// window's registry holds the commands of its panes and its body; the
// application's holds those that need no window, and a window's registry
// falls back to it for the commands it does not have itself. Keys, menus
// and the function-key bar all run commands through here, so each command
// has exactly one handler.
//
// A command is available when a handler is registered and its validation,
// if any, allows it now. A command whose subsystem is not built has no
// handler. GUI thread only.
class CommandRegistry : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(const CommandContext&)>;
    // Whether the command may run now; asked before every run.
    using Validation = std::function<bool(const CommandContext&)>;

    explicit CommandRegistry(QObject* parent = nullptr);

    // Where commands without a handler here are looked up; none when null.
    void setFallback(CommandRegistry* fallback);

    // Registers the command's handler; a command has one handler in a
    // registry, so a second registration replaces the first.
    void add(CommandId command, Handler handler, Validation validation = {});
    void remove(CommandId command);

    // A handler exists here or in the fallback, whatever the validation says.
    bool isBuilt(CommandId command) const;
    bool isAvailable(CommandId command, const CommandContext& context = {}) const;
    // Runs the command when it is available; false when it is not.
    bool run(CommandId command, const CommandContext& context = {});

    // Owners call it when something their validations read has changed, so
    // those who show availability ask again.
    void announceAvailabilityChange();

Q_SIGNALS:
    void availabilityChanged();
    // After a handler here ran the command.
    void commandRan(CommandId command);

private:
    struct Entry
    {
        Handler handler;
        Validation validation;
    };

    QHash<CommandId, Entry> m_entries;
    QPointer<CommandRegistry> m_fallback;
};
