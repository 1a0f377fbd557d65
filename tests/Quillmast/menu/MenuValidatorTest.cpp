/*
 * Checks which menu items are enabled, checked or given a tooltip for a given state of the panes.
 * rules() judges an item by the window, the defaults and the theme, while validate() also takes
 * the registered commands into account and may disable what rules() allows. The table cases put
 * both panes in place, ask rules() and then confirm that validate() disables the item. The later
 * tests change one pane's modes or the defaults and read the check marks.
 */
#include "Quillmast/model/menu/MenuValidator.h"

#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/panecommands/PaneCommands.h"

#include "TessalCore/core/FileItem.h"
#include "tests/Quillmast/menu/MenuFixture.h"

namespace {

using test::MenuFixture;

// What the inactive pane shows, which matters for items that write into it.
enum class Other { local, archive, server };

// One arrangement of the two panes, the item asked about and the answer expected from rules().
struct FileCommandCase
{
    // Also becomes the test's suffix, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    bool activeOnServer;
    Other otherPane;
    // Rows selected in the active pane; none selected and no cursor item when empty.
    QStringList selected;
    // The title exactly as the menu shows it, since entry() looks the item up by it.
    const char* item;
    bool enabled;
    // Null: the tooltip is removed; "-": left alone.
    const char* toolTip;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const FileCommandCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileCommandValidationTest : public MenuFixture, public ::testing::WithParamInterface<FileCommandCase>
{
};

TEST_P(FileCommandValidationTest, FollowsTheActivePanesFileSystemAndItems)
{
    const FileCommandCase& c = GetParam();
    auto window = makeWindow();
    PaneManager& active = window->activePaneManager();
    if (c.otherPane == Other::server)
        showServer(window->inactivePaneManager());
    if (c.otherPane == Other::archive)
        showArchive(window->inactivePaneManager());
    if (c.activeOnServer) {
        showServer(active);
        select(active, c.selected);
    } else if (c.selected.isEmpty()) {
        // An empty folder has no row that could hold the cursor. Clearing the selection at home
        // could still leave a cursor item for the command to act on.
        QCoro::waitFor(active.navigate(m_home.path() + "/empty"));
    } else {
        select(active, c.selected);
    }

    const MenuItemState state = MenuValidator(m_defaults).rules(entry(c.item), window.get(), "modern");
    EXPECT_EQ(state.enabled, c.enabled);
    // An empty string and no value are different answers: the first clears the tooltip, the second
    // leaves it as it is.
    if (!c.toolTip)
        EXPECT_EQ(state.toolTip, QString());
    else if (QString(c.toolTip) == "-")
        EXPECT_EQ(state.toolTip, std::nullopt);
    else
        EXPECT_EQ(state.toolTip, QString::fromUtf8(c.toolTip));
    // Not one of them is built yet, so the menu shows each disabled.
    CommandRegistry commands;
    // validate() looks commands up here, so the registry is filled from the same window before it
    // is asked.
    PaneCommands::registerOn(commands, *window);
    EXPECT_FALSE(MenuValidator(m_defaults).validate(entry(c.item), window.get(), "modern", commands).enabled);
}

const char* const kLocalOnly
    = "Only available for files on this computer (not servers, cloud storage or archives).";

// The other pane counts only for items that write into it: with that pane on a server, "Make
// Symlink in Other Pane" is refused but "Make Symlink" is not. The tooltip explains a wrong place,
// so it is cleared when there is merely nothing to act on. The "As…" items work on a server too
// but take a single item, so two selected files disable them.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileCommandValidationTest,
    ::testing::Values(
        FileCommandCase{
            "serverDuplicate", true, Other::local, {"remote.txt"}, "Duplicate", false, kLocalOnly},
        FileCommandCase{
            "serverArchive", true, Other::local, {"remote.txt"}, "Create Archive…", false, kLocalOnly},
        FileCommandCase{"serverSymlinkInOther",
                        true,
                        Other::local,
                        {"remote.txt"},
                        "Make Symlink in Other Pane",
                        false,
                        kLocalOnly},
        FileCommandCase{"localWithItem", false, Other::local, {"a.txt"}, "Duplicate", true, nullptr},
        FileCommandCase{
            "localNothingToActOn", false, Other::local, {}, "New Folder with Selection…", false, nullptr},
        FileCommandCase{"otherInArchive",
                        false,
                        Other::archive,
                        {"a.txt"},
                        "Make Symlink in Other Pane",
                        false,
                        kLocalOnly},
        FileCommandCase{"otherOnServer",
                        false,
                        Other::server,
                        {"a.txt"},
                        "Make Symlink in Other Pane",
                        false,
                        kLocalOnly},
        FileCommandCase{
            "otherOnServerPlainSymlink", false, Other::server, {"a.txt"}, "Make Symlink", true, nullptr},
        FileCommandCase{"copyAsOneItem", false, Other::local, {"a.txt"}, "Copy to Other Pane As…", true, "-"},
        FileCommandCase{
            "moveAsTwoItems", false, Other::local, {"a.txt", "b.txt"}, "Move to Other Pane As…", false, "-"},
        FileCommandCase{
            "copyAsOnServer", true, Other::local, {"remote.txt"}, "Copy to Other Pane As…", true, "-"}),
    [](const auto& info) { return std::string(info.param.name); });

class MenuValidatorTest : public MenuFixture
{
protected:
    // As the menu shows the item over the window's pane commands.
    MenuItemState validate(const MenuEntry& item, DualPaneController* window) const
    {
        // A new registry for each call; without a window it stays empty.
        CommandRegistry commands;
        if (window)
            PaneCommands::registerOn(commands, *window);
        return MenuValidator(m_defaults).validate(item, window, "paper", commands);
    }

    // The judgement without any registry, for tests that must not depend on registered commands.
    MenuItemState rules(const MenuEntry& item, const DualPaneController* window) const
    {
        return MenuValidator(m_defaults).rules(item, window, "paper");
    }
};

TEST_F(MenuValidatorTest, ChecksFollowTheActivePanesSortGroupingAndModes)
{
    auto window = makeWindow();
    // Everything below is set on the right pane. The left one keeps its defaults, so reading the
    // wrong pane would check "Name", "List" and "Off".
    window->toggleActivePane();
    PaneManager& pane = window->rightPaneManager();
    // The Kind item also stands for this key, as the first check below shows.
    pane.setSort(SortKey::type, SortOrder::descending);
    pane.setGroupBy(GroupBy::kind);
    pane.setViewMode(ViewMode::icon);
    pane.setFlatViewMode(FlatViewMode::mixed);

    EXPECT_EQ(validate(entry("Sort By", "Kind"), window.get()).checked, true);
    EXPECT_EQ(validate(entry("Sort By", "Name"), window.get()).checked, false);
    EXPECT_EQ(validate(entry("Descending"), window.get()).checked, true);
    EXPECT_EQ(validate(entry("Ascending"), window.get()).checked, false);
    EXPECT_EQ(validate(entry("Icon"), window.get()).checked, true);
    EXPECT_EQ(validate(entry("List"), window.get()).checked, false);
    EXPECT_EQ(validate(entry("Mixed"), window.get()).checked, true);
    EXPECT_EQ(validate(entry("Off"), window.get()).checked, false);
    EXPECT_EQ(validate(entry("Theme", "paper"), window.get()).checked, true);
    EXPECT_EQ(validate(entry("Theme", "modern"), window.get()).checked, false);

    // Grouping draws only in the list: disabled, yet showing the pane's grouping.
    const MenuItemState kind = validate(entry("Group By", "Kind"), window.get());
    EXPECT_FALSE(kind.enabled);
    EXPECT_EQ(kind.checked, true);
    // Back in the list the items are enabled again. The grouping by kind outlived the change of
    // view, so "None" stays unchecked.
    pane.setViewMode(ViewMode::list);
    EXPECT_TRUE(validate(entry("Group By", "None"), window.get()).enabled);
    EXPECT_EQ(validate(entry("Group By", "None"), window.get()).checked, false);
}

TEST_F(MenuValidatorTest, BeforeAWindowExistsOffAndListAreCheckedAndItemsEnabled)
{
    // rules() is asked directly, as no commands are registered without a window. The two modes
    // fall back to "Off" and "List".
    EXPECT_EQ(rules(entry("Off"), nullptr).checked, true);
    EXPECT_EQ(rules(entry("List"), nullptr).checked, true);
    EXPECT_EQ(rules(entry("Icon"), nullptr).checked, false);
    EXPECT_TRUE(rules(entry("Sort By", "Size"), nullptr).enabled);
    // No value, rather than false: without a pane there is no sort key to compare with.
    EXPECT_EQ(rules(entry("Sort By", "Size"), nullptr).checked, std::nullopt);
    EXPECT_TRUE(rules(entry("Group By", "Tags"), nullptr).enabled);
    EXPECT_TRUE(rules(entry("New Tab"), nullptr).enabled);
}

TEST_F(MenuValidatorTest, SizeBarsMirrorTheirSetting)
{
    // A setting that was not stored yet reads as off, the same as in the command that toggles it.
    EXPECT_EQ(validate(entry("Show Size Bars"), nullptr).checked, false);
    m_defaults.set("showSizeBars", true);
    EXPECT_EQ(validate(entry("Show Size Bars"), nullptr).checked, true);
}

}  // namespace
