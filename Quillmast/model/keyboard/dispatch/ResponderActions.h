#pragma once

#include "Quillmast/model/keyboard/dispatch/MainViewCommands.h"

#include <QList>
#include <QString>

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
// keys, and whether each may run now. With a text field holding the
// keyboard, the editing commands belong to the field: here they are then
// disabled and do nothing. Commands of missing subsystems are disabled too.
class ResponderActions
{
public:
    explicit ResponderActions(MainViewCommands& view);

    // What a command acts on in the active pane: the selection, else the
    // item under the cursor, else nothing.
    QList<FileItem> itemsForCommand() const;

    EditActionState validate(EditAction action) const;
    // Runs the action when validate enables it; nothing otherwise.
    void perform(EditAction action);

    static MainCommand command(FunctionKey key);
    bool canRun(FunctionKey key) const;
    // Runs the key's command, or starts its task; nothing when it cannot run.
    void run(FunctionKey key);

private:
    static MainCommand command(EditAction action);
    EditActionState undoState(EditAction action) const;

    MainViewCommands& m_view;
};
