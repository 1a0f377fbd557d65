#include "Quillmast/model/commands/CommandTable.h"

#include "Quillmast/model/keyboard/DefaultKeyboardShortcuts.h"
#include "Quillmast/model/keyboard/KeyboardAction.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace {

struct Row
{
    CommandId id;
    const char* raw;
    const char* title;
    const char* category;
    const char* menuSelector;
    const char* keyLabel;
    bool bindable;
    int dispatchRank;
};

constexpr bool bindable = true;
constexpr bool notBindable = false;
constexpr std::size_t kCommandCount = std::size_t(CommandId::runPluginMenuItem) + 1;

// One row per command. The bindable rows' order is the shortcut store's:
// the first of two commands sharing a chord is the one it names. The
// dispatch rank decides which command a shared chord runs in the main
// window: backtick toggles the terminal before it could go home.
constexpr std::array<Row, kCommandCount> kRows{{
    {CommandId::moveUp, "move_up", "Move Up", "Navigation", "", "", bindable, 2},
    {CommandId::moveDown, "move_down", "Move Down", "Navigation", "", "", bindable, 3},
    {CommandId::goParent, "go_parent", "Go to Parent", "Navigation", "goUp", "", bindable, 4},
    {CommandId::enterItem, "enter_item", "Enter/Open", "Navigation", "", "", bindable, 5},
    {CommandId::pageUp, "page_up", "Page Up", "Navigation", "", "", bindable, 6},
    {CommandId::pageDown, "page_down", "Page Down", "Navigation", "", "", bindable, 7},
    {CommandId::jumpToTop, "jump_top", "Jump to Top", "Navigation", "", "", bindable, 8},
    {CommandId::jumpToBottom, "jump_bottom", "Jump to Bottom", "Navigation", "", "", bindable, 9},
    {CommandId::jumpToVisibleTop, "jump_visible_top", "Jump to Top of Screen", "Navigation", "", "", bindable,
     10},
    {CommandId::jumpToVisibleMiddle, "jump_visible_middle", "Jump to Middle of Screen", "Navigation", "", "",
     bindable, 11},
    {CommandId::jumpToVisibleBottom, "jump_visible_bottom", "Jump to Bottom of Screen", "Navigation", "", "",
     bindable, 12},
    {CommandId::goBack, "go_back", "Go Back", "Navigation", "goBack", "", bindable, 74},
    {CommandId::goForward, "go_forward", "Go Forward", "Navigation", "goForward", "", bindable, 75},
    {CommandId::nextFilterMatch, "next_filter_match", "Next Filter Match", "Navigation", "", "", bindable,
     19},
    {CommandId::previousFilterMatch, "previous_filter_match", "Previous Filter Match", "Navigation", "", "",
     bindable, 18},
    {CommandId::toggleSelect, "toggle_select", "Toggle Selection", "Selection", "", "", bindable, 20},
    {CommandId::selectAll, "select_all", "Select All", "Selection", "selectAll", "", bindable, 21},
    {CommandId::deselectAll, "deselect_all", "Deselect All", "Selection", "deselectAll", "", bindable, 23},
    {CommandId::invertSelection, "invert_selection", "Invert Selection", "Selection", "invertSelection", "",
     bindable, 22},
    {CommandId::selectByPattern, "select_by_pattern", "Select by Pattern", "Selection", "selectByPattern", "",
     bindable, 24},
    {CommandId::deselectByPattern, "deselect_by_pattern", "Deselect by Pattern", "Selection",
     "deselectByPattern", "", bindable, 25},
    {CommandId::visualMode, "visual_mode", "Visual Selection Mode", "Selection", "", "", bindable, 1},
    {CommandId::switchPane, "switch_pane", "Switch Pane", "Panes", "", "", bindable, 27},
    {CommandId::syncPanes, "sync_panes", "Sync Panes", "Panes", "", "", bindable, 50},
    {CommandId::swapPanes, "swap_panes", "Swap Panes", "Panes", "", "", bindable, 51},
    {CommandId::newTab, "new_tab", "New Tab", "Tabs", "newTab", "", bindable, 28},
    {CommandId::closeTab, "close_tab", "Close Tab", "Tabs", "closeTab", "", bindable, 29},
    {CommandId::nextTab, "next_tab", "Next Tab", "Tabs", "", "", bindable, 30},
    {CommandId::previousTab, "previous_tab", "Previous Tab", "Tabs", "", "", bindable, 31},
    {CommandId::copyToPane, "copy_to_pane", "Copy to Other Pane", "File Operations", "copyToOtherPane",
     "Copy", bindable, 32},
    {CommandId::moveToPane, "move_to_pane", "Move to Other Pane", "File Operations", "moveToOtherPane",
     "Move", bindable, 36},
    {CommandId::deleteFiles, "delete_files", "Delete", "File Operations", "deleteSelected", "Delete",
     bindable, 38},
    {CommandId::deleteImmediately, "delete_immediately", "Delete Immediately", "File Operations",
     "deleteImmediately", "", bindable, 37},
    {CommandId::makeDirectory, "make_directory", "Make Directory", "File Operations", "makeDirectory",
     "Mkdir", bindable, 39},
    {CommandId::rename, "rename", "Rename", "File Operations", "renameFile", "Rename", bindable, 40},
    {CommandId::batchRename, "batch_rename", "Batch Rename", "File Operations", "", "", bindable, 69},
    {CommandId::refresh, "refresh", "Refresh", "View", "refresh", "", bindable, 41},
    {CommandId::copyToClipboard, "copy_to_clipboard", "Copy to Clipboard", "File Operations", "copy:", "",
     bindable, 33},
    {CommandId::cutToClipboard, "cut_to_clipboard", "Cut to Clipboard", "File Operations", "cut:", "",
     bindable, 35},
    {CommandId::pasteFromClipboard, "paste_from_clipboard", "Paste from Clipboard", "File Operations",
     "paste:", "", bindable, 34},
    {CommandId::setPermissions, "set_permissions", "Set Permissions", "File Operations", "", "", bindable,
     68},
    {CommandId::duplicate, "duplicate", "Duplicate", "File Operations", "duplicateSelected", "", bindable,
     42},
    {CommandId::newFolderWithSelection, "new_folder_with_selection", "New Folder with Selection",
     "File Operations", "newFolderWithSelection", "", bindable, 43},
    {CommandId::copyToPaneAs, "copy_to_pane_as", "Copy to Other Pane As", "File Operations",
     "copyToOtherPaneAs", "", bindable, 44},
    {CommandId::viewFile, "view_file", "View File", "View", "viewFile", "View", bindable, 45},
    {CommandId::editFile, "edit_file", "Edit File", "View", "editFile", "Edit", bindable, 46},
    {CommandId::quickLook, "quick_look", "Quick Look", "View", "", "", bindable, 66},
    {CommandId::fileInfo, "file_info", "File Info", "View", "showFileInfo", "", bindable, 67},
    {CommandId::scrollCursorToCenter, "scroll_cursor_center", "Scroll Cursor to Center", "View", "", "",
     bindable, 13},
    {CommandId::scrollCursorToTop, "scroll_cursor_top", "Scroll Cursor to Top", "View", "", "", bindable, 14},
    {CommandId::scrollCursorToBottom, "scroll_cursor_bottom", "Scroll Cursor to Bottom", "View", "", "",
     bindable, 15},
    {CommandId::scrollLineDown, "scroll_line_down", "Scroll Down", "View", "", "", bindable, 16},
    {CommandId::scrollLineUp, "scroll_line_up", "Scroll Up", "View", "", "", bindable, 17},
    {CommandId::cycleTheme, "cycle_theme", "Next Theme", "View", "cycleTheme", "", bindable, 55},
    {CommandId::createArchive, "create_archive", "Create Archive", "Archives", "createArchive", "", bindable,
     70},
    {CommandId::extractArchive, "extract_archive", "Extract Archive", "Archives", "", "", bindable, 71},
    {CommandId::quickFilter, "quick_filter", "Quick Filter", "Search", "", "", bindable, 60},
    {CommandId::quickSearch, "quick_search", "Find in Directory", "Search", "", "", bindable, 59},
    {CommandId::fullSearch, "full_search", "Full Search", "Search", "", "", bindable, 58},
    {CommandId::clearFilter, "clear_filter", "Clear Filter", "Search", "", "", bindable, 26},
    {CommandId::goHome, "go_home", "Go to Home", "Navigation", "goHome", "", bindable, 56},
    {CommandId::goRoot, "go_root", "Go to Root", "Navigation", "goRoot", "", bindable, 57},
    {CommandId::goTo, "go_to", "Go to Path", "Navigation", "goToPath", "", bindable, 65},
    {CommandId::toggleTerminal, "toggle_terminal", "Toggle Terminal", "Terminal", "toggleTerminal", "",
     bindable, 52},
    {CommandId::focusTerminal, "focus_terminal", "Focus Terminal", "Terminal", "focusTerminal", "", bindable,
     53},
    {CommandId::increaseTerminalFont, "increase_terminal_font", "Increase Terminal Font", "Terminal",
     "increaseTerminalFont", "", bindable, 76},
    {CommandId::decreaseTerminalFont, "decrease_terminal_font", "Decrease Terminal Font", "Terminal",
     "decreaseTerminalFont", "", bindable, 77},
    {CommandId::increaseListText, "increase_list_text", "Increase List Text Size", "View", "increaseListText",
     "", bindable, 78},
    {CommandId::decreaseListText, "decrease_list_text", "Decrease List Text Size", "View", "decreaseListText",
     "", bindable, 79},
    {CommandId::resetListText, "reset_list_text", "Reset List Text Size", "View", "resetListText", "",
     bindable, 80},
    {CommandId::gitPanel, "git_panel", "Git Panel", "Git", "", "", bindable, 72},
    {CommandId::sftpConnect, "sftp_connect", "Connect to SFTP", "Connections", "connectSFTP", "", bindable,
     81},
    {CommandId::quickOpen, "quick_open", "Quick Open", "Search", "showQuickOpen", "", bindable, 82},
    {CommandId::toggleHidden, "toggle_hidden", "Toggle Hidden Files", "Other", "toggleHiddenFiles", "",
     bindable, 48},
    {CommandId::toggleSplit, "toggle_split", "Toggle Split Orientation", "Other", "toggleSplitOrientation",
     "", bindable, 49},
    {CommandId::undo, "undo", "Undo", "File Operations", "undo:", "", bindable, 61},
    {CommandId::redo, "redo", "Redo", "File Operations", "redo:", "", bindable, 62},
    {CommandId::bookmarks, "bookmarks", "Show Bookmarks", "Other", "", "", bindable, 63},
    {CommandId::addBookmark, "add_bookmark", "Add Bookmark", "Other", "addBookmark", "", bindable, 64},
    {CommandId::focusSidebar, "focus_sidebar", "Focus Sidebar", "Other", "focusSidebar", "", bindable, 54},
    {CommandId::help, "help", "Keyboard Shortcuts Help", "Other", "showKeyboardShortcuts", "Help", bindable,
     73},
    {CommandId::compareFiles, "compare_files", "Compare Files", "", "compareFiles", "Diff", notBindable, 47},
    {CommandId::quit, "quit", "Quit Window", "", "", "Quit", notBindable, 0},
    {CommandId::about, "about", "About Quillmast", "", "orderFrontStandardAboutPanel:", "", notBindable, 0},
    {CommandId::showPreferences, "show_preferences", "Preferences", "", "showPreferences", "", notBindable,
     0},
    {CommandId::checkForUpdates, "check_for_updates", "Check for Updates", "", "checkForUpdates", "",
     notBindable, 0},
    {CommandId::terminate, "terminate", "Quit Quillmast", "", "terminate:", "", notBindable, 0},
    {CommandId::newWindow, "new_window", "New Window", "", "newWindow", "", notBindable, 0},
    {CommandId::openFolder, "open_folder", "Open Folder", "", "openFolder", "", notBindable, 0},
    {CommandId::emptyTrash, "empty_trash", "Empty Trash", "", "emptyTrash:", "", notBindable, 0},
    {CommandId::moveToPaneAs, "move_to_pane_as", "Move to Other Pane As", "", "moveToOtherPaneAs", "",
     notBindable, 0},
    {CommandId::makeAlias, "make_alias", "Make Link", "", "makeAlias", "", notBindable, 0},
    {CommandId::makeSymlink, "make_symlink", "Make Symlink", "", "makeSymlink", "", notBindable, 0},
    {CommandId::makeSymlinkInOtherPane, "make_symlink_in_other_pane", "Make Symlink in Other Pane", "",
     "makeSymlinkInOtherPane", "", notBindable, 0},
    {CommandId::copyPathToClipboard, "copy_path", "Copy Path", "", "copyPathToClipboard", "", notBindable, 0},
    {CommandId::toggleSizeBars, "toggle_size_bars", "Show Size Bars", "", "toggleSizeBars", "", notBindable,
     0},
    {CommandId::calculateFolderSizes, "calculate_folder_sizes", "Calculate Folder Sizes", "",
     "calculateFolderSizes", "", notBindable, 0},
    {CommandId::setViewModeList, "set_view_mode_list", "List View", "", "setViewModeList", "", notBindable,
     0},
    {CommandId::setViewModeIcon, "set_view_mode_icon", "Icon View", "", "setViewModeIcon", "", notBindable,
     0},
    {CommandId::setViewModeColumn, "set_view_mode_column", "Column View", "", "setViewModeColumn", "",
     notBindable, 0},
    {CommandId::setViewModeColumnBrowser, "set_view_mode_column_browser", "Column Browser View", "",
     "setViewModeColumnBrowser", "", notBindable, 0},
    {CommandId::setSortKey, "set_sort_key", "Sort By", "", "setSortKey:", "", notBindable, 0},
    {CommandId::setSortAscending, "set_sort_ascending", "Sort Ascending", "", "setSortAscending", "",
     notBindable, 0},
    {CommandId::setSortDescending, "set_sort_descending", "Sort Descending", "", "setSortDescending", "",
     notBindable, 0},
    {CommandId::setGroupBy, "set_group_by", "Group By", "", "setGroupBy:", "", notBindable, 0},
    {CommandId::useViewSettingsAsDefaults, "use_view_settings_as_defaults", "Use as Defaults", "",
     "useViewSettingsAsDefaults", "", notBindable, 0},
    {CommandId::restoreDefaultViewSettings, "restore_default_view_settings", "Restore Default View Settings",
     "", "restoreDefaultViewSettings", "", notBindable, 0},
    {CommandId::setFlatViewOff, "set_flat_view_off", "Flat View Off", "", "setFlatViewOff", "", notBindable,
     0},
    {CommandId::setFlatViewMixedNoFolders, "set_flat_view_mixed_no_folders", "Flat View Mixed (No Folders)",
     "", "setFlatViewMixedNoFolders", "", notBindable, 0},
    {CommandId::setFlatViewMixed, "set_flat_view_mixed", "Flat View Mixed", "", "setFlatViewMixed", "",
     notBindable, 0},
    {CommandId::selectTheme, "select_theme", "Select Theme", "", "selectTheme:", "", notBindable, 0},
    {CommandId::toggleSidebar, "toggle_sidebar", "Toggle Sidebar", "", "toggleSidebar", "", notBindable, 0},
    {CommandId::togglePreview, "toggle_preview", "Toggle Preview", "", "togglePreview", "", notBindable, 0},
    {CommandId::toggleSyncBrowsing, "toggle_sync_browsing", "Sync Browsing", "", "toggleSyncBrowsing", "",
     notBindable, 0},
    {CommandId::toggleDropstack, "toggle_dropstack", "Toggle Dropstack", "", "toggleDropstack", "",
     notBindable, 0},
    {CommandId::addToDropstack, "add_to_dropstack", "Add to Dropstack", "", "addToDropstack", "", notBindable,
     0},
    {CommandId::clearDropstack, "clear_dropstack", "Clear Dropstack", "", "clearDropstack", "", notBindable,
     0},
    {CommandId::toggleActivity, "toggle_activity", "Toggle Activity", "", "toggleActivity", "", notBindable,
     0},
    {CommandId::toggleLog, "toggle_log", "Operation Log", "", "toggleLog", "", notBindable, 0},
    {CommandId::goVolumes, "go_volumes", "Volumes (External Drives)", "", "goVolumes", "", notBindable, 0},
    {CommandId::goiCloudDrive, "go_icloud_drive", "iCloud Drive", "", "goiCloudDrive", "", notBindable, 0},
    {CommandId::goGoogleDrive, "go_google_drive", "Google Drive", "", "goGoogleDrive", "", notBindable, 0},
    {CommandId::goDropbox, "go_dropbox", "Dropbox", "", "goDropbox", "", notBindable, 0},
    {CommandId::goOneDrive, "go_one_drive", "OneDrive", "", "goOneDrive", "", notBindable, 0},
    {CommandId::connectFTP, "connect_ftp", "Connect to FTP Server", "", "connectFTP", "", notBindable, 0},
    {CommandId::connectS3, "connect_s3", "Connect to S3 Storage", "", "connectS3", "", notBindable, 0},
    {CommandId::connectWebDAV, "connect_webdav", "Connect to WebDAV", "", "connectWebDAV", "", notBindable,
     0},
    {CommandId::connectSMB, "connect_smb", "Connect to SMB Share", "", "connectSMB", "", notBindable, 0},
    {CommandId::connectAFP, "connect_afp", "Connect to AFP Share", "", "connectAFP", "", notBindable, 0},
    {CommandId::connectNFS, "connect_nfs", "Connect to NFS Export", "", "connectNFS", "", notBindable, 0},
    {CommandId::connectGoogleDrive, "connect_google_drive", "Connect to Google Drive", "",
     "connectGoogleDrive", "", notBindable, 0},
    {CommandId::connectOneDrive, "connect_one_drive", "Connect to OneDrive", "", "connectOneDrive", "",
     notBindable, 0},
    {CommandId::connectDropbox, "connect_dropbox", "Connect to Dropbox", "", "connectDropbox", "",
     notBindable, 0},
    {CommandId::connectRackspace, "connect_rackspace", "Connect to Rackspace", "", "connectRackspace", "",
     notBindable, 0},
    {CommandId::showFolderSync, "show_folder_sync", "Folder Sync", "", "showFolderSync", "", notBindable, 0},
    {CommandId::showDiskUsageAnalyzer, "show_disk_usage_analyzer", "Disk Usage Analyzer", "",
     "showDiskUsageAnalyzer", "", notBindable, 0},
    {CommandId::openInExternalTerminal, "open_in_external_terminal", "Open in External Terminal", "",
     "openInExternalTerminal", "", notBindable, 0},
    {CommandId::showSplitFile, "show_split_file", "Split File", "", "showSplitFile", "", notBindable, 0},
    {CommandId::showCombineFiles, "show_combine_files", "Combine Files", "", "showCombineFiles", "",
     notBindable, 0},
    {CommandId::showProcessViewer, "show_process_viewer", "Process Viewer", "", "showProcessViewer", "",
     notBindable, 0},
    {CommandId::deleteSelectedApp, "delete_selected_app", "Delete Application", "", "deleteSelectedApp", "",
     notBindable, 0},
    {CommandId::miniaturize, "miniaturize", "Minimize", "", "miniaturize:", "", notBindable, 0},
    {CommandId::zoom, "zoom", "Maximize", "", "zoom:", "", notBindable, 0},
    {CommandId::showWorkspaces, "show_workspaces", "Workspaces", "", "showWorkspaces", "", notBindable, 0},
    {CommandId::arrangeInFront, "arrange_in_front", "Bring All to Front", "", "arrangeInFront:", "",
     notBindable, 0},
    {CommandId::showTips, "show_tips", "Tip of the Day", "", "showTips", "", notBindable, 0},
    {CommandId::takeTour, "take_tour", "Take a Tour", "", "takeTour", "", notBindable, 0},
    {CommandId::showHelp, "show_help", "Quillmast Help", "", "showHelp", "", notBindable, 0},
    {CommandId::showTerminalFollowSetup, "show_terminal_follow_setup", "Follow Terminal Directory", "",
     "showTerminalFollowSetup", "", notBindable, 0},
    {CommandId::submitBug, "submit_bug", "Submit a Bug", "", "submitBug", "", notBindable, 0},
    {CommandId::requestFeature, "request_feature", "Request a Feature", "", "requestFeature", "", notBindable,
     0},
    {CommandId::sendDiagnosticLog, "send_diagnostic_log", "Send Diagnostic Log to Developer", "",
     "sendDiagnosticLog", "", notBindable, 0},
    {CommandId::gitStage, "git_stage", "Git Stage", "", "", "", notBindable, 0},
    {CommandId::gitUnstage, "git_unstage", "Git Unstage", "", "", "", notBindable, 0},
    {CommandId::gitShowDiff, "git_show_diff", "Git Show Diff", "", "", "", notBindable, 0},
    {CommandId::gitCommit, "git_commit", "Git Commit", "", "", "", notBindable, 0},
    {CommandId::toggleDebugOverlay, "toggle_debug_overlay", "Debug Overlay", "", "toggleDebugOverlay", "",
     notBindable, 0},
    {CommandId::newFile, "new_file", "New File", "", "createFile", "", notBindable, 0},
    {CommandId::putBack, "put_back", "Put Back", "", "putBackSelected", "", notBindable, 0},
    {CommandId::disconnectServer, "disconnect_server", "Disconnect", "", "disconnectServer", "", notBindable,
     0},
    {CommandId::copyShareLink, "copy_share_link", "Copy Share Link", "", "copyShareLink", "", notBindable, 0},
    {CommandId::openItem, "open_item", "Open", "", "contextMenuOpen:", "", notBindable, 0},
    {CommandId::openArchive, "open_archive", "Open Archive", "", "contextMenuOpenArchive:", "", notBindable,
     0},
    {CommandId::extractHere, "extract_here", "Extract Here", "", "contextMenuExtractHere:", "", notBindable,
     0},
    {CommandId::extractToOtherPane, "extract_to_other_pane", "Extract to Other Pane", "",
     "contextMenuExtractToOtherPane:", "", notBindable, 0},
    {CommandId::compress, "compress", "Compress", "", "contextMenuCompress:", "", notBindable, 0},
    {CommandId::showInFileManager, "show_in_file_manager", "Show in File Manager", "",
     "contextMenuShowInFinder:", "", notBindable, 0},
    {CommandId::copyItemName, "copy_item_name", "Copy Name", "", "contextMenuCopyName:", "", notBindable, 0},
    {CommandId::copyItemURL, "copy_item_url", "Copy URL", "", "contextMenuCopyURL:", "", notBindable, 0},
    {CommandId::openItemURL, "open_item_url", "Open URL in Browser", "", "contextMenuOpenURL:", "",
     notBindable, 0},
    {CommandId::editTags, "edit_tags", "Tags…", "", "contextMenuEditTags:", "", notBindable, 0},
    {CommandId::toggleTag, "toggle_tag", "Toggle Tag", "", "", "", notBindable, 0},
    {CommandId::gitRevert, "git_revert", "Git Revert Changes", "", "contextMenuGitRevert:", "", notBindable,
     0},
    {CommandId::runPluginCommand, "run_plugin_command", "Run Plug-in Command", "", "", "", notBindable, 0},
    {CommandId::runPluginMenuItem, "run_plugin_menu_item", "Run Plug-in Menu Item", "",
     "contextMenuPlugin:", "", notBindable, 0},
}};

constexpr bool namesEveryCommandOnce()
{
    std::array<int, kCommandCount> rowsOf{};
    for (const Row& row : kRows)
        ++rowsOf[std::size_t(row.id)];
    return std::all_of(rowsOf.begin(), rowsOf.end(), [](int count) { return count == 1; });
}
static_assert(namesEveryCommandOnce());

QList<CommandInfo> buildInfos()
{
    QList<CommandInfo> infos;
    infos.resize(qsizetype(kCommandCount));
    for (const Row& row : kRows) {
        infos[int(row.id)] = {row.id,
                              QString::fromLatin1(row.raw),
                              QString::fromUtf8(row.title),
                              QString::fromLatin1(row.category),
                              QString::fromLatin1(row.menuSelector),
                              QString::fromLatin1(row.keyLabel),
                              row.bindable,
                              row.dispatchRank};
    }
    return infos;
}

// The ids of the rows that pass, in the table's order.
QList<CommandId> idsWhere(bool (*passes)(const Row&))
{
    QList<CommandId> ids;
    for (const Row& row : kRows) {
        if (passes(row))
            ids.append(row.id);
    }
    return ids;
}

template <typename Key> QHash<QString, CommandId> indexBy(Key key)
{
    QHash<QString, CommandId> index;
    for (const CommandInfo& info : CommandTable::all()) {
        if (!(info.*key).isEmpty())
            index.insert(info.*key, info.id);
    }
    return index;
}

std::optional<CommandId> lookUp(const QHash<QString, CommandId>& index, const QString& text)
{
    const auto found = index.constFind(text);
    return found == index.cend() ? std::nullopt : std::optional<CommandId>(*found);
}

}  // namespace

const QList<CommandInfo>& CommandTable::all()
{
    static const QList<CommandInfo> infos = buildInfos();
    return infos;
}

const CommandInfo& CommandTable::info(CommandId command)
{
    return all().at(int(command));
}

std::optional<CommandId> CommandTable::fromRaw(const QString& raw)
{
    static const QHash<QString, CommandId> byRaw = indexBy(&CommandInfo::raw);
    return lookUp(byRaw, raw);
}

std::optional<CommandId> CommandTable::fromMenuSelector(const QString& selector)
{
    static const QHash<QString, CommandId> bySelector = indexBy(&CommandInfo::menuSelector);
    return lookUp(bySelector, selector);
}

const QList<CommandId>& CommandTable::bindableCommands()
{
    static const QList<CommandId> commands = idsWhere([](const Row& row) { return row.bindable; });
    return commands;
}

const QList<CommandId>& CommandTable::dispatchOrder()
{
    static const QList<CommandId> commands = [] {
        QList<CommandId> ranked = idsWhere([](const Row& row) { return row.dispatchRank > 0; });
        std::sort(ranked.begin(), ranked.end(),
                  [](CommandId a, CommandId b) { return info(a).dispatchRank < info(b).dispatchRank; });
        return ranked;
    }();
    return commands;
}

std::optional<KeyboardAction> CommandTable::keyboardAction(CommandId command)
{
    if (!info(command).bindable)
        return std::nullopt;
    return command;
}

QList<CustomKeyboardShortcut> CommandTable::defaultShortcuts(CommandId command, KeyboardPreset preset)
{
    const std::optional<KeyboardAction> action = keyboardAction(command);
    if (!action)
        return {};
    QList<CustomKeyboardShortcut> shortcuts = DefaultKeyboardShortcuts::table().value(*action);
    // A preset writes its overrides in order; a later one for the same action replaces the earlier.
    for (const auto& [overridden, presetShortcuts] : DefaultKeyboardShortcuts::presetOverrides(preset)) {
        if (overridden == *action)
            shortcuts = presetShortcuts;
    }
    return shortcuts;
}
