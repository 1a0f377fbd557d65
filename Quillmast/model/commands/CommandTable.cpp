/*
 * Holds one constant row per command and derives from the rows what keyboard handling, menus and
 * name lookups ask for. The compiler checks that the rows cover the ids exactly once. On first use
 * buildInfos() turns them into Qt values placed by id, which all() and info() serve and the two
 * text indexes are built from. bindableCommands() and dispatchOrder() filter the rows themselves,
 * because there the order matters. These lists and indexes are function statics, built once and
 * then shared. defaultShortcuts() reads the DefaultKeyboardShortcuts table rather than the row's
 * keys and lets the preset's overrides replace what it finds.
 */
#include "Quillmast/model/commands/CommandTable.h"

#include "Quillmast/model/keyboard/DefaultKeyboardShortcuts.h"
#include "Quillmast/model/keyboard/KeyboardAction.h"
#include "Quillmast/model/keyboard/UsKeyCode.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace {

// One built-in binding: a chord, or a typed sequence when sequence is set.
struct DefaultKey
{
    // Read only when sequence is null. Zero is a real code and not a mark for "no key": select_all
    // is bound to key(0, cmd).
    quint16 keyCode = 0;
    ModifierFlags modifiers;
    // Non-null makes this a typed sequence, and shortcutsOf() then ignores the code and the
    // modifiers. It points at a string literal in the table, so nothing here owns or frees it.
    const char* sequence = nullptr;
};

// The keys the built-in table gives a command, first one primary: none at
// all when count is -1 (the table has no say), unbound when it is 0.
struct DefaultKeys
{
    // Only the first count slots mean anything. The others stay at their defaults and would read
    // as code 0 without modifiers, which looks like a real chord.
    std::array<DefaultKey, 3> keys{};
    // The default is -1, so a row that ends before its keys counts as having no say and not as
    // unbound.
    int count = -1;
};

// Short names keep the table's rows readable; they are joined with | where a chord needs several,
// as in key(0, ctl | cmd). This one is the default of key(), so key(kTab) is the bare key.
constexpr ModifierFlags none;
constexpr ModifierFlags cmd = ModifierFlags::command;
constexpr ModifierFlags opt = ModifierFlags::option;
constexpr ModifierFlags ctl = ModifierFlags::control;
constexpr ModifierFlags sft = ModifierFlags::shift;

// Makes a chord. The null sequence is what tells shortcutsOf() to use the code and modifiers, so
// key(8, sft | cmd) ends up as one shortcut with code 8 and both modifiers.
constexpr DefaultKey key(quint16 code, ModifierFlags modifiers = none)
{
    return {code, modifiers, nullptr};
}

// Makes a typed sequence such as "gg". The zero code is a filler that is not read, because
// shortcutsOf() tests the sequence first. The text must be Latin-1, which is how it is decoded.
constexpr DefaultKey typed(const char* sequence)
{
    return {0, none, sequence};
}

// Collects the bindings in the order given and counts them: keys(key(kUp), key(40)) has count 2
// and an unused third slot. The order carries meaning, since the first one is the primary key and
// shortcutsOf() keeps the sequence as written.
template <typename... Keys> constexpr DefaultKeys keys(Keys... given)
{
    // Three is the size of DefaultKeys::keys. A command that needs a fourth key needs that array
    // and this limit raised together.
    static_assert(sizeof...(given) <= 3);
    return {{given...}, int(sizeof...(given))};
}

// Count 0 turns into an empty list of shortcuts, where noKeys turns into no list at all.
// toggle_split is the row that uses it.
constexpr DefaultKeys unbound{{}, 0};

using namespace UsKeyCode;

// How the command's main menu items look, where they differ from its title
// and carry a key.
struct MenuLook
{
    // Null stands for the row's own title, which buildInfos() puts in its place.
    const char* title = nullptr;
    // A fixed key, written here apart from the command's shortcuts: copy_to_clipboard has Ctrl+C
    // in its look and key(8, cmd) among its default keys.
    std::optional<QKeyCombination> key;
    // Set by withShortcut() alone, which leaves key empty. A look therefore names a fixed key or
    // asks for the command's shortcut, but not both.
    bool showsShortcut = false;
    // Used by go_back and go_forward: go_back shows Ctrl+[ and answers to Alt+Left as well.
    std::optional<QKeyCombination> extraKey;
};

// The source form of a command, made of plain constants so that the whole table can be constexpr
// and checked while compiling. Rows are filled by position, so a new field goes at the end with a
// default value; put anywhere else, it shifts the columns of the existing rows.
struct Row
{
    // Also the command's index in the list that buildInfos() makes, so the place of a row in the
    // table need not follow the order of the ids.
    CommandId id;
    // The name fromRaw() finds the command by. It has to be unique: two rows sharing a name would
    // still compile, and the index would then keep only one of them.
    const char* raw;
    // Decoded as UTF-8, because a title may hold characters such as the ellipsis in "Tags…". The
    // raw name, category, selector and key label are decoded as Latin-1 and have to stay within
    // it.
    const char* title;
    // Filled in on the bindable rows and empty on the others.
    const char* category;
    // Matched whole by fromMenuSelector(), including a trailing colon where there is one: "copy:"
    // finds copy_to_clipboard and "copy" finds nothing. An empty selector keeps the command out of
    // that index.
    const char* menuSelector;
    // A short label, set on ten rows and empty on the rest. make_directory, whose first key is F7,
    // has "Mkdir" here beside its longer title.
    const char* keyLabel;
    // Picks the rows of bindableCommands() and decides whether keyboardAction() gives an action,
    // and with it whether defaultShortcuts() can return anything.
    bool bindable;
    // The place in dispatchOrder(), lowest first; 0 keeps the command out of it. It does not
    // depend on bindable: compare_files is not bindable and still has rank 47. The ranks in use
    // run from 1 to 82 with no repeats, so a new command takes a free number or moves the others
    // along.
    int dispatchRank;
    // Leaving this out means the same as noKeys. A row with a menu look has to write it all the
    // same, since the look comes after it by position.
    DefaultKeys defaultKeys{};
    MenuLook menu{};
};

// Count stays at -1, so CommandInfo gets no list of default keys. Bindable rows use it too:
// go_back has a category and a rank, and only its built-in keys are left open here.
constexpr DefaultKeys noKeys{};

// Changes the item's title and may fix its keys. Without a key argument the look carries none, and
// showsShortcut stays false: titled("Home") alters only the text for go_home, although that row
// has two default keys.
constexpr MenuLook titled(const char* title, std::optional<QKeyCombination> key = std::nullopt,
                          std::optional<QKeyCombination> extraKey = std::nullopt)
{
    return {title, key, false, extraKey};
}

// Fixes the key and keeps the row's title, so undo's item is called "Undo" and carries Ctrl+Z.
constexpr MenuLook keyed(QKeyCombination key)
{
    return {nullptr, key, false, std::nullopt};
}

// The item shows the command's first shortcut.
constexpr MenuLook withShortcut(const char* title = nullptr)
{
    // A null title keeps the row's own, as for new_tab; make_directory passes "New Folder" and so
    // differs from its title "Make Directory".
    return {title, std::nullopt, true, std::nullopt};
}

// Command is Ctrl, Option is Alt and Control is Super on this desktop.
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
// Fixed menu keys use Qt's modifiers, while the default keys use ModifierFlags. A command with
// both states its chord twice, and the two must be changed together: redo has key(6, sft | cmd)
// and Ctrl+Shift+Z.
constexpr Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kCtrlAlt = Qt::ControlModifier | Qt::AltModifier;
// Serves the four view modes, Ctrl+Super+1 to Ctrl+Super+4. Their rows have no default keys, so
// these chords exist only in the menu looks.
constexpr Qt::KeyboardModifiers kCtrlSuper = Qt::ControlModifier | Qt::MetaModifier;

// Takes the modifiers as a flag set, so a row can pass none, one or several: compare_files
// combines Qt::NoModifier with F9, and calculate_folder_sizes combines Shift and Alt with Return.
constexpr QKeyCombination qtKey(Qt::KeyboardModifiers modifiers, Qt::Key key)
{
    return QKeyCombination(modifiers, key);
}

// Names for the two values of the row's bool column, which as a bare true or false among eight
// positional values would be hard to read.
constexpr bool bindable = true;
constexpr bool notBindable = false;
// Relies on runPluginMenuItem being the last id and on the ids counting up from 0 without gaps.
// When an id is added after it, this line must name the new one. Otherwise the extra row does not
// fit the array, and without a row the id lies past the end of all().
constexpr std::size_t kCommandCount = std::size_t(CommandId::runPluginMenuItem) + 1;

// One row per command. The bindable rows' order is the shortcut store's:
// the first of two commands sharing a chord is the one it names. The
// dispatch rank decides which command a shared chord runs in the main
// window: backtick toggles the terminal before it could go home.
// The default keys are the orthodox two-pane layout: F1 to F8, Vim letters,
// Ctrl chords and a few typed sequences, before the desktop's reserved
// chords are taken out (DefaultKeyboardShortcuts).
// A menu look names the menus' title where it differs from the row's, the
// key a menu item shows (fixed, or the first of the command's shortcuts) and
// a further key the item answers to without showing it.
constexpr std::array<Row, kCommandCount> kRows{{
    {CommandId::moveUp, "move_up", "Move Up", "Navigation", "", "", bindable, 2, keys(key(kUp), key(40))},
    {CommandId::moveDown, "move_down", "Move Down", "Navigation", "", "", bindable, 3,
     keys(key(kDown), key(38))},
    {CommandId::goParent, "go_parent", "Go to Parent", "Navigation", "goUp", "", bindable, 4,
     keys(key(kLeft), key(4), key(kBackspace)), titled("Enclosing Folder")},
    {CommandId::enterItem, "enter_item", "Enter/Open", "Navigation", "", "", bindable, 5,
     keys(key(kRight), key(37), key(kReturn))},
    {CommandId::pageUp, "page_up", "Page Up", "Navigation", "", "", bindable, 6,
     keys(key(kPageUp), key(32, ctl))},
    {CommandId::pageDown, "page_down", "Page Down", "Navigation", "", "", bindable, 7,
     keys(key(kPageDown), key(2, ctl))},
    {CommandId::jumpToTop, "jump_top", "Jump to Top", "Navigation", "", "", bindable, 8,
     keys(typed("gg"), key(kHome), key(5, opt))},
    {CommandId::jumpToBottom, "jump_bottom", "Jump to Bottom", "Navigation", "", "", bindable, 9,
     keys(key(kEnd), key(5, sft))},
    {CommandId::jumpToVisibleTop, "jump_visible_top", "Jump to Top of Screen", "Navigation", "", "", bindable,
     10, keys(key(4, sft))},
    {CommandId::jumpToVisibleMiddle, "jump_visible_middle", "Jump to Middle of Screen", "Navigation", "", "",
     bindable, 11, keys(key(46))},
    {CommandId::jumpToVisibleBottom, "jump_visible_bottom", "Jump to Bottom of Screen", "Navigation", "", "",
     bindable, 12, keys(key(37, sft))},
    {CommandId::goBack, "go_back", "Go Back", "Navigation", "goBack", "", bindable, 74, noKeys,
     titled("Back", qtKey(kCtrl, Qt::Key_BracketLeft), qtKey(Qt::AltModifier, Qt::Key_Left))},
    {CommandId::goForward, "go_forward", "Go Forward", "Navigation", "goForward", "", bindable, 75, noKeys,
     titled("Forward", qtKey(kCtrl, Qt::Key_BracketRight), qtKey(Qt::AltModifier, Qt::Key_Right))},
    {CommandId::nextFilterMatch, "next_filter_match", "Next Filter Match", "Navigation", "", "", bindable, 19,
     keys(key(45))},
    {CommandId::previousFilterMatch, "previous_filter_match", "Previous Filter Match", "Navigation", "", "",
     bindable, 18, keys(key(45, sft))},
    {CommandId::toggleSelect, "toggle_select", "Toggle Selection", "Selection", "", "", bindable, 20,
     keys(key(kSpace), key(kInsert))},
    {CommandId::selectAll, "select_all", "Select All", "Selection", "selectAll", "", bindable, 21,
     keys(key(0, cmd)), keyed(qtKey(kCtrl, Qt::Key_A))},
    {CommandId::deselectAll, "deselect_all", "Deselect All", "Selection", "deselectAll", "", bindable, 23,
     keys(key(0, ctl | cmd)), withShortcut()},
    {CommandId::invertSelection, "invert_selection", "Invert Selection", "Selection", "invertSelection", "",
     bindable, 22, keys(key(34, opt | cmd), key(kKeypadStar)), withShortcut()},
    {CommandId::selectByPattern, "select_by_pattern", "Select by Pattern", "Selection", "selectByPattern", "",
     bindable, 24, keys(key(1, cmd), key(kKeypadPlus)), withShortcut("Select by Pattern…")},
    {CommandId::deselectByPattern, "deselect_by_pattern", "Deselect by Pattern", "Selection",
     "deselectByPattern", "", bindable, 25, keys(key(1, sft | cmd), key(kKeypadMinus)),
     withShortcut("Deselect by Pattern…")},
    {CommandId::visualMode, "visual_mode", "Visual Selection Mode", "Selection", "", "", bindable, 1,
     keys(key(9, sft))},
    {CommandId::switchPane, "switch_pane", "Switch Pane", "Panes", "", "", bindable, 27, keys(key(kTab))},
    {CommandId::syncPanes, "sync_panes", "Sync Panes", "Panes", "", "", bindable, 50, keys(key(24))},
    {CommandId::swapPanes, "swap_panes", "Swap Panes", "Panes", "", "", bindable, 51, keys(key(32, cmd))},
    {CommandId::newTab, "new_tab", "New Tab", "Tabs", "newTab", "", bindable, 28, keys(key(17, cmd)),
     withShortcut()},
    {CommandId::closeTab, "close_tab", "Close Tab", "Tabs", "closeTab", "", bindable, 29, keys(key(13, cmd)),
     withShortcut()},
    {CommandId::nextTab, "next_tab", "Next Tab", "Tabs", "", "", bindable, 30, keys(key(30, sft | cmd))},
    {CommandId::previousTab, "previous_tab", "Previous Tab", "Tabs", "", "", bindable, 31,
     keys(key(33, sft | cmd))},
    {CommandId::copyToPane, "copy_to_pane", "Copy to Other Pane", "File Operations", "copyToOtherPane",
     "Copy", bindable, 32, keys(key(kF5), key(8, sft | cmd)), withShortcut()},
    {CommandId::moveToPane, "move_to_pane", "Move to Other Pane", "File Operations", "moveToOtherPane",
     "Move", bindable, 36, keys(key(kF6), key(46, sft | cmd)), withShortcut()},
    {CommandId::deleteFiles, "delete_files", "Delete", "File Operations", "deleteSelected", "Delete",
     bindable, 38, keys(key(kF8), key(kBackspace, cmd)), withShortcut()},
    {CommandId::deleteImmediately, "delete_immediately", "Delete Immediately", "File Operations",
     "deleteImmediately", "", bindable, 37,
     keys(key(kBackspace, opt | cmd), key(kF8, sft), key(kForwardDelete, sft)),
     withShortcut("Delete Immediately…")},
    {CommandId::makeDirectory, "make_directory", "Make Directory", "File Operations", "makeDirectory",
     "Mkdir", bindable, 39, keys(key(kF7), key(45, sft | cmd)), withShortcut("New Folder")},
    {CommandId::rename, "rename", "Rename", "File Operations", "renameFile", "Rename", bindable, 40,
     keys(key(kF2)), withShortcut()},
    {CommandId::batchRename, "batch_rename", "Batch Rename", "File Operations", "", "", bindable, 69,
     keys(key(15, sft | cmd))},
    {CommandId::refresh, "refresh", "Refresh", "View", "refresh", "", bindable, 41, keys(key(15, cmd)),
     withShortcut()},
    {CommandId::copyToClipboard, "copy_to_clipboard", "Copy to Clipboard", "File Operations", "copy:", "",
     bindable, 33, keys(key(8, cmd)), titled("Copy", qtKey(kCtrl, Qt::Key_C))},
    {CommandId::cutToClipboard, "cut_to_clipboard", "Cut to Clipboard", "File Operations", "cut:", "",
     bindable, 35, keys(key(7, cmd)), titled("Cut", qtKey(kCtrl, Qt::Key_X))},
    {CommandId::pasteFromClipboard, "paste_from_clipboard", "Paste from Clipboard", "File Operations",
     "paste:", "", bindable, 34, keys(key(9, cmd)), titled("Paste", qtKey(kCtrl, Qt::Key_V))},
    {CommandId::setPermissions, "set_permissions", "Set Permissions", "File Operations", "", "", bindable, 68,
     keys(key(35, opt | cmd))},
    {CommandId::duplicate, "duplicate", "Duplicate", "File Operations", "duplicateSelected", "", bindable, 42,
     keys(key(2, sft | cmd)), withShortcut()},
    {CommandId::newFolderWithSelection, "new_folder_with_selection", "New Folder with Selection",
     "File Operations", "newFolderWithSelection", "", bindable, 43, keys(key(45, ctl | cmd)),
     withShortcut("New Folder with Selection…")},
    {CommandId::copyToPaneAs, "copy_to_pane_as", "Copy to Other Pane As", "File Operations",
     "copyToOtherPaneAs", "", bindable, 44, noKeys, withShortcut("Copy to Other Pane As…")},
    {CommandId::viewFile, "view_file", "View File", "View", "viewFile", "View", bindable, 45, keys(key(kF3)),
     withShortcut("View")},
    {CommandId::editFile, "edit_file", "Edit File", "View", "editFile", "Edit", bindable, 46, keys(key(kF4)),
     withShortcut("Edit")},
    {CommandId::quickLook, "quick_look", "Quick Look", "View", "", "", bindable, 66, keys(key(16, cmd))},
    {CommandId::fileInfo, "file_info", "File Info", "View", "showFileInfo", "", bindable, 67,
     keys(key(34, cmd)), withShortcut("Get Info")},
    {CommandId::scrollCursorToCenter, "scroll_cursor_center", "Scroll Cursor to Center", "View", "", "",
     bindable, 13, keys(typed("zz"))},
    {CommandId::scrollCursorToTop, "scroll_cursor_top", "Scroll Cursor to Top", "View", "", "", bindable, 14,
     keys(typed("zt"))},
    {CommandId::scrollCursorToBottom, "scroll_cursor_bottom", "Scroll Cursor to Bottom", "View", "", "",
     bindable, 15, keys(typed("zb"))},
    {CommandId::scrollLineDown, "scroll_line_down", "Scroll Down", "View", "", "", bindable, 16,
     keys(key(14, ctl))},
    {CommandId::scrollLineUp, "scroll_line_up", "Scroll Up", "View", "", "", bindable, 17,
     keys(key(16, ctl))},
    {CommandId::cycleTheme, "cycle_theme", "Next Theme", "View", "cycleTheme", "", bindable, 55,
     keys(key(17, opt | cmd)), withShortcut()},
    {CommandId::createArchive, "create_archive", "Create Archive", "Archives", "createArchive", "", bindable,
     70, keys(key(0, sft | cmd)), withShortcut("Create Archive…")},
    {CommandId::extractArchive, "extract_archive", "Extract Archive", "Archives", "", "", bindable, 71,
     keys(key(14, sft | cmd))},
    {CommandId::quickFilter, "quick_filter", "Quick Filter", "Search", "", "", bindable, 60, keys(key(44))},
    {CommandId::quickSearch, "quick_search", "Find in Directory", "Search", "", "", bindable, 59,
     keys(key(3, cmd))},
    {CommandId::fullSearch, "full_search", "Full Search", "Search", "", "", bindable, 58,
     keys(key(3, sft | cmd))},
    {CommandId::clearFilter, "clear_filter", "Clear Filter", "Search", "", "", bindable, 26,
     keys(key(kEscape))},
    {CommandId::goHome, "go_home", "Go to Home", "Navigation", "goHome", "", bindable, 56,
     keys(key(4, sft | cmd), key(kBacktick)), titled("Home")},
    {CommandId::goRoot, "go_root", "Go to Root", "Navigation", "goRoot", "", bindable, 57, keys(key(44, cmd)),
     titled("Root (/)")},
    {CommandId::goTo, "go_to", "Go to Path", "Navigation", "goToPath", "", bindable, 65, keys(key(5, cmd)),
     withShortcut("Go to Path...")},
    {CommandId::toggleTerminal, "toggle_terminal", "Toggle Terminal", "Terminal", "toggleTerminal", "",
     bindable, 52, keys(key(kBacktick), key(kBacktick, cmd)), withShortcut()},
    {CommandId::focusTerminal, "focus_terminal", "Focus Terminal", "Terminal", "focusTerminal", "", bindable,
     53, keys(key(kBacktick, ctl)), withShortcut()},
    {CommandId::increaseTerminalFont, "increase_terminal_font", "Increase Terminal Font", "Terminal",
     "increaseTerminalFont", "", bindable, 76, keys(key(24, opt | cmd)),
     keyed(qtKey(kCtrlAlt, Qt::Key_Plus))},
    {CommandId::decreaseTerminalFont, "decrease_terminal_font", "Decrease Terminal Font", "Terminal",
     "decreaseTerminalFont", "", bindable, 77, keys(key(27, opt | cmd)),
     keyed(qtKey(kCtrlAlt, Qt::Key_Minus))},
    {CommandId::increaseListText, "increase_list_text", "Increase List Text Size", "View", "increaseListText",
     "", bindable, 78, keys(key(24, cmd)), withShortcut()},
    {CommandId::decreaseListText, "decrease_list_text", "Decrease List Text Size", "View", "decreaseListText",
     "", bindable, 79, keys(key(27, cmd)), withShortcut()},
    {CommandId::resetListText, "reset_list_text", "Reset List Text Size", "View", "resetListText", "",
     bindable, 80, keys(key(29, ctl | cmd)), withShortcut()},
    {CommandId::gitPanel, "git_panel", "Git Panel", "Git", "", "", bindable, 72, keys(key(5, sft | cmd))},
    {CommandId::sftpConnect, "sftp_connect", "Connect to SFTP", "Connections", "connectSFTP", "", bindable,
     81, keys(key(40, cmd)), withShortcut("Connect to SFTP Server...")},
    {CommandId::quickOpen, "quick_open", "Quick Open", "Search", "showQuickOpen", "", bindable, 82,
     keys(key(35, cmd)), withShortcut("Quick Open...")},
    {CommandId::toggleHidden, "toggle_hidden", "Toggle Hidden Files", "Other", "toggleHiddenFiles", "",
     bindable, 48, keys(key(47, cmd)), withShortcut()},
    {CommandId::toggleSplit, "toggle_split", "Toggle Split Orientation", "Other", "toggleSplitOrientation",
     "", bindable, 49, unbound},
    {CommandId::undo, "undo", "Undo", "File Operations", "undo:", "", bindable, 61, keys(key(6, cmd)),
     keyed(qtKey(kCtrl, Qt::Key_Z))},
    {CommandId::redo, "redo", "Redo", "File Operations", "redo:", "", bindable, 62, keys(key(6, sft | cmd)),
     keyed(qtKey(kCtrlShift, Qt::Key_Z))},
    {CommandId::bookmarks, "bookmarks", "Show Bookmarks", "Other", "", "", bindable, 63, keys(key(11, cmd))},
    {CommandId::addBookmark, "add_bookmark", "Add Bookmark", "Other", "addBookmark", "", bindable, 64,
     keys(key(2, cmd)), withShortcut()},
    {CommandId::focusSidebar, "focus_sidebar", "Focus Sidebar", "Other", "focusSidebar", "", bindable, 54,
     keys(key(29, cmd)), withShortcut()},
    {CommandId::help, "help", "Keyboard Shortcuts Help", "Other", "showKeyboardShortcuts", "Help", bindable,
     73, keys(key(kF1)), withShortcut("Keyboard Shortcuts")},
    {CommandId::compareFiles, "compare_files", "Compare Files", "", "compareFiles", "Diff", notBindable, 47,
     noKeys, titled("Compare Files...", qtKey(Qt::NoModifier, Qt::Key_F9))},
    {CommandId::quit, "quit", "Quit Window", "", "", "Quit", notBindable, 0},
    {CommandId::about, "about", "About Quillmast", "", "orderFrontStandardAboutPanel:", "", notBindable, 0},
    {CommandId::showPreferences, "show_preferences", "Preferences", "", "showPreferences", "", notBindable, 0,
     noKeys, titled("Preferences...", qtKey(kCtrl, Qt::Key_Comma))},
    {CommandId::checkForUpdates, "check_for_updates", "Check for Updates", "", "checkForUpdates", "",
     notBindable, 0, noKeys, titled("Check for Updates...")},
    {CommandId::terminate, "terminate", "Quit Quillmast", "", "terminate:", "", notBindable, 0, noKeys,
     keyed(qtKey(kCtrl, Qt::Key_Q))},
    {CommandId::newWindow, "new_window", "New Window", "", "newWindow", "", notBindable, 0, noKeys,
     keyed(qtKey(kCtrl, Qt::Key_N))},
    {CommandId::openFolder, "open_folder", "Open Folder", "", "openFolder", "", notBindable, 0, noKeys,
     titled("Open Folder...", qtKey(kCtrl, Qt::Key_O))},
    {CommandId::emptyTrash, "empty_trash", "Empty Trash", "", "emptyTrash:", "", notBindable, 0, noKeys,
     titled("Empty Trash…", qtKey(kCtrlShift, Qt::Key_Backspace))},
    {CommandId::moveToPaneAs, "move_to_pane_as", "Move to Other Pane As", "", "moveToOtherPaneAs", "",
     notBindable, 0, noKeys, titled("Move to Other Pane As…")},
    {CommandId::makeAlias, "make_alias", "Make Link", "", "makeAlias", "", notBindable, 0},
    {CommandId::makeSymlink, "make_symlink", "Make Symlink", "", "makeSymlink", "", notBindable, 0},
    {CommandId::makeSymlinkInOtherPane, "make_symlink_in_other_pane", "Make Symlink in Other Pane", "",
     "makeSymlinkInOtherPane", "", notBindable, 0},
    {CommandId::copyPathToClipboard, "copy_path", "Copy Path", "", "copyPathToClipboard", "", notBindable, 0},
    {CommandId::toggleSizeBars, "toggle_size_bars", "Show Size Bars", "", "toggleSizeBars", "", notBindable,
     0},
    {CommandId::calculateFolderSizes, "calculate_folder_sizes", "Calculate Folder Sizes", "",
     "calculateFolderSizes", "", notBindable, 0, noKeys,
     keyed(qtKey(Qt::ShiftModifier | Qt::AltModifier, Qt::Key_Return))},
    {CommandId::setViewModeList, "set_view_mode_list", "List View", "", "setViewModeList", "", notBindable, 0,
     noKeys, titled("List", qtKey(kCtrlSuper, Qt::Key_1))},
    {CommandId::setViewModeIcon, "set_view_mode_icon", "Icon View", "", "setViewModeIcon", "", notBindable, 0,
     noKeys, titled("Icon", qtKey(kCtrlSuper, Qt::Key_2))},
    {CommandId::setViewModeColumn, "set_view_mode_column", "Column View", "", "setViewModeColumn", "",
     notBindable, 0, noKeys, titled("Column", qtKey(kCtrlSuper, Qt::Key_3))},
    {CommandId::setViewModeColumnBrowser, "set_view_mode_column_browser", "Column Browser View", "",
     "setViewModeColumnBrowser", "", notBindable, 0, noKeys,
     titled("Column Browser", qtKey(kCtrlSuper, Qt::Key_4))},
    {CommandId::setSortKey, "set_sort_key", "Sort By", "", "setSortKey:", "", notBindable, 0},
    {CommandId::setSortAscending, "set_sort_ascending", "Sort Ascending", "", "setSortAscending", "",
     notBindable, 0, noKeys, titled("Ascending")},
    {CommandId::setSortDescending, "set_sort_descending", "Sort Descending", "", "setSortDescending", "",
     notBindable, 0, noKeys, titled("Descending")},
    {CommandId::setGroupBy, "set_group_by", "Group By", "", "setGroupBy:", "", notBindable, 0},
    {CommandId::useViewSettingsAsDefaults, "use_view_settings_as_defaults", "Use as Defaults", "",
     "useViewSettingsAsDefaults", "", notBindable, 0},
    {CommandId::restoreDefaultViewSettings, "restore_default_view_settings", "Restore Default View Settings",
     "", "restoreDefaultViewSettings", "", notBindable, 0},
    {CommandId::setFlatViewOff, "set_flat_view_off", "Flat View Off", "", "setFlatViewOff", "", notBindable,
     0, noKeys, titled("Off")},
    {CommandId::setFlatViewMixedNoFolders, "set_flat_view_mixed_no_folders", "Flat View Mixed (No Folders)",
     "", "setFlatViewMixedNoFolders", "", notBindable, 0, noKeys, titled("Mixed (No Folders)")},
    {CommandId::setFlatViewMixed, "set_flat_view_mixed", "Flat View Mixed", "", "setFlatViewMixed", "",
     notBindable, 0, noKeys, titled("Mixed")},
    {CommandId::selectTheme, "select_theme", "Select Theme", "", "selectTheme:", "", notBindable, 0},
    {CommandId::toggleSidebar, "toggle_sidebar", "Toggle Sidebar", "", "toggleSidebar", "", notBindable, 0,
     noKeys, keyed(qtKey(kCtrlAlt, Qt::Key_S))},
    {CommandId::togglePreview, "toggle_preview", "Toggle Preview", "", "togglePreview", "", notBindable, 0,
     noKeys, keyed(qtKey(kCtrlAlt, Qt::Key_E))},
    {CommandId::toggleSyncBrowsing, "toggle_sync_browsing", "Sync Browsing", "", "toggleSyncBrowsing", "",
     notBindable, 0, noKeys, keyed(qtKey(kCtrlAlt, Qt::Key_Y))},
    {CommandId::toggleDropstack, "toggle_dropstack", "Toggle Dropstack", "", "toggleDropstack", "",
     notBindable, 0, noKeys, keyed(qtKey(kCtrlAlt, Qt::Key_K))},
    {CommandId::addToDropstack, "add_to_dropstack", "Add to Dropstack", "", "addToDropstack", "", notBindable,
     0, noKeys, keyed(qtKey(kCtrlShift, Qt::Key_K))},
    {CommandId::clearDropstack, "clear_dropstack", "Clear Dropstack", "", "clearDropstack", "", notBindable,
     0},
    {CommandId::toggleActivity, "toggle_activity", "Toggle Activity", "", "toggleActivity", "", notBindable,
     0, noKeys, keyed(qtKey(kCtrlAlt, Qt::Key_A))},
    {CommandId::toggleLog, "toggle_log", "Operation Log", "", "toggleLog", "", notBindable, 0, noKeys,
     keyed(qtKey(kCtrlAlt, Qt::Key_O))},
    {CommandId::goVolumes, "go_volumes", "Volumes (External Drives)", "", "goVolumes", "", notBindable, 0},
    {CommandId::goiCloudDrive, "go_icloud_drive", "iCloud Drive", "", "goiCloudDrive", "", notBindable, 0},
    {CommandId::goGoogleDrive, "go_google_drive", "Google Drive", "", "goGoogleDrive", "", notBindable, 0},
    {CommandId::goDropbox, "go_dropbox", "Dropbox", "", "goDropbox", "", notBindable, 0},
    {CommandId::goOneDrive, "go_one_drive", "OneDrive", "", "goOneDrive", "", notBindable, 0},
    {CommandId::connectFTP, "connect_ftp", "Connect to FTP Server", "", "connectFTP", "", notBindable, 0,
     noKeys, titled("Connect to FTP Server...")},
    {CommandId::connectS3, "connect_s3", "Connect to S3 Storage", "", "connectS3", "", notBindable, 0, noKeys,
     titled("Connect to S3 Storage...")},
    {CommandId::connectWebDAV, "connect_webdav", "Connect to WebDAV", "", "connectWebDAV", "", notBindable, 0,
     noKeys, titled("Connect to WebDAV...")},
    {CommandId::connectSMB, "connect_smb", "Connect to SMB Share", "", "connectSMB", "", notBindable, 0,
     noKeys, titled("Connect to SMB Share...")},
    {CommandId::connectAFP, "connect_afp", "Connect to AFP Share", "", "connectAFP", "", notBindable, 0,
     noKeys, titled("Connect to AFP Share...")},
    {CommandId::connectNFS, "connect_nfs", "Connect to NFS Export", "", "connectNFS", "", notBindable, 0,
     noKeys, titled("Connect to NFS Export...")},
    {CommandId::connectGoogleDrive, "connect_google_drive", "Connect to Google Drive", "",
     "connectGoogleDrive", "", notBindable, 0, noKeys, titled("Connect to Google Drive...")},
    {CommandId::connectOneDrive, "connect_one_drive", "Connect to OneDrive", "", "connectOneDrive", "",
     notBindable, 0, noKeys, titled("Connect to OneDrive...")},
    {CommandId::connectDropbox, "connect_dropbox", "Connect to Dropbox", "", "connectDropbox", "",
     notBindable, 0, noKeys, titled("Connect to Dropbox...")},
    {CommandId::connectRackspace, "connect_rackspace", "Connect to Rackspace", "", "connectRackspace", "",
     notBindable, 0, noKeys, titled("Connect to Rackspace...")},
    {CommandId::showFolderSync, "show_folder_sync", "Folder Sync", "", "showFolderSync", "", notBindable, 0,
     noKeys, titled("Folder Sync...")},
    {CommandId::showDiskUsageAnalyzer, "show_disk_usage_analyzer", "Disk Usage Analyzer", "",
     "showDiskUsageAnalyzer", "", notBindable, 0, noKeys, titled("Disk Usage Analyzer...")},
    {CommandId::openInExternalTerminal, "open_in_external_terminal", "Open in External Terminal", "",
     "openInExternalTerminal", "", notBindable, 0},
    {CommandId::showSplitFile, "show_split_file", "Split File", "", "showSplitFile", "", notBindable, 0,
     noKeys, titled("Split File...")},
    {CommandId::showCombineFiles, "show_combine_files", "Combine Files", "", "showCombineFiles", "",
     notBindable, 0, noKeys, titled("Combine Files...")},
    {CommandId::showProcessViewer, "show_process_viewer", "Process Viewer", "", "showProcessViewer", "",
     notBindable, 0},
    {CommandId::deleteSelectedApp, "delete_selected_app", "Delete Application", "", "deleteSelectedApp", "",
     notBindable, 0, noKeys, titled("Delete Application...")},
    {CommandId::miniaturize, "miniaturize", "Minimize", "", "miniaturize:", "", notBindable, 0, noKeys,
     keyed(qtKey(kCtrl, Qt::Key_M))},
    {CommandId::zoom, "zoom", "Maximize", "", "zoom:", "", notBindable, 0},
    {CommandId::showWorkspaces, "show_workspaces", "Workspaces", "", "showWorkspaces", "", notBindable, 0,
     noKeys, titled("Workspaces...")},
    {CommandId::arrangeInFront, "arrange_in_front", "Bring All to Front", "", "arrangeInFront:", "",
     notBindable, 0},
    {CommandId::showTips, "show_tips", "Tip of the Day", "", "showTips", "", notBindable, 0},
    {CommandId::takeTour, "take_tour", "Take a Tour", "", "takeTour", "", notBindable, 0},
    {CommandId::showHelp, "show_help", "Quillmast Help", "", "showHelp", "", notBindable, 0, noKeys,
     keyed(qtKey(kCtrl, Qt::Key_Question))},
    {CommandId::showTerminalFollowSetup, "show_terminal_follow_setup", "Follow Terminal Directory", "",
     "showTerminalFollowSetup", "", notBindable, 0, noKeys, titled("Follow Terminal Directory…")},
    {CommandId::submitBug, "submit_bug", "Submit a Bug", "", "submitBug", "", notBindable, 0, noKeys,
     titled("Submit a Bug...")},
    {CommandId::requestFeature, "request_feature", "Request a Feature", "", "requestFeature", "", notBindable,
     0, noKeys, titled("Request a Feature...")},
    {CommandId::sendDiagnosticLog, "send_diagnostic_log", "Send Diagnostic Log to Developer", "",
     "sendDiagnosticLog", "", notBindable, 0, noKeys, titled("Send Diagnostic Log to Developer...")},
    {CommandId::gitStage, "git_stage", "Git Stage", "", "", "", notBindable, 0},
    {CommandId::gitUnstage, "git_unstage", "Git Unstage", "", "", "", notBindable, 0},
    {CommandId::gitShowDiff, "git_show_diff", "Git Show Diff", "", "", "", notBindable, 0},
    {CommandId::gitCommit, "git_commit", "Git Commit", "", "", "", notBindable, 0},
    {CommandId::toggleDebugOverlay, "toggle_debug_overlay", "Debug Overlay", "", "toggleDebugOverlay", "",
     notBindable, 0},
    {CommandId::newFile, "new_file", "New File", "", "createFile", "", notBindable, 0, noKeys,
     titled("New File…")},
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

// Counts the rows of each id while compiling. If a row is missing, the array's last element is
// value-initialised and gets id 0, so id 0 is counted twice and the missing id not at all; either
// count fails the check. A row entered twice fails in the same way.
constexpr bool namesEveryCommandOnce()
{
    // The braces set the counters to zero, which the counting below starts from.
    std::array<int, kCommandCount> rowsOf{};
    // An id beyond kCommandCount would index outside the counters. That is not allowed in a
    // constant expression, so it too stops the build.
    for (const Row& row : kRows)
        ++rowsOf[std::size_t(row.id)];
    // Exactly one is required: 0 means an id without a row and 2 or more means a repeated id.
    return std::all_of(rowsOf.begin(), rowsOf.end(), [](int count) { return count == 1; });
}
// buildInfos() depends on this. With one row per id every slot of its list gets filled and no row
// overwrites another.
static_assert(namesEveryCommandOnce());

// Turns a row's keys into the shortcut type used elsewhere and keeps the three cases apart.
// compare_files with noKeys gives nullopt, toggle_split with unbound gives an empty list, and
// delete_immediately gives three shortcuts in the order of its row.
std::optional<QList<CustomKeyboardShortcut>> shortcutsOf(const DefaultKeys& keys)
{
    // Has to come before the loop: with a count of -1 the loop would run zero times and return an
    // empty list, which means unbound.
    if (keys.count < 0)
        return std::nullopt;
    QList<CustomKeyboardShortcut> shortcuts;
    // Runs to count and not to the size of the array, which has three slots for every command and
    // would add the unused ones as shortcuts.
    for (int i = 0; i < keys.count; ++i) {
        const DefaultKey& key = keys.keys.at(std::size_t(i));
        // The sequence decides which kind of shortcut is made. For jump_top the first entry
        // becomes the typed "gg", and the two after it become chords with their code and
        // modifiers.
        shortcuts.append(key.sequence ? CustomKeyboardShortcut::typed(QString::fromLatin1(key.sequence))
                                      : CustomKeyboardShortcut(key.keyCode, key.modifiers));
    }
    return shortcuts;
}

// Builds the list behind all(), with each command at the index of its id. It reads kRows and must
// not call all() or info(): all() is still initialising its static from this result, and entering
// it again during that time is undefined behaviour.
QList<CommandInfo> buildInfos()
{
    QList<CommandInfo> infos;
    // Creates the slots up front, because the rows arrive in table order and are written by id,
    // not appended.
    infos.resize(qsizetype(kCommandCount));
    for (const Row& row : kRows) {
        // The values are given by position and have to follow the order CommandInfo expects. For
        // go_parent the title is "Go to Parent" and the menu title "Enclosing Folder".
        // deselect_all sets no menu title, so "Deselect All" serves as both. The optional extra
        // key becomes a list of one entry or none.
        infos[int(row.id)] = {row.id,
                              QString::fromLatin1(row.raw),
                              QString::fromUtf8(row.title),
                              QString::fromLatin1(row.category),
                              QString::fromLatin1(row.menuSelector),
                              QString::fromLatin1(row.keyLabel),
                              row.bindable,
                              row.dispatchRank,
                              QString::fromUtf8(row.menu.title ? row.menu.title : row.title),
                              row.menu.key,
                              row.menu.showsShortcut,
                              row.menu.extraKey ? QList{*row.menu.extraKey} : QList<QKeyCombination>(),
                              shortcutsOf(row.defaultKeys)};
    }
    return infos;
}

// The ids of the rows that pass, in the table's order.
QList<CommandId> idsWhere(bool (*passes)(const Row&))
{
    // Takes a plain function pointer, so the tests passed in must be lambdas without captures.
    QList<CommandId> ids;
    // Walks kRows and not all(), which is ordered by id; the table's order is the one callers of
    // bindableCommands() rely on.
    for (const Row& row : kRows) {
        if (passes(row))
            ids.append(row.id);
    }
    return ids;
}

// Maps one text field of CommandInfo, chosen by a pointer to member, to the command's id. One
// function thus builds both the raw name index and the menu selector index.
template <typename Key> QHash<QString, CommandId> indexBy(Key key)
{
    QHash<QString, CommandId> index;
    for (const CommandInfo& info : CommandTable::all()) {
        // Many commands have no menu selector. Without this test they would all share the empty
        // string as a key, and looking up empty text would return one of them instead of nothing.
        if (!(info.*key).isEmpty())
            index.insert(info.*key, info.id);
    }
    // Inserting a text that is already present replaces its id, so of two commands with equal text
    // the one with the higher id would remain.
    return index;
}

// Gives nullopt for text that is not in the index. The comparison is exact, including case and any
// trailing colon.
std::optional<CommandId> lookUp(const QHash<QString, CommandId>& index, const QString& text)
{
    const auto found = index.constFind(text);
    // Both branches need a common type, and nullopt with a bare CommandId has none, hence the
    // explicit optional.
    return found == index.cend() ? std::nullopt : std::optional<CommandId>(*found);
}

}  // namespace

const QList<CommandInfo>& CommandTable::all()
{
    // Built on the first call and kept until exit, so references into the list stay valid. The
    // language runs the initialisation once even when several threads arrive together.
    static const QList<CommandInfo> infos = buildInfos();
    return infos;
}

const CommandInfo& CommandTable::info(CommandId command)
{
    // The id is the index, so this is a direct access without a search. The command must be one of
    // the table's ids; a value cast from an unchecked number could lie outside the list.
    return all().at(int(command));
}

std::optional<CommandId> CommandTable::fromRaw(const QString& raw)
{
    // Built from all() on first use, so later calls cost one hash lookup. "go_parent" gives
    // goParent, and an unknown name gives nullopt, which callers have to handle.
    static const QHash<QString, CommandId> byRaw = indexBy(&CommandInfo::raw);
    return lookUp(byRaw, raw);
}

std::optional<CommandId> CommandTable::fromMenuSelector(const QString& selector)
{
    // Selectors differ from raw names: "goUp" leads to goParent here, while fromRaw() knows the
    // same command as "go_parent".
    static const QHash<QString, CommandId> bySelector = indexBy(&CommandInfo::menuSelector);
    return lookUp(bySelector, selector);
}

const QList<CommandId>& CommandTable::bindableCommands()
{
    // Keeps the order of the rows in kRows, so moving a bindable row changes this list.
    // compare_files is left out, although it takes part in dispatchOrder().
    static const QList<CommandId> commands = idsWhere([](const Row& row) { return row.bindable; });
    return commands;
}

// Lists the commands by rank and not by row. visual_mode with rank 1 comes first, ahead of
// move_up, which opens the table. toggle_terminal with rank 52 comes before go_home with 56,
// although go_home's row stands earlier.
const QList<CommandId>& CommandTable::dispatchOrder()
{
    static const QList<CommandId> commands = [] {
        // Tests the rank and not bindable, which is how compare_files gets in. The rows with rank
        // 0, such as quit and about, drop out here.
        QList<CommandId> ranked = idsWhere([](const Row& row) { return row.dispatchRank > 0; });
        // std::sort does not keep equal elements in their former order, so two commands with the
        // same rank would have no defined order between them. Distinct ranks are what make the
        // result definite.
        std::sort(ranked.begin(), ranked.end(),
                  [](CommandId a, CommandId b) { return info(a).dispatchRank < info(b).dispatchRank; });
        return ranked;
    }();
    return commands;
}

// Gives the command as an action the user can bind, or nullopt when its row is marked notBindable.
// A dispatch rank alone is not enough: compare_files has one and gets no action.
std::optional<KeyboardAction> CommandTable::keyboardAction(CommandId command)
{
    if (!info(command).bindable)
        return std::nullopt;
    return command;
}

// Works out the keys a command has under a preset before any change by the user. It starts from
// the built-in table, and an override for the action then takes the place of that list.
QList<CustomKeyboardShortcut> CommandTable::defaultShortcuts(CommandId command, KeyboardPreset preset)
{
    const std::optional<KeyboardAction> action = keyboardAction(command);
    // A command that cannot be bound has an empty list even when its menu item carries a fixed
    // key: compare_files returns nothing here, although its menu look names F9.
    if (!action)
        return {};
    // Read from DefaultKeyboardShortcuts and not from the row, because the desktop's reserved
    // chords are taken out there. A key in kRows is therefore not certain to appear in the result.
    QList<CustomKeyboardShortcut> shortcuts = DefaultKeyboardShortcuts::table().value(*action);
    // A preset writes its overrides in order; a later one for the same action replaces the earlier.
    for (const auto& [overridden, presetShortcuts] : DefaultKeyboardShortcuts::presetOverrides(preset)) {
        // The override replaces the whole list and is not merged with it. If a command has two
        // built-in keys and the preset names one, one is left; an empty override leaves none. The
        // loop goes on after a match so that a later entry can still win.
        if (overridden == *action)
            shortcuts = presetShortcuts;
    }
    return shortcuts;
}
