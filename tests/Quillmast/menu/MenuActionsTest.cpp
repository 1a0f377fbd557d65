/*
 * Sends menu commands through MenuActions and reads the result back from real panes and private
 * defaults. Pane commands act on the active pane of the window they are given, and the represented
 * string carries a choice such as a sort key. Text size and size bars live in the defaults, so
 * they work with a null window. The returned bool tells whether the command was handled.
 */
#include "Quillmast/model/menu/MenuActions.h"

#include "Quillmast/model/pane/ViewDefaults.h"
#include "tests/Quillmast/menu/MenuFixture.h"

namespace {

using test::MenuFixture;

class MenuActionsTest : public MenuFixture
{
protected:
    // Puts the represented string last, so that commands which take none can leave it out.
    bool perform(MenuCommand command, DualPaneController* window, const QString& represented = {})
    {
        return m_actions.perform(command, represented, window);
    }

    MenuActions m_actions{m_defaults, m_center};
};

TEST_F(MenuActionsTest, SortByChoosesANewKeyAscendingAndLeavesTheCurrentKeyAlone)
{
    auto window = makeWindow();
    PaneManager& pane = window->activePaneManager();
    pane.setSort(SortKey::size, SortOrder::descending);

    // The key is already size, so the descending order has to survive choosing it again.
    EXPECT_TRUE(perform(MenuCommand::setSortKey, window.get(), "Size"));
    EXPECT_EQ(pane.sortKey(), SortKey::size);
    EXPECT_EQ(pane.sortOrder(), SortOrder::descending);

    // A new key starts ascending, whatever the order of the old one was.
    perform(MenuCommand::setSortKey, window.get(), "Name");
    EXPECT_EQ(pane.sortKey(), SortKey::name);
    EXPECT_EQ(pane.sortOrder(), SortOrder::ascending);

    perform(MenuCommand::setSortKey, window.get(), "name");  // not a raw value
    perform(MenuCommand::setSortDescending, window.get());
    EXPECT_EQ(pane.sortKey(), SortKey::name);
    EXPECT_EQ(pane.sortOrder(), SortOrder::descending);
    EXPECT_EQ(window->inactivePaneManager().sortOrder(), SortOrder::ascending);
}

TEST_F(MenuActionsTest, GroupingViewModeAndFlatViewChangeTheActivePane)
{
    auto window = makeWindow();
    // makeWindow() leaves the left pane active; after this the commands must reach the right one.
    window->toggleActivePane();
    PaneManager& pane = window->rightPaneManager();

    perform(MenuCommand::setGroupBy, window.get(), "Date Modified");
    EXPECT_EQ(pane.groupBy(), GroupBy::dateModified);
    // An unknown grouping is ignored: the earlier one stays instead of falling back to none.
    perform(MenuCommand::setGroupBy, window.get(), "Colour");
    EXPECT_EQ(pane.groupBy(), GroupBy::dateModified);

    perform(MenuCommand::setViewModeColumnBrowser, window.get());
    EXPECT_EQ(pane.viewMode(), ViewMode::columnBrowser);
    perform(MenuCommand::setFlatViewMixedNoFolders, window.get());
    EXPECT_EQ(pane.flatViewMode(), FlatViewMode::mixedNoFolders);

    EXPECT_EQ(window->leftPaneManager().groupBy(), GroupBy::none);
    EXPECT_EQ(window->leftPaneManager().viewMode(), ViewMode::list);
}

TEST_F(MenuActionsTest, HiddenFilesFollowTheActivePaneInBothPanes)
{
    auto window = makeWindow();
    window->leftPaneManager().setShowHiddenFiles(true);
    window->toggleActivePane();  // the right pane, hiding them

    // The new value is the opposite of the active pane's and goes to both panes. The right pane
    // hides them, so both now show them; flipping each pane by itself would have hidden them on
    // the left.
    perform(MenuCommand::toggleHiddenFiles, window.get());
    EXPECT_TRUE(window->leftPaneManager().showHiddenFiles());
    EXPECT_TRUE(window->rightPaneManager().showHiddenFiles());
    perform(MenuCommand::toggleHiddenFiles, window.get());
    EXPECT_FALSE(window->leftPaneManager().showHiddenFiles());
    EXPECT_FALSE(window->rightPaneManager().showHiddenFiles());
}

TEST_F(MenuActionsTest, RestoringDefaultsWithNoneSavedSortsByNameInTheList)
{
    auto window = makeWindow();
    PaneManager& pane = window->activePaneManager();
    pane.setSort(SortKey::size, SortOrder::descending);
    pane.setViewMode(ViewMode::icon);
    // Hidden files have their own key, which the restore reads although no view defaults are
    // saved.
    m_defaults.set("showHiddenFiles", true);

    perform(MenuCommand::restoreDefaultViewSettings, window.get());
    EXPECT_EQ(pane.sortKey(), SortKey::name);
    EXPECT_EQ(pane.sortOrder(), SortOrder::ascending);
    EXPECT_EQ(pane.viewMode(), ViewMode::list);
    EXPECT_TRUE(pane.showHiddenFiles());

    // Now the other direction: the pane's current sort is written to the defaults as raw strings.
    pane.setSort(SortKey::kind, SortOrder::descending);
    perform(MenuCommand::useViewSettingsAsDefaults, window.get());
    const std::optional<ViewDefaults> saved = ViewDefaults::saved(m_defaults);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->sortKey, "Kind");
    EXPECT_EQ(saved->sortOrder, "descending");
}

// A starting size, the command run on it and the size stored afterwards. Nothing in stored means
// the key was not written before; nothing in expected means it is gone afterwards.
struct TextSizeCase
{
    std::optional<qint64> stored;
    MenuCommand command;
    std::optional<qint64> expected;
};

class ListTextSizeTest : public MenuActionsTest, public ::testing::WithParamInterface<TextSizeCase>
{
};

TEST_P(ListTextSizeTest, StaysWithinTenToEighteenAndIsAlwaysAnnounced)
{
    const TextSizeCase& c = GetParam();
    if (c.stored)
        m_defaults.set("listFontSize", *c.stored);
    // Has to exist before the command runs in order to count its notification.
    const test::NotificationCounter announced(m_center, "ListAppearanceChanged", nullptr);

    // No window is needed.
    EXPECT_TRUE(perform(c.command, nullptr));
    EXPECT_EQ(m_defaults.integer("listFontSize"), c.expected);
    // Announced even when the size is already at its limit and stays the same, as with 18
    // increased.
    EXPECT_EQ(announced.count(), 1);
}

// No stored size, or 0, counts as 13, so one step gives 14 or 12. The step is taken before the
// limits apply: 5 becomes 6 and is raised to 10, and 40 becomes 39 and is lowered to 18. Limiting
// first would give 11 and 17. A reset removes the key instead of storing 13.
INSTANTIATE_TEST_SUITE_P(Cases, ListTextSizeTest,
                         ::testing::Values(TextSizeCase{std::nullopt, MenuCommand::increaseListText, 14},
                                           TextSizeCase{std::nullopt, MenuCommand::decreaseListText, 12},
                                           TextSizeCase{0, MenuCommand::increaseListText, 14},
                                           TextSizeCase{18, MenuCommand::increaseListText, 18},
                                           TextSizeCase{10, MenuCommand::decreaseListText, 10},
                                           TextSizeCase{5, MenuCommand::increaseListText, 10},
                                           TextSizeCase{40, MenuCommand::decreaseListText, 18},
                                           TextSizeCase{16, MenuCommand::resetListText, std::nullopt}));

TEST_F(MenuActionsTest, SizeBarsSwitchTheirSetting)
{
    // A setting that was not stored yet counts as off, so the first toggle turns it on.
    perform(MenuCommand::toggleSizeBars, nullptr);
    EXPECT_TRUE(m_defaults.boolForKey("showSizeBars"));
    perform(MenuCommand::toggleSizeBars, nullptr);
    EXPECT_FALSE(m_defaults.boolForKey("showSizeBars"));
}

TEST_F(MenuActionsTest, PaneCommandsDoNothingWithoutAWindowAndOthersAreNotTheirs)
{
    EXPECT_FALSE(perform(MenuCommand::newTab, nullptr));
    EXPECT_FALSE(perform(MenuCommand::setSortKey, nullptr, "Size"));
    auto window = makeWindow();
    // With a window present, false means that the command is not handled by MenuActions at all.
    EXPECT_FALSE(perform(MenuCommand::about, window.get()));
    EXPECT_FALSE(perform(MenuCommand::selectTheme, window.get(), "paper"));

    EXPECT_TRUE(perform(MenuCommand::newTab, window.get()));
    // A new window has one tab in each pane, so the new one makes two.
    EXPECT_EQ(window->activePaneManager().tabs().size(), 2);
    EXPECT_TRUE(perform(MenuCommand::closeTab, window.get()));
    EXPECT_EQ(window->activePaneManager().tabs().size(), 1);
}

TEST_F(MenuActionsTest, SelectionCommandsActOnTheActivePane)
{
    auto window = makeWindow();
    PaneManager& pane = window->activePaneManager();
    select(pane, {"a.txt"});
    perform(MenuCommand::invertSelection, window.get());
    // The home folder lists four rows, as "inner.txt" lies inside "sub". Taking "a.txt" out leaves
    // three. Rows are looked up by name because their numbers depend on the sort order.
    EXPECT_EQ(pane.selectedIndices(),
              (QSet<int>{rowOf(pane, "b.txt"), rowOf(pane, "sub"), rowOf(pane, "empty")}));
    perform(MenuCommand::deselectAll, window.get());
    EXPECT_TRUE(pane.selectedIndices().isEmpty());
    perform(MenuCommand::selectAll, window.get());
    EXPECT_EQ(pane.selectedIndices().size(), 4);
}

}  // namespace
