#pragma once

#include <QString>

#include <iosfwd>
#include <optional>

// What a main-menu item asks for. The raw value is the command's selector
// name as the item's object name shows it; those ending in ":" read the
// item that sent them (its represented object) or are answered by whoever
// has the focus.
enum class MenuCommand {
    // application
    about,
    showPreferences,
    checkForUpdates,
    terminate,
    // File
    newTab,
    closeTab,
    newWindow,
    openFolder,
    viewFile,
    editFile,
    copyToOtherPane,
    moveToOtherPane,
    makeDirectory,
    deleteSelected,
    deleteImmediately,
    emptyTrash,
    renameFile,
    copyToOtherPaneAs,
    moveToOtherPaneAs,
    duplicateSelected,
    newFolderWithSelection,
    makeAlias,
    makeSymlink,
    makeSymlinkInOtherPane,
    createArchive,
    refresh,
    // Edit
    selectAll,
    invertSelection,
    deselectAll,
    selectByPattern,
    deselectByPattern,
    showFileInfo,
    compareFiles,
    undo,
    redo,
    cut,
    copy,
    paste,
    // View
    toggleHiddenFiles,
    toggleSplitOrientation,
    toggleSizeBars,
    calculateFolderSizes,
    setViewModeList,
    setViewModeIcon,
    setViewModeColumn,
    setViewModeColumnBrowser,
    setSortKey,
    setSortAscending,
    setSortDescending,
    setGroupBy,
    useViewSettingsAsDefaults,
    restoreDefaultViewSettings,
    setFlatViewOff,
    setFlatViewMixedNoFolders,
    setFlatViewMixed,
    cycleTheme,
    selectTheme,
    toggleTerminal,
    focusTerminal,
    increaseTerminalFont,
    decreaseTerminalFont,
    increaseListText,
    decreaseListText,
    resetListText,
    toggleSidebar,
    focusSidebar,
    togglePreview,
    toggleSyncBrowsing,
    toggleDropstack,
    addToDropstack,
    clearDropstack,
    toggleActivity,
    toggleLog,
    // Go
    showQuickOpen,
    goToPath,
    goBack,
    goForward,
    goUp,
    goHome,
    goRoot,
    goVolumes,
    goiCloudDrive,
    goGoogleDrive,
    goDropbox,
    goOneDrive,
    connectSFTP,
    connectFTP,
    connectS3,
    connectWebDAV,
    connectSMB,
    connectAFP,
    connectNFS,
    connectGoogleDrive,
    connectOneDrive,
    connectDropbox,
    connectRackspace,
    // Tools
    showFolderSync,
    showDiskUsageAnalyzer,
    openInExternalTerminal,
    showSplitFile,
    showCombineFiles,
    showProcessViewer,
    deleteSelectedApp,
    // Window
    miniaturize,
    zoom,
    showWorkspaces,
    arrangeInFront,
    // Help
    showTips,
    takeTour,
    showKeyboardShortcuts,
    showHelp,
    showTerminalFollowSetup,
    submitBug,
    requestFeature,
    sendDiagnosticLog,
};

// "newTab", "setSortKey:", "undo:".
QString toRaw(MenuCommand command);
std::optional<MenuCommand> menuCommandFromRaw(const QString& raw);

// Whether what the command drives exists in this build. The others stay in
// the menu, disabled, until their subsystem arrives.
bool isAvailable(MenuCommand command);

void PrintTo(MenuCommand command, std::ostream* os);
