#pragma once

#include "Quillmast/model/commands/CommandId.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A command that can be bound to keys: CommandTable says which ones are
// (CommandInfo::bindable). Their order is the table's: every search over all
// actions follows it, and the first action wins when two share a binding.
using KeyboardAction = CommandId;

// Every bindable command in the table's order (81 of them).
const QList<KeyboardAction>& allKeyboardActions();

// The stable id stored in the user defaults, such as "move_up".
QString toRaw(KeyboardAction action);
// The action whose id equals raw exactly (case-sensitive); none otherwise.
std::optional<KeyboardAction> keyboardActionFromRaw(const QString& raw);
// The title shown to the user, such as "Move Up".
QString displayName(KeyboardAction action);
// The title of the group the action is listed under, such as "Navigation".
QString category(KeyboardAction action);
// The twelve group titles in the order the shortcut sheet lists them.
const QStringList& keyboardActionCategories();
