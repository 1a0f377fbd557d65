#pragma once

#include <QString>

class DualPaneController;
class PaneManager;
class FileItem;

// The commands of a main window's body that keys, menus and the function-key
// bar start, other than those on the pane models themselves. Commands of
// subsystems still missing from the window report themselves unavailable:
// a key bound to one is left to travel on, and its menu item is disabled.
enum class MainCommand {
    showQuickFilter,
    selectByPattern,
    deselectByPattern,
    copyToOtherPane,
    copyToOtherPaneAs,
    moveToOtherPane,
    copyToClipboard,
    cutToClipboard,
    pasteFromClipboard,
    deleteToTrash,
    deletePermanently,
    createDirectory,
    rename,
    duplicate,
    newFolderWithSelection,
    viewFile,
    editFile,
    compareFiles,
    syncPanes,
    swapPanes,
    toggleTerminal,
    focusTerminal,
    focusSidebar,
    cycleTheme,
    showFullSearch,
    showSearch,
    undo,
    redo,
    showBookmarks,
    addBookmark,
    showGoToDialog,
    showQuickLook,
    showFileInfo,
    showPermissions,
    showBatchRename,
    createArchive,
    extractArchive,
    showGitPanel,
    toggleShortcutsHelp,
    increaseTerminalFont,
    decreaseTerminalFont,
    increaseListText,
    decreaseListText,
    resetListText,
    connectSftp,
    showQuickOpen,
    quit,
};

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

// A main window's body as the key dispatcher and the responder actions see
// it: the two panes, the active pane's view, where the keyboard is, and the
// window's own commands. The widget implements it; tests fake it.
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

    // --- the window's commands ---
    virtual bool canPerform(MainCommand command) const = 0;
    // Runs the command, or starts its task and returns at once. Does
    // nothing when the command is unavailable.
    virtual void perform(MainCommand command) = 0;
    // The file operation undo or redo would revert or repeat; empty when
    // there is none.
    virtual QString undoDescription(MainCommand undoOrRedo) const = 0;

    virtual bool canOpen(ItemOpening opening) const = 0;
    // Starts opening the item of pane.
    virtual void open(ItemOpening opening, const FileItem& item, PaneManager& pane) = 0;

    // Opens the bookmark with that shortcut in the active pane; false when
    // no bookmark has it.
    virtual bool navigateToBookmark(const QString& shortcut) = 0;
};
