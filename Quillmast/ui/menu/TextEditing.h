#pragma once

#include "Quillmast/model/commands/CommandId.h"

#include <optional>

class QWidget;

// The editing commands (undo, redo, cut, copy, paste, select all) as a
// focused text field answers them: a line edit, an editable combo box's
// field, or a text view. Everything else is not a text field here, and the
// command goes on to the panes.
class TextEditing
{
public:
    static bool isEditingCommand(CommandId command);
    // Whether focus is a text field that takes the editing commands.
    static bool isTextField(const QWidget* focus);
    // Whether the field can do the command now; none when focus is no text field.
    static std::optional<bool> canPerform(const QWidget* focus, CommandId command);
    // Runs the command in the field; false when focus is no text field.
    static bool perform(QWidget* focus, CommandId command);
};
