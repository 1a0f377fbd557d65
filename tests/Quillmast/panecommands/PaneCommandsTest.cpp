/*
 * Checks the menu commands that sort, group, filter and select in a window's panes, and those that
 * change the look of the list. Every test goes through perform, which registers the commands anew
 * and runs one; the effects are then read from the panes or from m_defaults, where they last from
 * one call to the next. Pane commands act on the active pane, apart from hidden files, which are
 * set in both, while the look of the list needs no window.
 */
#include "Quillmast/model/panecommands/PaneCommands.h"

#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/panecommands/ListAppearanceCommands.h"

#include "Quillmast/model/pane/ViewDefaults.h"
#include "tests/Quillmast/menu/MenuFixture.h"

namespace {

using test::MenuFixture;

// The commands a window's panes and the list's look register, run as the
// menu runs them: on a window's registry, or without a window on one that
// has only the list's look.
class PaneCommandsTest : public MenuFixture
{
protected:
    bool perform(CommandId command, DualPaneController* window, const QString& represented = {})
    {
        CommandRegistry registry;
        // Without a window the pane commands stay unregistered, and running one returns false.
        // Tests use that result to tell whose command it is.
        if (window)
            PaneCommands::registerOn(registry, *window);
        ListAppearanceCommands::registerOn(registry, m_defaults, m_center);
        return registry.run(command, {represented});
    }
};

TEST_F(PaneCommandsTest, SortByChoosesANewKeyAscendingAndLeavesTheCurrentKeyAlone)
{
    auto window = makeWindow();
    PaneManager& pane = window->activePaneManager();
    pane.setSort(SortKey::size, SortOrder::descending);

    // Choosing the key already in use must not reset the order: a pane sorted by size descending
    // stays descending. A different key, as below, starts ascending.
    EXPECT_TRUE(perform(CommandId::setSortKey, window.get(), "Size"));
    EXPECT_EQ(pane.sortKey(), SortKey::size);
    EXPECT_EQ(pane.sortOrder(), SortOrder::descending);

    perform(CommandId::setSortKey, window.get(), "Name");
    EXPECT_EQ(pane.sortKey(), SortKey::name);
    EXPECT_EQ(pane.sortOrder(), SortOrder::ascending);

    perform(CommandId::setSortKey, window.get(), "name");  // not a raw value
    perform(CommandId::setSortDescending, window.get());
    EXPECT_EQ(pane.sortKey(), SortKey::name);
    EXPECT_EQ(pane.sortOrder(), SortOrder::descending);
    // Only the active pane was changed; the other one keeps its ascending order.
    EXPECT_EQ(window->inactivePaneManager().sortOrder(), SortOrder::ascending);
}

TEST_F(PaneCommandsTest, GroupingViewModeAndFlatViewChangeTheActivePane)
{
    auto window = makeWindow();
    // Makes the right pane active, so that the left one can show at the end that it was not
    // touched.
    window->toggleActivePane();
    PaneManager& pane = window->rightPaneManager();

    perform(CommandId::setGroupBy, window.get(), "Date Modified");
    EXPECT_EQ(pane.groupBy(), GroupBy::dateModified);
    // No grouping has this name, so the command leaves the earlier choice in place instead of
    // falling back to none.
    perform(CommandId::setGroupBy, window.get(), "Colour");
    EXPECT_EQ(pane.groupBy(), GroupBy::dateModified);

    perform(CommandId::setViewModeColumnBrowser, window.get());
    EXPECT_EQ(pane.viewMode(), ViewMode::columnBrowser);
    perform(CommandId::setFlatViewMixedNoFolders, window.get());
    EXPECT_EQ(pane.flatViewMode(), FlatViewMode::mixedNoFolders);

    EXPECT_EQ(window->leftPaneManager().groupBy(), GroupBy::none);
    EXPECT_EQ(window->leftPaneManager().viewMode(), ViewMode::list);
}

TEST_F(PaneCommandsTest, HiddenFilesFollowTheActivePaneInBothPanes)
{
    auto window = makeWindow();
    window->leftPaneManager().setShowHiddenFiles(true);
    window->toggleActivePane();  // the right pane, hiding them

    // The new value is the opposite of the active pane's and goes to both panes. The right pane
    // hides, so both show; flipping each pane by itself would have hidden the files in the left
    // one, which already showed them.
    perform(CommandId::toggleHidden, window.get());
    EXPECT_TRUE(window->leftPaneManager().showHiddenFiles());
    EXPECT_TRUE(window->rightPaneManager().showHiddenFiles());
    perform(CommandId::toggleHidden, window.get());
    EXPECT_FALSE(window->leftPaneManager().showHiddenFiles());
    EXPECT_FALSE(window->rightPaneManager().showHiddenFiles());
}

TEST_F(PaneCommandsTest, RestoringDefaultsWithNoneSavedSortsByNameInTheList)
{
    auto window = makeWindow();
    PaneManager& pane = window->activePaneManager();
    pane.setSort(SortKey::size, SortOrder::descending);
    pane.setViewMode(ViewMode::icon);
    // Restoring reads this setting even when no view has been saved, while sorting and view mode
    // fall back to name, ascending and the list.
    m_defaults.set("showHiddenFiles", true);

    perform(CommandId::restoreDefaultViewSettings, window.get());
    EXPECT_EQ(pane.sortKey(), SortKey::name);
    EXPECT_EQ(pane.sortOrder(), SortOrder::ascending);
    EXPECT_EQ(pane.viewMode(), ViewMode::list);
    EXPECT_TRUE(pane.showHiddenFiles());

    pane.setSort(SortKey::kind, SortOrder::descending);
    perform(CommandId::useViewSettingsAsDefaults, window.get());
    const std::optional<ViewDefaults> saved = ViewDefaults::saved(m_defaults);
    ASSERT_TRUE(saved);
    // The defaults hold the raw names of key and order, the same kind of text that the sort
    // command takes, such as "Size".
    EXPECT_EQ(saved->sortKey, "Kind");
    EXPECT_EQ(saved->sortOrder, "descending");
}

// No stored value means that the setting was never made; no expected value means that the command
// has to remove it.
struct TextSizeCase
{
    std::optional<qint64> stored;
    CommandId command;
    std::optional<qint64> expected;
};

class ListTextSizeTest : public PaneCommandsTest, public ::testing::WithParamInterface<TextSizeCase>
{
};

TEST_P(ListTextSizeTest, StaysWithinTenToEighteenAndIsAlwaysAnnounced)
{
    const TextSizeCase& c = GetParam();
    if (c.stored)
        m_defaults.set("listFontSize", *c.stored);
    // Created before the command runs, so it counts that command's announcement.
    const test::NotificationCounter announced(m_center, "ListAppearanceChanged", nullptr);

    // No window is needed.
    EXPECT_TRUE(perform(c.command, nullptr));
    EXPECT_EQ(m_defaults.integer("listFontSize"), c.expected);
    // One announcement is due even when the size stays the same, as for 18 increased to 18.
    EXPECT_EQ(announced.count(), 1);
}

// An unset size counts as 13, and so does a stored 0: one step gives 14 or 12. The step comes
// first and the limits after it, so 5 goes to 6 and is raised to 10, and 40 goes to 39 and is
// lowered to 18. Resetting removes the setting instead of writing 13.
INSTANTIATE_TEST_SUITE_P(Cases, ListTextSizeTest,
                         ::testing::Values(TextSizeCase{std::nullopt, CommandId::increaseListText, 14},
                                           TextSizeCase{std::nullopt, CommandId::decreaseListText, 12},
                                           TextSizeCase{0, CommandId::increaseListText, 14},
                                           TextSizeCase{18, CommandId::increaseListText, 18},
                                           TextSizeCase{10, CommandId::decreaseListText, 10},
                                           TextSizeCase{5, CommandId::increaseListText, 10},
                                           TextSizeCase{40, CommandId::decreaseListText, 18},
                                           TextSizeCase{16, CommandId::resetListText, std::nullopt}));

TEST_F(PaneCommandsTest, SizeBarsSwitchTheirSetting)
{
    // An absent setting counts as off, so the first switch turns the bars on. Each call has its
    // own registry, so the second one can know that only from m_defaults.
    perform(CommandId::toggleSizeBars, nullptr);
    EXPECT_TRUE(m_defaults.boolForKey("showSizeBars"));
    perform(CommandId::toggleSizeBars, nullptr);
    EXPECT_FALSE(m_defaults.boolForKey("showSizeBars"));
}

TEST_F(PaneCommandsTest, PaneCommandsDoNothingWithoutAWindowAndOthersAreNotTheirs)
{
    EXPECT_FALSE(perform(CommandId::newTab, nullptr));
    EXPECT_FALSE(perform(CommandId::setSortKey, nullptr, "Size"));
    auto window = makeWindow();
    // Even with a window these two are not registered by the pane commands or the list's look, so
    // running them reports false.
    EXPECT_FALSE(perform(CommandId::about, window.get()));
    EXPECT_FALSE(perform(CommandId::selectTheme, window.get(), "paper"));

    EXPECT_TRUE(perform(CommandId::newTab, window.get()));
    EXPECT_EQ(window->activePaneManager().tabs().size(), 2);
    EXPECT_TRUE(perform(CommandId::closeTab, window.get()));
    EXPECT_EQ(window->activePaneManager().tabs().size(), 1);
}

TEST_F(PaneCommandsTest, SelectionCommandsActOnTheActivePane)
{
    auto window = makeWindow();
    PaneManager& pane = window->activePaneManager();
    select(pane, {"a.txt"});
    perform(CommandId::invertSelection, window.get());
    // Inverting a selection of a.txt leaves the other three rows. They are looked up by name, as
    // their positions depend on the sorting.
    EXPECT_EQ(pane.selectedIndices(),
              (QSet<int>{rowOf(pane, "b.txt"), rowOf(pane, "sub"), rowOf(pane, "empty")}));
    perform(CommandId::deselectAll, window.get());
    EXPECT_TRUE(pane.selectedIndices().isEmpty());
    perform(CommandId::selectAll, window.get());
    // The three rows of the inversion and a.txt again.
    EXPECT_EQ(pane.selectedIndices().size(), 4);
}

}  // namespace
