/*
 * Pins down the texts, order and built-in shortcuts of every keyboard action with one table,
 * kActions. Each row feeds a parameterised test that checks the raw id in both directions, the
 * display name, the category and the displayed default shortcuts. A second test compares the table
 * with allKeyboardActions() position by position, so an action added, dropped or moved without its
 * row changing in step fails there. What the texts cannot show, the numeric key codes and the
 * stored form of sequences, is checked in the last test.
 */
#include "Quillmast/model/keyboard/KeyboardAction.h"

#include "tests/support/QtPrinters.h"

#include "Quillmast/model/keyboard/DefaultKeyboardShortcuts.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

using A = KeyboardAction;

// One row per action, in declaration order. The raw id is what saved shortcut files name the
// action by, so a new spelling would break old files: one unknown id is enough to reject the whole
// saved value.
struct ActionCase
{
    KeyboardAction action;
    const char* raw;
    const char* displayName;
    const char* category;
    // The built-in shortcuts as the user reads them, joined with ", ";
    // nullptr where the action has no entry at all.
    const char16_t* defaults;
};

// Lets a failure name the row by its id, for instance move_up, where GoogleTest would otherwise
// print the struct's raw bytes.
void PrintTo(const ActionCase& c, std::ostream* os)
{
    *os << c.raw;
}

// Ctrl is the command modifier, Super the control modifier.
const ActionCase kActions[] = {
    {A::moveUp, "move_up", "Move Up", "Navigation", u"Up, K"},
    {A::moveDown, "move_down", "Move Down", "Navigation", u"Down, J"},
    {A::goParent, "go_parent", "Go to Parent", "Navigation", u"Left, H, Backspace"},
    {A::enterItem, "enter_item", "Enter/Open", "Navigation", u"Right, L, Return"},
    {A::pageUp, "page_up", "Page Up", "Navigation", u"PgUp, Super+U"},
    {A::pageDown, "page_down", "Page Down", "Navigation", u"PgDown"},
    {A::jumpToTop, "jump_top", "Jump to Top", "Navigation", u"gg, Home, Alt+G"},
    {A::jumpToBottom, "jump_bottom", "Jump to Bottom", "Navigation", u"End, Shift+G"},
    {A::jumpToVisibleTop, "jump_visible_top", "Jump to Top of Screen", "Navigation", u"Shift+H"},
    {A::jumpToVisibleMiddle, "jump_visible_middle", "Jump to Middle of Screen", "Navigation", u"M"},
    {A::jumpToVisibleBottom, "jump_visible_bottom", "Jump to Bottom of Screen", "Navigation", u"Shift+L"},
    {A::goBack, "go_back", "Go Back", "Navigation", nullptr},
    {A::goForward, "go_forward", "Go Forward", "Navigation", nullptr},
    {A::nextFilterMatch, "next_filter_match", "Next Filter Match", "Navigation", u"N"},
    {A::previousFilterMatch, "previous_filter_match", "Previous Filter Match", "Navigation", u"Shift+N"},
    {A::toggleSelect, "toggle_select", "Toggle Selection", "Selection", u"Space, Ins"},
    {A::selectAll, "select_all", "Select All", "Selection", u"Ctrl+A"},
    {A::deselectAll, "deselect_all", "Deselect All", "Selection", u"Ctrl+Super+A"},
    {A::invertSelection, "invert_selection", "Invert Selection", "Selection", u"Ctrl+Alt+I, Num*"},
    {A::selectByPattern, "select_by_pattern", "Select by Pattern", "Selection", u"Ctrl+S, Num+"},
    {A::deselectByPattern, "deselect_by_pattern", "Deselect by Pattern", "Selection",
     u"Ctrl+Shift+S, Num\u2212"},
    {A::visualMode, "visual_mode", "Visual Selection Mode", "Selection", u"Shift+V"},
    {A::switchPane, "switch_pane", "Switch Pane", "Panes", u"Tab"},
    {A::syncPanes, "sync_panes", "Sync Panes", "Panes", u"="},
    {A::swapPanes, "swap_panes", "Swap Panes", "Panes", u"Ctrl+U"},
    {A::newTab, "new_tab", "New Tab", "Tabs", u"Ctrl+T"},
    {A::closeTab, "close_tab", "Close Tab", "Tabs", u"Ctrl+W"},
    {A::nextTab, "next_tab", "Next Tab", "Tabs", u"Ctrl+Shift+]"},
    {A::previousTab, "previous_tab", "Previous Tab", "Tabs", u"Ctrl+Shift+["},
    {A::copyToPane, "copy_to_pane", "Copy to Other Pane", "File Operations", u"F5, Ctrl+Shift+C"},
    {A::moveToPane, "move_to_pane", "Move to Other Pane", "File Operations", u"F6, Ctrl+Shift+M"},
    {A::deleteFiles, "delete_files", "Delete", "File Operations", u"F8, Ctrl+Backspace"},
    {A::deleteImmediately, "delete_immediately", "Delete Immediately", "File Operations",
     u"Shift+Del, Shift+F8"},
    {A::makeDirectory, "make_directory", "Make Directory", "File Operations", u"F7, Ctrl+Shift+N"},
    {A::rename, "rename", "Rename", "File Operations", u"F2"},
    {A::batchRename, "batch_rename", "Batch Rename", "File Operations", u"Ctrl+Shift+R"},
    {A::refresh, "refresh", "Refresh", "View", u"Ctrl+R"},
    {A::copyToClipboard, "copy_to_clipboard", "Copy to Clipboard", "File Operations", u"Ctrl+C"},
    {A::cutToClipboard, "cut_to_clipboard", "Cut to Clipboard", "File Operations", u"Ctrl+X"},
    {A::pasteFromClipboard, "paste_from_clipboard", "Paste from Clipboard", "File Operations", u"Ctrl+V"},
    {A::setPermissions, "set_permissions", "Set Permissions", "File Operations", u"Ctrl+Alt+P"},
    {A::duplicate, "duplicate", "Duplicate", "File Operations", u"Ctrl+Shift+D"},
    {A::newFolderWithSelection, "new_folder_with_selection", "New Folder with Selection", "File Operations",
     u"Ctrl+Super+N"},
    {A::copyToPaneAs, "copy_to_pane_as", "Copy to Other Pane As", "File Operations", nullptr},
    {A::viewFile, "view_file", "View File", "View", u"F3"},
    {A::editFile, "edit_file", "Edit File", "View", u"F4"},
    {A::quickLook, "quick_look", "Quick Look", "View", u"Ctrl+Y"},
    {A::fileInfo, "file_info", "File Info", "View", u"Ctrl+I"},
    {A::scrollCursorToCenter, "scroll_cursor_center", "Scroll Cursor to Center", "View", u"zz"},
    {A::scrollCursorToTop, "scroll_cursor_top", "Scroll Cursor to Top", "View", u"zt"},
    {A::scrollCursorToBottom, "scroll_cursor_bottom", "Scroll Cursor to Bottom", "View", u"zb"},
    {A::scrollLineDown, "scroll_line_down", "Scroll Down", "View", u"Ctrl+E"},
    {A::scrollLineUp, "scroll_line_up", "Scroll Up", "View", u"Super+Y"},
    {A::cycleTheme, "cycle_theme", "Next Theme", "View", u"Ctrl+Alt+Shift+T"},
    {A::createArchive, "create_archive", "Create Archive", "Archives", u"Ctrl+Shift+A"},
    {A::extractArchive, "extract_archive", "Extract Archive", "Archives", u"Ctrl+Shift+E"},
    {A::quickFilter, "quick_filter", "Quick Filter", "Search", u"/"},
    {A::quickSearch, "quick_search", "Find in Directory", "Search", u"Ctrl+F"},
    {A::fullSearch, "full_search", "Full Search", "Search", u"Ctrl+Shift+F"},
    {A::clearFilter, "clear_filter", "Clear Filter", "Search", u"Esc"},
    {A::goHome, "go_home", "Go to Home", "Navigation", u"Ctrl+Shift+H, `"},
    {A::goRoot, "go_root", "Go to Root", "Navigation", u"Ctrl+/"},
    {A::goTo, "go_to", "Go to Path", "Navigation", u"Ctrl+G"},
    {A::toggleTerminal, "toggle_terminal", "Toggle Terminal", "Terminal", u"`, Ctrl+`"},
    {A::focusTerminal, "focus_terminal", "Focus Terminal", "Terminal", u"Ctrl+Alt+`"},
    {A::increaseTerminalFont, "increase_terminal_font", "Increase Terminal Font", "Terminal", u"Ctrl+Alt+="},
    {A::decreaseTerminalFont, "decrease_terminal_font", "Decrease Terminal Font", "Terminal", u"Ctrl+Alt+-"},
    {A::increaseListText, "increase_list_text", "Increase List Text Size", "View", u"Ctrl+="},
    {A::decreaseListText, "decrease_list_text", "Decrease List Text Size", "View", u"Ctrl+-"},
    {A::resetListText, "reset_list_text", "Reset List Text Size", "View", u"Ctrl+Super+0"},
    {A::gitPanel, "git_panel", "Git Panel", "Git", u"Ctrl+Shift+G"},
    {A::sftpConnect, "sftp_connect", "Connect to SFTP", "Connections", u"Ctrl+K"},
    {A::quickOpen, "quick_open", "Quick Open", "Search", u"Ctrl+P"},
    {A::toggleHidden, "toggle_hidden", "Toggle Hidden Files", "Other", u"Ctrl+."},
    {A::toggleSplit, "toggle_split", "Toggle Split Orientation", "Other", u""},
    {A::undo, "undo", "Undo", "File Operations", u"Ctrl+Z"},
    {A::redo, "redo", "Redo", "File Operations", u"Ctrl+Shift+Z"},
    {A::bookmarks, "bookmarks", "Show Bookmarks", "Other", u"Ctrl+B"},
    {A::addBookmark, "add_bookmark", "Add Bookmark", "Other", u"Ctrl+D"},
    {A::focusSidebar, "focus_sidebar", "Focus Sidebar", "Other", u"Ctrl+0"},
    {A::help, "help", "Keyboard Shortcuts Help", "Other", u"F1"},
};

class KeyboardActionTable : public ::testing::TestWithParam<ActionCase>
{
};

// Looks each property up through the public function and compares it with the row. For goParent
// that means go_parent out and back, then Go to Parent, Navigation and the text Left, H,
// Backspace.
TEST_P(KeyboardActionTable, HasItsTextsAndBuiltInShortcuts)
{
    const ActionCase& c = GetParam();
    EXPECT_EQ(toRaw(c.action), QLatin1String(c.raw));
    EXPECT_EQ(keyboardActionFromRaw(QLatin1String(c.raw)), c.action);
    EXPECT_EQ(displayName(c.action), QLatin1String(c.displayName));
    EXPECT_EQ(category(c.action), QLatin1String(c.category));
    EXPECT_TRUE(keyboardActionCategories().contains(category(c.action)));

    const KeyboardShortcutTable& defaults = DefaultKeyboardShortcuts::table();
    // Tells no entry from an empty one: goBack must be absent from the table, while toggleSplit
    // must be present although it has no shortcuts.
    EXPECT_EQ(defaults.contains(c.action), c.defaults != nullptr);
    QStringList texts;
    // For an action without an entry value() gives an empty list, the loop adds nothing and the
    // joined text is empty, which equals the null QString on the other side of the comparison.
    for (const CustomKeyboardShortcut& shortcut : defaults.value(c.action))
        texts.append(shortcut.displayString());
    EXPECT_EQ(texts.join(QStringLiteral(", ")), c.defaults ? QString::fromUtf16(c.defaults) : QString());
}

// Without a name generator the instances are numbered from 0 in row order, so the number in a
// test's name is the index into kActions.
INSTANTIATE_TEST_SUITE_P(EveryAction, KeyboardActionTable, ::testing::ValuesIn(kActions));

TEST(KeyboardAction, AllCasesFollowTheDeclarationOrder)
{
    const QList<KeyboardAction>& all = allKeyboardActions();
    // An ASSERT, since the loop below indexes kActions by the size of the other list and would run
    // past the end if that list were longer.
    ASSERT_EQ(all.size(), std::size(kActions));
    for (qsizetype i = 0; i < all.size(); ++i)
        EXPECT_EQ(all.at(i), kActions[i].action) << i;
    EXPECT_EQ(all.first(), KeyboardAction::moveUp);
    EXPECT_EQ(all.last(), KeyboardAction::help);
    // The order counts as well as the names. It is the order in which the categories first turn up
    // in kActions, although later rows return to earlier ones, as goHome does to Navigation.
    EXPECT_EQ(keyboardActionCategories(),
              (QStringList{QStringLiteral("Navigation"), QStringLiteral("Selection"), QStringLiteral("Panes"),
                           QStringLiteral("Tabs"), QStringLiteral("File Operations"), QStringLiteral("View"),
                           QStringLiteral("Archives"), QStringLiteral("Search"), QStringLiteral("Terminal"),
                           QStringLiteral("Git"), QStringLiteral("Connections"), QStringLiteral("Other")}));
}

TEST(KeyboardAction, RawIdsMatchExactlyOnly)
{
    // These include other letter case, a space before or after, and the enumerator's own spelling.
    // The lookup must neither trim nor fold case, and it answers nullopt instead of falling back
    // to some action.
    for (const char* near : {"Move_up", "MOVE_UP", " move_up", "move_up ", "", "moveUp"})
        EXPECT_EQ(keyboardActionFromRaw(QLatin1String(near)), std::nullopt) << near;
}

TEST(DefaultKeyboardShortcuts, CarryTheStoredKeyCodes)
{
    // The texts above cannot tell the keypad from the main keys or show how a
    // sequence is stored; these are the codes the saved bindings hold.
    const KeyboardShortcutTable& defaults = DefaultKeyboardShortcuts::table();
    // 81 actions less goBack, goForward and copyToPaneAs, which have no entry, gives 78;
    // toggleSplit is counted because its entry exists even though it is empty.
    EXPECT_EQ(defaults.size(), 78);
    const ModifierFlags cmd = ModifierFlags::command;
    // F5 is code 96 with no modifiers, and Ctrl+Shift+C is code 8 with two. The flags are combined
    // bitwise, so the order they are written in makes no difference, but the order of the list
    // does: its first element is the primary shortcut.
    EXPECT_EQ(defaults.value(A::copyToPane),
              (QList<CustomKeyboardShortcut>{{96}, {8, ModifierFlags::shift | ModifierFlags::command}}));
    EXPECT_EQ(defaults.value(A::invertSelection),
              (QList<CustomKeyboardShortcut>{{34, ModifierFlags::option | cmd}, {67}}));
    // The keypad's minus, shown with a Num prefix, and not the minus of the main keys that
    // decreaseListText uses.
    EXPECT_EQ(defaults.value(A::deselectByPattern).last(), CustomKeyboardShortcut(78));
    EXPECT_EQ(defaults.value(A::toggleSelect).last(), CustomKeyboardShortcut(114));
    // A typed sequence is one shortcut made by typed(), not two chords in a row. It stands before
    // Home and so is the primary shortcut.
    EXPECT_EQ(defaults.value(A::jumpToTop).first(), CustomKeyboardShortcut::typed(QStringLiteral("gg")));
    EXPECT_EQ(defaults.value(A::focusTerminal),
              (QList<CustomKeyboardShortcut>{{50, ModifierFlags::command | ModifierFlags::option}}));
    // value() would return the same empty list for a missing key; that the entry exists is settled
    // by the contains() check in the table test.
    EXPECT_EQ(defaults.value(A::toggleSplit), QList<CustomKeyboardShortcut>{});
}

}  // namespace
