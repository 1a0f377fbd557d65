#include "Quillmast/model/commands/CommandTable.h"

#include "Quillmast/model/keyboard/DefaultKeyboardShortcuts.h"
#include "Quillmast/model/keyboard/KeyboardAction.h"

#include <QHash>

#include <array>

namespace {

struct Row
{
    const char* raw;
    const char* title;
    const char* category;
    const char* menuSelector;
    const char* keyLabel;
};

constexpr int kBindableCount = int(KeyboardAction::help) + 1;

// Indexed by CommandId, so it follows the declaration order.
constexpr std::array<Row, int(CommandId::gitRevert) + 1> kRows{{
    {"move_up", "Move Up", "Navigation", "", ""},
    {"move_down", "Move Down", "Navigation", "", ""},
    {"go_parent", "Go to Parent", "Navigation", "goUp", ""},
    {"enter_item", "Enter/Open", "Navigation", "", ""},
    {"page_up", "Page Up", "Navigation", "", ""},
    {"page_down", "Page Down", "Navigation", "", ""},
    {"jump_top", "Jump to Top", "Navigation", "", ""},
    {"jump_bottom", "Jump to Bottom", "Navigation", "", ""},
    {"jump_visible_top", "Jump to Top of Screen", "Navigation", "", ""},
    {"jump_visible_middle", "Jump to Middle of Screen", "Navigation", "", ""},
    {"jump_visible_bottom", "Jump to Bottom of Screen", "Navigation", "", ""},
    {"go_back", "Go Back", "Navigation", "goBack", ""},
    {"go_forward", "Go Forward", "Navigation", "goForward", ""},
    {"next_filter_match", "Next Filter Match", "Navigation", "", ""},
    {"previous_filter_match", "Previous Filter Match", "Navigation", "", ""},
    {"toggle_select", "Toggle Selection", "Selection", "", ""},
    {"select_all", "Select All", "Selection", "selectAll", ""},
    {"deselect_all", "Deselect All", "Selection", "deselectAll", ""},
    {"invert_selection", "Invert Selection", "Selection", "invertSelection", ""},
    {"select_by_pattern", "Select by Pattern", "Selection", "selectByPattern", ""},
    {"deselect_by_pattern", "Deselect by Pattern", "Selection", "deselectByPattern", ""},
    {"visual_mode", "Visual Selection Mode", "Selection", "", ""},
    {"switch_pane", "Switch Pane", "Panes", "", ""},
    {"sync_panes", "Sync Panes", "Panes", "", ""},
    {"swap_panes", "Swap Panes", "Panes", "", ""},
    {"new_tab", "New Tab", "Tabs", "newTab", ""},
    {"close_tab", "Close Tab", "Tabs", "closeTab", ""},
    {"next_tab", "Next Tab", "Tabs", "", ""},
    {"previous_tab", "Previous Tab", "Tabs", "", ""},
    {"copy_to_pane", "Copy to Other Pane", "File Operations", "copyToOtherPane", "Copy"},
    {"move_to_pane", "Move to Other Pane", "File Operations", "moveToOtherPane", "Move"},
    {"delete_files", "Delete", "File Operations", "deleteSelected", "Delete"},
    {"delete_immediately", "Delete Immediately", "File Operations", "deleteImmediately", ""},
    {"make_directory", "Make Directory", "File Operations", "makeDirectory", "Mkdir"},
    {"rename", "Rename", "File Operations", "renameFile", "Rename"},
    {"batch_rename", "Batch Rename", "File Operations", "", ""},
    {"refresh", "Refresh", "View", "refresh", ""},
    {"copy_to_clipboard", "Copy to Clipboard", "File Operations", "copy:", ""},
    {"cut_to_clipboard", "Cut to Clipboard", "File Operations", "cut:", ""},
    {"paste_from_clipboard", "Paste from Clipboard", "File Operations", "paste:", ""},
    {"set_permissions", "Set Permissions", "File Operations", "", ""},
    {"duplicate", "Duplicate", "File Operations", "duplicateSelected", ""},
    {"new_folder_with_selection", "New Folder with Selection", "File Operations", "newFolderWithSelection",
     ""},
    {"copy_to_pane_as", "Copy to Other Pane As", "File Operations", "copyToOtherPaneAs", ""},
    {"view_file", "View File", "View", "viewFile", "View"},
    {"edit_file", "Edit File", "View", "editFile", "Edit"},
    {"quick_look", "Quick Look", "View", "", ""},
    {"file_info", "File Info", "View", "showFileInfo", ""},
    {"scroll_cursor_center", "Scroll Cursor to Center", "View", "", ""},
    {"scroll_cursor_top", "Scroll Cursor to Top", "View", "", ""},
    {"scroll_cursor_bottom", "Scroll Cursor to Bottom", "View", "", ""},
    {"scroll_line_down", "Scroll Down", "View", "", ""},
    {"scroll_line_up", "Scroll Up", "View", "", ""},
    {"cycle_theme", "Next Theme", "View", "cycleTheme", ""},
    {"create_archive", "Create Archive", "Archives", "createArchive", ""},
    {"extract_archive", "Extract Archive", "Archives", "", ""},
    {"quick_filter", "Quick Filter", "Search", "", ""},
    {"quick_search", "Find in Directory", "Search", "", ""},
    {"full_search", "Full Search", "Search", "", ""},
    {"clear_filter", "Clear Filter", "Search", "", ""},
    {"go_home", "Go to Home", "Navigation", "goHome", ""},
    {"go_root", "Go to Root", "Navigation", "goRoot", ""},
    {"go_to", "Go to Path", "Navigation", "goToPath", ""},
    {"toggle_terminal", "Toggle Terminal", "Terminal", "toggleTerminal", ""},
    {"focus_terminal", "Focus Terminal", "Terminal", "focusTerminal", ""},
    {"increase_terminal_font", "Increase Terminal Font", "Terminal", "increaseTerminalFont", ""},
    {"decrease_terminal_font", "Decrease Terminal Font", "Terminal", "decreaseTerminalFont", ""},
    {"increase_list_text", "Increase List Text Size", "View", "increaseListText", ""},
    {"decrease_list_text", "Decrease List Text Size", "View", "decreaseListText", ""},
    {"reset_list_text", "Reset List Text Size", "View", "resetListText", ""},
    {"git_panel", "Git Panel", "Git", "", ""},
    {"sftp_connect", "Connect to SFTP", "Connections", "connectSFTP", ""},
    {"quick_open", "Quick Open", "Search", "showQuickOpen", ""},
    {"toggle_hidden", "Toggle Hidden Files", "Other", "toggleHiddenFiles", ""},
    {"toggle_split", "Toggle Split Orientation", "Other", "toggleSplitOrientation", ""},
    {"undo", "Undo", "File Operations", "undo:", ""},
    {"redo", "Redo", "File Operations", "redo:", ""},
    {"bookmarks", "Show Bookmarks", "Other", "", ""},
    {"add_bookmark", "Add Bookmark", "Other", "", ""},
    {"focus_sidebar", "Focus Sidebar", "Other", "focusSidebar", ""},
    {"help", "Keyboard Shortcuts Help", "Other", "showKeyboardShortcuts", "Help"},
    {"compare_files", "Compare Files", "", "compareFiles", "Diff"},
    {"quit", "Quit Window", "", "", "Quit"},
    {"about", "About Quillmast", "", "orderFrontStandardAboutPanel:", ""},
    {"show_preferences", "Preferences", "", "showPreferences", ""},
    {"check_for_updates", "Check for Updates", "", "checkForUpdates", ""},
    {"terminate", "Quit Quillmast", "", "terminate:", ""},
    {"new_window", "New Window", "", "newWindow", ""},
    {"open_folder", "Open Folder", "", "openFolder", ""},
    {"empty_trash", "Empty Trash", "", "emptyTrash:", ""},
    {"move_to_pane_as", "Move to Other Pane As", "", "moveToOtherPaneAs", ""},
    {"make_alias", "Make Link", "", "makeAlias", ""},
    {"make_symlink", "Make Symlink", "", "makeSymlink", ""},
    {"make_symlink_in_other_pane", "Make Symlink in Other Pane", "", "makeSymlinkInOtherPane", ""},
    {"copy_path", "Copy Path", "", "copyPathToClipboard", ""},
    {"toggle_size_bars", "Show Size Bars", "", "toggleSizeBars", ""},
    {"calculate_folder_sizes", "Calculate Folder Sizes", "", "calculateFolderSizes", ""},
    {"set_view_mode_list", "List View", "", "setViewModeList", ""},
    {"set_view_mode_icon", "Icon View", "", "setViewModeIcon", ""},
    {"set_view_mode_column", "Column View", "", "setViewModeColumn", ""},
    {"set_view_mode_column_browser", "Column Browser View", "", "setViewModeColumnBrowser", ""},
    {"set_sort_key", "Sort By", "", "setSortKey:", ""},
    {"set_sort_ascending", "Sort Ascending", "", "setSortAscending", ""},
    {"set_sort_descending", "Sort Descending", "", "setSortDescending", ""},
    {"set_group_by", "Group By", "", "setGroupBy:", ""},
    {"use_view_settings_as_defaults", "Use as Defaults", "", "useViewSettingsAsDefaults", ""},
    {"restore_default_view_settings", "Restore Default View Settings", "", "restoreDefaultViewSettings", ""},
    {"set_flat_view_off", "Flat View Off", "", "setFlatViewOff", ""},
    {"set_flat_view_mixed_no_folders", "Flat View Mixed (No Folders)", "", "setFlatViewMixedNoFolders", ""},
    {"set_flat_view_mixed", "Flat View Mixed", "", "setFlatViewMixed", ""},
    {"select_theme", "Select Theme", "", "selectTheme:", ""},
    {"toggle_sidebar", "Toggle Sidebar", "", "toggleSidebar", ""},
    {"toggle_preview", "Toggle Preview", "", "togglePreview", ""},
    {"toggle_sync_browsing", "Sync Browsing", "", "toggleSyncBrowsing", ""},
    {"toggle_dropstack", "Toggle Dropstack", "", "toggleDropstack", ""},
    {"add_to_dropstack", "Add to Dropstack", "", "addToDropstack", ""},
    {"clear_dropstack", "Clear Dropstack", "", "clearDropstack", ""},
    {"toggle_activity", "Toggle Activity", "", "toggleActivity", ""},
    {"toggle_log", "Operation Log", "", "toggleLog", ""},
    {"go_volumes", "Volumes (External Drives)", "", "goVolumes", ""},
    {"go_icloud_drive", "iCloud Drive", "", "goiCloudDrive", ""},
    {"go_google_drive", "Google Drive", "", "goGoogleDrive", ""},
    {"go_dropbox", "Dropbox", "", "goDropbox", ""},
    {"go_one_drive", "OneDrive", "", "goOneDrive", ""},
    {"connect_ftp", "Connect to FTP Server", "", "connectFTP", ""},
    {"connect_s3", "Connect to S3 Storage", "", "connectS3", ""},
    {"connect_webdav", "Connect to WebDAV", "", "connectWebDAV", ""},
    {"connect_smb", "Connect to SMB Share", "", "connectSMB", ""},
    {"connect_afp", "Connect to AFP Share", "", "connectAFP", ""},
    {"connect_nfs", "Connect to NFS Export", "", "connectNFS", ""},
    {"connect_google_drive", "Connect to Google Drive", "", "connectGoogleDrive", ""},
    {"connect_one_drive", "Connect to OneDrive", "", "connectOneDrive", ""},
    {"connect_dropbox", "Connect to Dropbox", "", "connectDropbox", ""},
    {"connect_rackspace", "Connect to Rackspace", "", "connectRackspace", ""},
    {"show_folder_sync", "Folder Sync", "", "showFolderSync", ""},
    {"show_disk_usage_analyzer", "Disk Usage Analyzer", "", "showDiskUsageAnalyzer", ""},
    {"open_in_external_terminal", "Open in External Terminal", "", "openInExternalTerminal", ""},
    {"show_split_file", "Split File", "", "showSplitFile", ""},
    {"show_combine_files", "Combine Files", "", "showCombineFiles", ""},
    {"show_process_viewer", "Process Viewer", "", "showProcessViewer", ""},
    {"delete_selected_app", "Delete Application", "", "deleteSelectedApp", ""},
    {"miniaturize", "Minimize", "", "miniaturize:", ""},
    {"zoom", "Maximize", "", "zoom:", ""},
    {"show_workspaces", "Workspaces", "", "showWorkspaces", ""},
    {"arrange_in_front", "Bring All to Front", "", "arrangeInFront:", ""},
    {"show_tips", "Tip of the Day", "", "showTips", ""},
    {"take_tour", "Take a Tour", "", "takeTour", ""},
    {"show_help", "Quillmast Help", "", "showHelp", ""},
    {"show_terminal_follow_setup", "Follow Terminal Directory", "", "showTerminalFollowSetup", ""},
    {"submit_bug", "Submit a Bug", "", "submitBug", ""},
    {"request_feature", "Request a Feature", "", "requestFeature", ""},
    {"send_diagnostic_log", "Send Diagnostic Log to Developer", "", "sendDiagnosticLog", ""},
    {"git_stage", "Git Stage", "", "", ""},
    {"git_unstage", "Git Unstage", "", "", ""},
    {"git_show_diff", "Git Show Diff", "", "", ""},
    {"git_commit", "Git Commit", "", "", ""},
    {"toggle_debug_overlay", "Debug Overlay", "", "toggleDebugOverlay", ""},
    {"new_file", "New File", "", "createFile", ""},
    {"put_back", "Put Back", "", "putBackSelected", ""},
    {"disconnect_server", "Disconnect", "", "disconnectServer", ""},
    {"copy_share_link", "Copy Share Link", "", "copyShareLink", ""},
    {"open_item", "Open", "", "contextMenuOpen:", ""},
    {"open_archive", "Open Archive", "", "contextMenuOpenArchive:", ""},
    {"show_in_file_manager", "Show in File Manager", "", "contextMenuShowInFinder:", ""},
    {"copy_item_name", "Copy Name", "", "contextMenuCopyName:", ""},
    {"copy_item_url", "Copy URL", "", "contextMenuCopyURL:", ""},
    {"open_item_url", "Open URL in Browser", "", "contextMenuOpenURL:", ""},
    {"edit_tags", "Tags…", "", "contextMenuEditTags:", ""},
    {"toggle_tag", "Toggle Tag", "", "", ""},
    {"git_revert", "Git Revert Changes", "", "contextMenuGitRevert:", ""},
}};

static_assert(kBindableCount == 81);
static_assert(int(CommandId::help) == int(KeyboardAction::help));

QList<CommandInfo> buildInfos()
{
    QList<CommandInfo> infos;
    for (std::size_t index = 0; index < kRows.size(); ++index) {
        const Row& row = kRows[index];
        infos.append({CommandId(index), QString::fromLatin1(row.raw), QString::fromUtf8(row.title),
                      QString::fromLatin1(row.category), QString::fromLatin1(row.menuSelector),
                      QString::fromLatin1(row.keyLabel)});
    }
    return infos;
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

CommandId CommandTable::command(KeyboardAction action)
{
    return CommandId(int(action));
}

std::optional<KeyboardAction> CommandTable::keyboardAction(CommandId command)
{
    if (int(command) >= kBindableCount)
        return std::nullopt;
    return KeyboardAction(int(command));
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
