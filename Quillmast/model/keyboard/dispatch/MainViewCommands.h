#pragma once

#include "Quillmast/model/commands/CommandId.h"

#include <QString>

class DualPaneController;
class PaneManager;
class FileItem;

// What Enter does with a file that is not a folder.
enum class ItemOpening {
    // Browse the archive like a folder in the pane.
    openArchive,
    // Unpack a single compressed file or an unbrowsable tar into the pane.
    extractArchive,
    openWithDefaultApp,
};

// The rows of the active pane's list that are in view.
struct VisibleRows
{
    int location = 0;
    int length = 0;
};

// A main window's body as its commands see it: the two panes, the active
// pane's view, and where the keyboard is. What the window's commands do
// lives in its CommandRegistry. The widget implements it; tests fake it.
class MainViewCommands
{
public:
    virtual ~MainViewCommands() = default;

    virtual DualPaneController& panes() const = 0;

    // --- the active pane's view ---
    virtual VisibleRows visibleRows() const = 0;
    virtual void scrollCursorToCenter() = 0;
    virtual void scrollCursorToTop() = 0;
    virtual void scrollCursorToBottom() = 0;
    // Lines down; negative counts go up. The cursor stays.
    virtual void scrollByLines(int count) = 0;

    // --- keyboard focus and panels ---
    // A text field of the window holds the keyboard.
    virtual bool isEditingText() const = 0;
    // The keyboard is in one of the two panes (not a text field, the
    // sidebar or the terminal).
    virtual bool filePaneHasFocus() const = 0;
    virtual bool isTerminalVisible() const = 0;
    // The clipboard holds local file locations, which a paste would take.
    virtual bool clipboardHoldsFiles() const = 0;

    // --- what the window's commands act on ---
    // The file operation undo or redo would revert or repeat; empty when
    // there is none.
    virtual QString undoDescription(CommandId undoOrRedo) const = 0;

    virtual bool canOpen(ItemOpening opening) const = 0;
    // Starts opening the item of pane.
    virtual void open(ItemOpening opening, const FileItem& item, PaneManager& pane) = 0;

    // Opens the bookmark with that shortcut in the active pane; false when
    // no bookmark has it.
    virtual bool navigateToBookmark(const QString& shortcut) = 0;
};
