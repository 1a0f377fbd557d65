#include "Quillmast/model/keyboard/KeyboardAction.h"

#include <array>
#include <ostream>

namespace {

struct ActionTexts
{
    const char* raw;
    const char* displayName;
    const char* category;
};

// Indexed by the enumeration's value, so it must follow the declaration order.
constexpr std::array<ActionTexts, 81> kActions{{
    {"move_up", "Move Up", "Navigation"},
    {"move_down", "Move Down", "Navigation"},
    {"go_parent", "Go to Parent", "Navigation"},
    {"enter_item", "Enter/Open", "Navigation"},
    {"page_up", "Page Up", "Navigation"},
    {"page_down", "Page Down", "Navigation"},
    {"jump_top", "Jump to Top", "Navigation"},
    {"jump_bottom", "Jump to Bottom", "Navigation"},
    {"jump_visible_top", "Jump to Top of Screen", "Navigation"},
    {"jump_visible_middle", "Jump to Middle of Screen", "Navigation"},
    {"jump_visible_bottom", "Jump to Bottom of Screen", "Navigation"},
    {"go_back", "Go Back", "Navigation"},
    {"go_forward", "Go Forward", "Navigation"},
    {"next_filter_match", "Next Filter Match", "Navigation"},
    {"previous_filter_match", "Previous Filter Match", "Navigation"},
    {"toggle_select", "Toggle Selection", "Selection"},
    {"select_all", "Select All", "Selection"},
    {"deselect_all", "Deselect All", "Selection"},
    {"invert_selection", "Invert Selection", "Selection"},
    {"select_by_pattern", "Select by Pattern", "Selection"},
    {"deselect_by_pattern", "Deselect by Pattern", "Selection"},
    {"visual_mode", "Visual Selection Mode", "Selection"},
    {"switch_pane", "Switch Pane", "Panes"},
    {"sync_panes", "Sync Panes", "Panes"},
    {"swap_panes", "Swap Panes", "Panes"},
    {"new_tab", "New Tab", "Tabs"},
    {"close_tab", "Close Tab", "Tabs"},
    {"next_tab", "Next Tab", "Tabs"},
    {"previous_tab", "Previous Tab", "Tabs"},
    {"copy_to_pane", "Copy to Other Pane", "File Operations"},
    {"move_to_pane", "Move to Other Pane", "File Operations"},
    {"delete_files", "Delete", "File Operations"},
    {"delete_immediately", "Delete Immediately", "File Operations"},
    {"make_directory", "Make Directory", "File Operations"},
    {"rename", "Rename", "File Operations"},
    {"batch_rename", "Batch Rename", "File Operations"},
    {"refresh", "Refresh", "View"},
    {"copy_to_clipboard", "Copy to Clipboard", "File Operations"},
    {"cut_to_clipboard", "Cut to Clipboard", "File Operations"},
    {"paste_from_clipboard", "Paste from Clipboard", "File Operations"},
    {"set_permissions", "Set Permissions", "File Operations"},
    {"duplicate", "Duplicate", "File Operations"},
    {"new_folder_with_selection", "New Folder with Selection", "File Operations"},
    {"copy_to_pane_as", "Copy to Other Pane As", "File Operations"},
    {"view_file", "View File", "View"},
    {"edit_file", "Edit File", "View"},
    {"quick_look", "Quick Look", "View"},
    {"file_info", "File Info", "View"},
    {"scroll_cursor_center", "Scroll Cursor to Center", "View"},
    {"scroll_cursor_top", "Scroll Cursor to Top", "View"},
    {"scroll_cursor_bottom", "Scroll Cursor to Bottom", "View"},
    {"scroll_line_down", "Scroll Down", "View"},
    {"scroll_line_up", "Scroll Up", "View"},
    {"cycle_theme", "Next Theme", "View"},
    {"create_archive", "Create Archive", "Archives"},
    {"extract_archive", "Extract Archive", "Archives"},
    {"quick_filter", "Quick Filter", "Search"},
    {"quick_search", "Find in Directory", "Search"},
    {"full_search", "Full Search", "Search"},
    {"clear_filter", "Clear Filter", "Search"},
    {"go_home", "Go to Home", "Navigation"},
    {"go_root", "Go to Root", "Navigation"},
    {"go_to", "Go to Path", "Navigation"},
    {"toggle_terminal", "Toggle Terminal", "Terminal"},
    {"focus_terminal", "Focus Terminal", "Terminal"},
    {"increase_terminal_font", "Increase Terminal Font", "Terminal"},
    {"decrease_terminal_font", "Decrease Terminal Font", "Terminal"},
    {"increase_list_text", "Increase List Text Size", "View"},
    {"decrease_list_text", "Decrease List Text Size", "View"},
    {"reset_list_text", "Reset List Text Size", "View"},
    {"git_panel", "Git Panel", "Git"},
    {"sftp_connect", "Connect to SFTP", "Connections"},
    {"quick_open", "Quick Open", "Search"},
    {"toggle_hidden", "Toggle Hidden Files", "Other"},
    {"toggle_split", "Toggle Split Orientation", "Other"},
    {"undo", "Undo", "File Operations"},
    {"redo", "Redo", "File Operations"},
    {"bookmarks", "Show Bookmarks", "Other"},
    {"add_bookmark", "Add Bookmark", "Other"},
    {"focus_sidebar", "Focus Sidebar", "Other"},
    {"help", "Keyboard Shortcuts Help", "Other"},
}};

const ActionTexts& textsOf(KeyboardAction action)
{
    return kActions.at(static_cast<std::size_t>(action));
}

}  // namespace

const QList<KeyboardAction>& allKeyboardActions()
{
    static const QList<KeyboardAction> actions = [] {
        QList<KeyboardAction> list;
        for (std::size_t i = 0; i < kActions.size(); ++i)
            list.append(static_cast<KeyboardAction>(i));
        return list;
    }();
    return actions;
}

QString toRaw(KeyboardAction action)
{
    return QString::fromLatin1(textsOf(action).raw);
}

std::optional<KeyboardAction> keyboardActionFromRaw(const QString& raw)
{
    for (std::size_t i = 0; i < kActions.size(); ++i) {
        if (raw == QLatin1String(kActions[i].raw))
            return static_cast<KeyboardAction>(i);
    }
    return std::nullopt;
}

QString displayName(KeyboardAction action)
{
    return QString::fromLatin1(textsOf(action).displayName);
}

QString category(KeyboardAction action)
{
    return QString::fromLatin1(textsOf(action).category);
}

const QStringList& keyboardActionCategories()
{
    static const QStringList categories{
        QStringLiteral("Navigation"), QStringLiteral("Selection"),       QStringLiteral("Panes"),
        QStringLiteral("Tabs"),       QStringLiteral("File Operations"), QStringLiteral("View"),
        QStringLiteral("Archives"),   QStringLiteral("Search"),          QStringLiteral("Terminal"),
        QStringLiteral("Git"),        QStringLiteral("Connections"),     QStringLiteral("Other"),
    };
    return categories;
}

void PrintTo(KeyboardAction action, std::ostream* os)
{
    *os << textsOf(action).raw;
}
