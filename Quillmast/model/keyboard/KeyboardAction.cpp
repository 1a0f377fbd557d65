#include "Quillmast/model/keyboard/KeyboardAction.h"

#include "Quillmast/model/commands/CommandTable.h"

#include <ostream>

namespace {

const CommandInfo& infoOf(KeyboardAction action)
{
    return CommandTable::info(CommandTable::command(action));
}

}  // namespace

const QList<KeyboardAction>& allKeyboardActions()
{
    static const QList<KeyboardAction> actions = [] {
        QList<KeyboardAction> list;
        for (int index = 0; index <= int(KeyboardAction::help); ++index)
            list.append(KeyboardAction(index));
        return list;
    }();
    return actions;
}

QString toRaw(KeyboardAction action)
{
    return infoOf(action).raw;
}

std::optional<KeyboardAction> keyboardActionFromRaw(const QString& raw)
{
    const std::optional<CommandId> command = CommandTable::fromRaw(raw);
    return command ? CommandTable::keyboardAction(*command) : std::nullopt;
}

QString displayName(KeyboardAction action)
{
    return infoOf(action).title;
}

QString category(KeyboardAction action)
{
    return infoOf(action).category;
}

const QStringList& keyboardActionCategories()
{
    static const QStringList categories{
        QStringLiteral("Navigation"), QStringLiteral("Selection"),       QStringLiteral("Panes"),
        QStringLiteral("Tabs"),       QStringLiteral("File Operations"), QStringLiteral("View"),
        QStringLiteral("Archives"),   QStringLiteral("Search"),          QStringLiteral("Terminal"),
        QStringLiteral("Git"),        QStringLiteral("Connections"),     QStringLiteral("Other"),
    };
    return categories;
}

void PrintTo(KeyboardAction action, std::ostream* os)
{
    *os << toRaw(action).toStdString();
}
