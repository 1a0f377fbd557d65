#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <iosfwd>
#include <optional>

// The commands that can be bound to keys: the first part of CommandId, with
// the same names and values. The declaration order is
// meaningful: every search over all actions follows it, and the first action
// wins when two share a binding.
enum class KeyboardAction {
    moveUp,
    moveDown,
    goParent,
    enterItem,
    pageUp,
    pageDown,
    jumpToTop,
    jumpToBottom,
    jumpToVisibleTop,
    jumpToVisibleMiddle,
    jumpToVisibleBottom,
    goBack,
    goForward,
    nextFilterMatch,
    previousFilterMatch,
    toggleSelect,
    selectAll,
    deselectAll,
    invertSelection,
    selectByPattern,
    deselectByPattern,
    visualMode,
    switchPane,
    syncPanes,
    swapPanes,
    newTab,
    closeTab,
    nextTab,
    previousTab,
    copyToPane,
    moveToPane,
    deleteFiles,
    deleteImmediately,
    makeDirectory,
    rename,
    batchRename,
    refresh,
    copyToClipboard,
    cutToClipboard,
    pasteFromClipboard,
    setPermissions,
    duplicate,
    newFolderWithSelection,
    copyToPaneAs,
    viewFile,
    editFile,
    quickLook,
    fileInfo,
    scrollCursorToCenter,
    scrollCursorToTop,
    scrollCursorToBottom,
    scrollLineDown,
    scrollLineUp,
    cycleTheme,
    createArchive,
    extractArchive,
    quickFilter,
    quickSearch,
    fullSearch,
    clearFilter,
    goHome,
    goRoot,
    goTo,
    toggleTerminal,
    focusTerminal,
    increaseTerminalFont,
    decreaseTerminalFont,
    increaseListText,
    decreaseListText,
    resetListText,
    gitPanel,
    sftpConnect,
    quickOpen,
    toggleHidden,
    toggleSplit,
    undo,
    redo,
    bookmarks,
    addBookmark,
    focusSidebar,
    help,
};

// Every action in declaration order (81 of them).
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

void PrintTo(KeyboardAction action, std::ostream* os);
