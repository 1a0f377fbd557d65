/*
 * Checks the main menu as plain data: the titles, order and values of its entries, and the key
 * each entry ends up with. The fixture builds one tree of entries with three themes, and keyOf()
 * passes it through keyOrder() and assign() together with the current shortcut settings. Keys are
 * worked out afresh on each call, so a test can change the settings and ask again without
 * rebuilding the menus. Assigned keys are looked up by the address of an entry, so the tree has to
 * stay in place while they are used.
 */
#include "Quillmast/model/commands/CommandTable.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/menu/MainMenuLayout.h"
#include "Quillmast/model/menu/MenuKeyEquivalents.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QKeySequence>
#include <QSet>

namespace {

// Lists one level only, without going into submenus. Separators appear as "-", so a comparison
// also covers where the groups divide.
QStringList titlesOf(const QList<MenuEntry>& entries)
{
    QStringList titles;
    for (const MenuEntry& entry : entries)
        titles.append(entry.isSeparator() ? QStringLiteral("-") : entry.title);
    return titles;
}

// Searches below the bar too: "Sort By" is found although it is not one of the bar's menus. The
// reference points into the given list, which must outlive it.
const MenuEntry& menuNamed(const QList<MenuEntry>& menus, const QString& title)
{
    const MenuEntry* found = MainMenuLayout::find(menus, title);
    EXPECT_NE(found, nullptr) << title.toStdString();
    return *found;
}

// A menu of the bar: File's "Edit" and "View" items share their titles.
const MenuEntry& topMenu(const QList<MenuEntry>& menus, const QString& title)
{
    for (const MenuEntry& menu : menus) {
        if (menu.title == title)
            return menu;
    }
    // The failure is recorded without leaving the function, so a reference still has to be
    // returned. The first menu serves for that, which needs a list that is not empty.
    ADD_FAILURE() << title.toStdString();
    return menus.first();
}

// toString() uses Qt's portable format by default, so the expected texts do not depend on the
// language of the system.
QString keyText(const std::optional<QKeyCombination>& key)
{
    return key ? QKeySequence(*key).toString() : QString();
}

class MainMenuLayoutTest : public ::testing::Test
{
protected:
    // Gives the key after conflicts are settled, or an empty string for an entry that got none.
    // The search enters File before it reaches the bar's View menu, so keyOf("View") is the key of
    // File's item, F3.
    QString keyOf(const QString& title) const
    {
        const auto keys = MenuKeyEquivalents::assign(MainMenuLayout::keyOrder(m_menus), m_settings);
        const MenuEntry* entry = MainMenuLayout::find(m_menus, title);
        const auto key = keys.constFind(entry);
        return key == keys.cend() ? QString() : QKeySequence(*key).toString();
    }

    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir("defaults.json")};
    NotificationCenter m_center;
    KeyboardShortcutSettings m_settings{m_defaults, m_center};
    // Each theme is an identifier and a title: {"paper", "Paper"} shows as Paper and carries
    // "paper" as its represented object. The list is const, which keeps the addresses of its
    // entries stable.
    const QList<MenuEntry> m_menus
        = MainMenuLayout::menus({{"modern", "Modern"}, {"paper", "Paper"}, {"bridge", "Bridge"}});
};

TEST(MenuCommandTest, EveryCommandReadsBackFromItsSelector)
{
    for (const CommandInfo& info : CommandTable::all()) {
        // Commands without a selector have nothing to read back and are skipped.
        if (!info.menuSelector.isEmpty())
            EXPECT_EQ(CommandTable::fromMenuSelector(info.menuSelector), info.id) << info.raw.toStdString();
    }
    EXPECT_EQ(CommandTable::info(CommandId::setSortKey).menuSelector, "setSortKey:");
    // The lookup is case-sensitive: the same selector in lower case names no command.
    EXPECT_EQ(CommandTable::fromMenuSelector("setsortkey:"), std::nullopt);
}

TEST_F(MainMenuLayoutTest, MenusStandInTheirOrderWithTheApplicationItemsWhereLinuxKeepsThem)
{
    EXPECT_EQ(titlesOf(m_menus), (QStringList{"File", "Edit", "View", "Go", "Tools", "Window", "Help"}));
    // Only the tail of the menu is compared, so items added further up do not break this check.
    EXPECT_EQ(titlesOf(topMenu(m_menus, "File").children).last(3),
              (QStringList{"Refresh", "-", "Quit Quillmast"}));
    EXPECT_EQ(titlesOf(topMenu(m_menus, "Edit").children).last(), "Preferences...");
    EXPECT_EQ(titlesOf(topMenu(m_menus, "Help").children).last(5),
              (QStringList{"-", "Send Diagnostic Log to Developer...", "-", "Check for Updates...",
                           "About Quillmast"}));
    EXPECT_EQ(titlesOf(topMenu(m_menus, "Window").children),
              (QStringList{"Minimize", "Maximize", "-", "Workspaces..."}));
}

TEST_F(MainMenuLayoutTest, SubmenusCarryTheirValuesInTheRepresentedObject)
{
    const MenuEntry& sortBy = menuNamed(m_menus, "Sort By");
    EXPECT_EQ(titlesOf(sortBy.children),
              (QStringList{"Name", "Kind", "Date Modified", "Date Created", "Date Added", "Date Last Opened",
                           "Size", "Tags", "Extension", "Permissions", "Owner", "Group", "Git Status",
                           "Location", "-", "Ascending", "Descending"}));
    // The value need not equal the title: Date Modified, at index 2, carries "Date", and Git
    // Status, at index 12, carries "Git".
    EXPECT_EQ(sortBy.children[2].representedObject, "Date");
    EXPECT_EQ(sortBy.children[12].representedObject, "Git");

    EXPECT_EQ(titlesOf(menuNamed(m_menus, "Group By").children),
              (QStringList{"None", "-", "Kind", "Date Modified", "Size", "Tags"}));
    // The same title carries a different value here than in Sort By. Separators count in the
    // index, so Date Modified is at 3, after None, the separator and Kind.
    EXPECT_EQ(menuNamed(m_menus, "Group By").children[3].representedObject, "Date Modified");

    const MenuEntry& theme = menuNamed(m_menus, "Theme");
    EXPECT_EQ(titlesOf(theme.children), (QStringList{"Next Theme", "-", "Modern", "Paper", "Bridge"}));
    EXPECT_EQ(theme.children[3].representedObject, "paper");

    const MenuEntry& flat = menuNamed(m_menus, "Flat View");
    EXPECT_EQ(titlesOf(flat.children), (QStringList{"Off", "Mixed (No Folders)", "Mixed"}));
    EXPECT_TRUE(flat.children[0].initiallyChecked);
    EXPECT_FALSE(flat.children[1].initiallyChecked);
}

TEST_F(MainMenuLayoutTest, CompareFilesStandsInEditWithF9AndInToolsWithoutAKey)
{
    QList<const MenuEntry*> compares;
    for (const MenuEntry* entry : MainMenuLayout::keyOrder(m_menus)) {
        if (entry->command == CommandId::compareFiles)
            compares.append(entry);
    }
    // Fatal on purpose, since the lines below index both entries. They come in key order, so
    // Edit's item is first and the one in Tools second.
    ASSERT_EQ(compares.size(), 2);
    EXPECT_EQ(keyText(compares[0]->fixedKey), "F9");
    EXPECT_EQ(compares[1]->fixedKey, std::nullopt);
}

struct KeyCase
{
    const char* title;
    const char* key;
};

// GoogleTest finds this by its name and argument type, and prints the title and key of a failing
// case instead of raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.title << " -> " << c.key;
}

class MenuKeyTest : public MainMenuLayoutTest, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(MenuKeyTest, ItemsShowTheirFixedKeyOrTheirActionsFirstDefault)
{
    // Some titles contain the single character "…" and others three dots. They are decoded as
    // UTF-8 and must match the menu exactly.
    EXPECT_EQ(keyOf(QString::fromUtf8(GetParam().title)), QString::fromUtf8(GetParam().key));
}

INSTANTIATE_TEST_SUITE_P(
    Defaults, MenuKeyTest,
    ::testing::Values(KeyCase{"Quit Quillmast", "Ctrl+Q"}, KeyCase{"Preferences...", "Ctrl+,"},
                      KeyCase{"New Tab", "Ctrl+T"}, KeyCase{"Close Tab", "Ctrl+W"}, KeyCase{"View", "F3"},
                      KeyCase{"Copy to Other Pane", "F5"}, KeyCase{"Rename", "F2"},
                      KeyCase{"Empty Trash…", "Ctrl+Shift+Backspace"}, KeyCase{"Redo", "Ctrl+Shift+Z"},
                      KeyCase{"Deselect All", "Meta+Ctrl+A"}, KeyCase{"Next Theme", "Ctrl+Alt+Shift+T"},
                      KeyCase{"Toggle Hidden Files", "Ctrl+."}, KeyCase{"Column Browser", "Meta+Ctrl+4"},
                      KeyCase{"Calculate Folder Sizes", "Alt+Shift+Return"},
                      KeyCase{"Keyboard Shortcuts", "F1"}, KeyCase{"Back", "Ctrl+["},
                      // Actions without a default, and items without a key.
                      KeyCase{"Copy to Other Pane As…", ""}, KeyCase{"Move to Other Pane As…", ""},
                      KeyCase{"Maximize", ""}));

TEST_F(MainMenuLayoutTest, KeysFollowAChangeOfTheShortcuts)
{
    // Key codes name a key position, not a letter; 9 is V, as the expected Ctrl+Alt+V shows.
    const quint16 keyV = 9;
    m_settings.setShortcuts({CustomKeyboardShortcut(keyV, ModifierFlags::command | ModifierFlags::option)},
                            KeyboardAction::viewFile);
    EXPECT_EQ(keyOf("View"), "Ctrl+Alt+V");

    // An empty override unbinds the item even though the action has defaults.
    m_settings.setShortcuts({}, KeyboardAction::rename);
    EXPECT_EQ(keyOf("Rename"), "");

    // Only the first shortcut counts: a typed sequence leaves the item without a key.
    m_settings.setShortcuts(
        {CustomKeyboardShortcut::typed("nt"), CustomKeyboardShortcut(17, ModifierFlags::command)},
        KeyboardAction::newTab);
    // The ordinary chord second in the list is not tried in place of the typed one.
    EXPECT_EQ(keyOf("New Tab"), "");

    // The reset undoes both kinds of override, the replaced key of View and the empty list of
    // Rename.
    m_settings.resetAllToDefaults();
    EXPECT_EQ(keyOf("View"), "F3");
    EXPECT_EQ(keyOf("Rename"), "F2");
}

TEST_F(MainMenuLayoutTest, TwoItemsNeverShareAKeyAndTheFirstInMenuOrderKeepsIt)
{
    const quint16 keyQ = 12;
    const quint16 keyR = 15;
    // The application's items come first, even placed at the end of a menu.
    m_settings.setShortcuts({CustomKeyboardShortcut(keyQ, ModifierFlags::command)}, KeyboardAction::newTab);
    // Two bound items: File's "Refresh" comes before Edit's "Invert Selection".
    m_settings.setShortcuts({CustomKeyboardShortcut(keyR, ModifierFlags::command)},
                            KeyboardAction::invertSelection);
    // A bound item against a fixed one: Edit's "Select All" comes first.
    m_settings.setShortcuts({CustomKeyboardShortcut(0, ModifierFlags::command)}, KeyboardAction::goTo);

    EXPECT_EQ(keyOf("Quit Quillmast"), "Ctrl+Q");
    // The loser of a conflict gets no key at all; New Tab does not fall back to its default
    // Ctrl+T.
    EXPECT_EQ(keyOf("New Tab"), "");
    EXPECT_EQ(keyOf("Refresh"), "Ctrl+R");
    EXPECT_EQ(keyOf("Invert Selection"), "");
    // Key code 0 is the A key, not a missing value, so Go to Path... asked for Ctrl+A and lost it
    // to Select All.
    EXPECT_EQ(keyOf("Select All"), "Ctrl+A");
    EXPECT_EQ(keyOf("Go to Path..."), "");

    const auto keys = MenuKeyEquivalents::assign(MainMenuLayout::keyOrder(m_menus), m_settings);
    QList<int> combined;
    for (const QKeyCombination& key : keys)
        combined.append(key.toCombined());
    // A set drops duplicates, so equal sizes mean that no two entries in the whole menu share a
    // key, beyond the pairs checked above.
    EXPECT_EQ(QSet<int>(combined.cbegin(), combined.cend()).size(), combined.size());
}

}  // namespace
