#pragma once

#include "Quillmast/model/commands/CommandId.h"

#include <QList>
#include <QString>

class CommandRegistry;
class MainViewCommands;
class FileItem;

// The editing commands the panes answer while one of them holds the keyboard.
enum class EditAction { undo, redo, cut, copy, paste };

// How an editing menu item shows at one moment.
struct EditActionState
{
    bool enabled = false;
    // Set for Undo and Redo: "Undo", or "Undo " and what it would revert.
    QString title;

    friend bool operator==(const EditActionState& a, const EditActionState& b) = default;
};

// The ten buttons of the function-key bar, F1 to F10.
enum class FunctionKey {
    f1Help,
    f2Rename,
    f3View,
    f4Edit,
    f5Copy,
    f6Move,
    f7Mkdir,
    f8Delete,
    f9Diff,
    f10Quit
};

// What a main window's body does with the editing commands and the function
// keys, and whether each may run now; the commands themselves are the
// window's registry's. With a text field holding the keyboard, the editing
// commands belong to the field: here they are then disabled and do nothing.
// Commands the registry cannot run now are disabled too.
class ResponderActions
{
public:
    ResponderActions(MainViewCommands& view, CommandRegistry& commands);

    // What a command acts on in the active pane: the selection, else the
    // item under the cursor, else nothing.
    QList<FileItem> itemsForCommand() const;

    EditActionState validate(EditAction action) const;
    // Runs the action when validate enables it; nothing otherwise.
    void perform(EditAction action);

    static CommandId command(FunctionKey key);
    bool canRun(FunctionKey key) const;
    // Runs the key's command, or starts its task; nothing when it cannot run.
    void run(FunctionKey key);

private:
    static CommandId command(EditAction action);
    EditActionState undoState(EditAction action) const;

    MainViewCommands& m_view;
    CommandRegistry& m_commands;
};
