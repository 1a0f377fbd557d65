/*
 * Answers queries about bindable actions by forwarding them to CommandTable, so ids, titles and
 * groups have a single source. Only the ordered list of group titles is held here.
 */
#include "Quillmast/model/keyboard/KeyboardAction.h"

#include "Quillmast/model/commands/CommandTable.h"

const QList<KeyboardAction>& allKeyboardActions()
{
    return CommandTable::bindableCommands();
}

QString toRaw(KeyboardAction action)
{
    return CommandTable::info(action).raw;
}

std::optional<KeyboardAction> keyboardActionFromRaw(const QString& raw)
{
    // Two steps, because finding a command by its id does not settle whether it can be bound;
    // keyboardAction() decides that and may still give none.
    const std::optional<CommandId> command = CommandTable::fromRaw(raw);
    return command ? CommandTable::keyboardAction(*command) : std::nullopt;
}

QString displayName(KeyboardAction action)
{
    return CommandTable::info(action).title;
}

QString category(KeyboardAction action)
{
    return CommandTable::info(action).category;
}

const QStringList& keyboardActionCategories()
{
    // This order is the display order, so it is set by hand and not derived from the commands.
    static const QStringList categories{
        QStringLiteral("Navigation"), QStringLiteral("Selection"),       QStringLiteral("Panes"),
        QStringLiteral("Tabs"),       QStringLiteral("File Operations"), QStringLiteral("View"),
        QStringLiteral("Archives"),   QStringLiteral("Search"),          QStringLiteral("Terminal"),
        QStringLiteral("Git"),        QStringLiteral("Connections"),     QStringLiteral("Other"),
    };
    return categories;
}
