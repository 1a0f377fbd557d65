/*
 * Pins down how pane settings are turned into stored values and read back. The first tests cover
 * the conversions between enumerations and their raw texts or numbers, which accept exact matches
 * only, and the titles and equality of tabs. The later ones read PaneDefaults over a store in a
 * temporary folder, and follow the order in which it falls back from a newer key to an older one
 * and then to a built-in default. A value of the wrong type or spelling counts as absent
 * throughout, so it leads to the fallback or to an empty result.
 */
#include "Quillmast/model/pane/PaneRecords.h"
#include "Quillmast/model/pane/PaneDefaults.h"
#include "Quillmast/model/pane/Tab.h"
#include "Quillmast/model/pane/ViewMode.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(PaneRecordsTest, SortKeysRoundTripTheirRawValuesAndMenuTitles)
{
    // In the order of allSortKeys(), because the loop pairs the two lists by index.
    const QStringList raws{"Name",     "Size", "Date",      "Date Added",  "Date Created", "Date Last Opened",
                           "Kind",     "Type", "Extension", "Permissions", "Owner",        "Group",
                           "Location", "Git",  "Tags"};
    // Has to be an ASSERT: with lists of different length, at(i) below could run past the end.
    ASSERT_EQ(allSortKeys().size(), raws.size());
    for (int i = 0; i < raws.size(); ++i) {
        const SortKey key = allSortKeys().at(i);
        EXPECT_EQ(toRaw(key), raws.at(i));
        EXPECT_EQ(sortKeyFromRaw(raws.at(i)), key);
        // Only these two keys have a menu title that differs from the raw text; for the others the
        // two must be equal.
        const bool titled = key == SortKey::date || key == SortKey::git;
        EXPECT_EQ(menuTitle(key) == raws.at(i), !titled) << raws.at(i).toStdString();
    }
    EXPECT_EQ(menuTitle(SortKey::date), "Date Modified");
    EXPECT_EQ(menuTitle(SortKey::git), "Git Status");
}

// Of the fifteen keys, type alone is left out. The order is the menu's own and not that of
// allSortKeys(), so the comparison covers both membership and order.
TEST(PaneRecordsTest, MenusOfferFourteenKeysWithoutType)
{
    const QList<SortKey> menu{
        SortKey::name,           SortKey::kind,  SortKey::date, SortKey::dateCreated, SortKey::dateAdded,
        SortKey::dateLastOpened, SortKey::size,  SortKey::tags, SortKey::ext,         SortKey::permissions,
        SortKey::owner,          SortKey::group, SortKey::git,  SortKey::location};
    EXPECT_EQ(sortKeyMenuCases(), menu);
}

// The raw text is held as UTF-8, and accepted says whether it must yield a key at all; which key
// is checked by the round trip above.
struct RawCase
{
    const char* raw;
    bool accepted;
};

class SortKeyRawTest : public ::testing::TestWithParam<RawCase>
{
};

TEST_P(SortKeyRawTest, MatchesExactlyOrGivesNothing)
{
    EXPECT_EQ(sortKeyFromRaw(QString::fromUtf8(GetParam().raw)).has_value(), GetParam().accepted);
}

// Rejected are another case, a leading space, the empty text and the two menu titles, which must
// not be mistaken for the raw texts "Date" and "Git".
INSTANTIATE_TEST_SUITE_P(Texts, SortKeyRawTest,
                         ::testing::Values(RawCase{"Name", true}, RawCase{"name", false},
                                           RawCase{"Date Modified", false}, RawCase{"Git Status", false},
                                           RawCase{"Extension", true}, RawCase{" Name", false},
                                           RawCase{"", false}));

TEST(PaneRecordsTest, OtherEnumerationsReadOnlyTheirExactRawValues)
{
    EXPECT_EQ(sortOrderFromRaw("descending"), SortOrder::descending);
    EXPECT_FALSE(sortOrderFromRaw("Descending"));
    // Grouping and sorting store different texts for the date: "Date Modified" is a raw value here
    // but only a menu title for SortKey, and "Date" is the reverse.
    EXPECT_EQ(groupByFromRaw("Date Modified"), GroupBy::dateModified);
    EXPECT_FALSE(groupByFromRaw("Date"));
    EXPECT_EQ(
        allGroupBys(),
        (QList<GroupBy>{GroupBy::none, GroupBy::kind, GroupBy::dateModified, GroupBy::size, GroupBy::tags}));
    EXPECT_EQ(folderPlacementFromRaw("bottom"), FolderPlacement::bottom);
    EXPECT_FALSE(folderPlacementFromRaw("Top"));
    EXPECT_EQ(flatViewModeFromRaw("Mixed (No Folders)"), FlatViewMode::mixedNoFolders);
    EXPECT_EQ(toRaw(FlatViewMode::off), "Off");
    EXPECT_EQ(allStartupModes(),
              (QList<StartupMode>{StartupMode::restore, StartupMode::home, StartupMode::custom}));
    // The prefix carries its own trailing dot; the function only appends the side.
    EXPECT_EQ(perSideKey("paneSortKey.", PaneSide::left), "paneSortKey.left");
    // View modes are stored as numbers: 3 is still a mode, while 4 and -1 lie just outside and
    // must give nothing.
    EXPECT_EQ(viewModeFromRaw(3), ViewMode::columnBrowser);
    EXPECT_FALSE(viewModeFromRaw(4));
    EXPECT_FALSE(viewModeFromRaw(-1));
}

// A trailing slash does not empty the title, and the root, which has no last component, is titled
// by its path. Equality includes the id: two tabs made from the same path differ, while a copy
// keeps the id and is equal.
TEST(PaneRecordsTest, TabsAreTitledByTheirLastComponentAndCompareEveryField)
{
    EXPECT_EQ(Tab("/Users/a/Projects").title, "Projects");
    EXPECT_EQ(Tab("/Users/a/Projects/").title, "Projects");
    EXPECT_EQ(Tab("/").title, "/");
    const Tab tab("/tmp");
    Tab loading = tab;
    loading.isLoading = true;
    EXPECT_NE(tab, loading);
    EXPECT_NE(Tab("/tmp"), Tab("/tmp")) << "fresh ids differ";
    EXPECT_EQ(tab, Tab(tab));
}

class PaneDefaultsTest : public ::testing::Test
{
protected:
    PaneDefaultsTest()
        : m_store(m_dir("defaults.json"))
        , m_defaults(m_store)
    {
    }

    // The order of these members matters: the store opens a file inside the folder, and the
    // defaults read from the store, so each needs the one before it.
    test::TempDir m_dir;
    UserDefaults m_store;
    PaneDefaults m_defaults;
};

// The order of lookup is folderSortPlacement, then sortDirectoriesFirst, then top. A false flag
// means mixed, and "Top" is no valid placement, so that step still answers mixed from the flag.
// Once the placement is removed and the flag holds a text, neither counts and top is left.
TEST_F(PaneDefaultsTest, FolderPlacementFallsBackToTheLegacyFlagThenTop)
{
    EXPECT_EQ(m_defaults.folderPlacement(), FolderPlacement::top);
    m_store.set("sortDirectoriesFirst", false);
    EXPECT_EQ(m_defaults.folderPlacement(), FolderPlacement::mixed);
    m_store.set("folderSortPlacement", "Top");
    EXPECT_EQ(m_defaults.folderPlacement(), FolderPlacement::mixed) << "a capital is not a placement";
    m_store.set("folderSortPlacement", "bottom");
    EXPECT_EQ(m_defaults.folderPlacement(), FolderPlacement::bottom);
    m_store.remove("folderSortPlacement");
    m_store.set("sortDirectoriesFirst", "yes");
    EXPECT_EQ(m_defaults.folderPlacement(), FolderPlacement::top) << "a text is not a flag";
}

// A side's own key wins, then restoreTabsOnLaunch decides, and without either the mode is restore.
// Setting the left side leaves the right one at home, which comes from the false flag; the
// misspelt "Custom" leaves it there too.
TEST_F(PaneDefaultsTest, StartupModeReadsTheSideThenTheRestoreFlag)
{
    EXPECT_EQ(m_defaults.startupMode(PaneSide::left), StartupMode::restore);
    m_store.set("restoreTabsOnLaunch", false);
    EXPECT_EQ(m_defaults.startupMode(PaneSide::left), StartupMode::home);
    m_store.set("startupMode.left", "custom");
    EXPECT_EQ(m_defaults.startupMode(PaneSide::left), StartupMode::custom);
    EXPECT_EQ(m_defaults.startupMode(PaneSide::right), StartupMode::home);
    m_store.set("startupMode.right", "Custom");
    EXPECT_EQ(m_defaults.startupMode(PaneSide::right), StartupMode::home);
}

TEST_F(PaneDefaultsTest, SavedTabsDecodeEntriesOrFallBackToPaths)
{
    m_store.set("savedTabs.left", QVariantList{"/a", "/b"});
    QList<SavedTab> tabs = m_defaults.savedTabs(PaneSide::left);
    ASSERT_EQ(tabs.size(), 2);
    EXPECT_EQ(tabs.at(1).path, "/b");
    EXPECT_FALSE(tabs.at(1).connection);

    // The entries now win over the two paths saved above. A connection that is missing or null
    // means a tab without one.
    m_store.set(
        "savedTabEntries.left",
        QByteArray(
            R"([{"path":"/x"},{"path":"/","connection":{"id":"c1"}},{"path":"/y","connection":null}])"));
    tabs = m_defaults.savedTabs(PaneSide::left);
    ASSERT_EQ(tabs.size(), 3);
    EXPECT_EQ(tabs.at(0).path, "/x");
    ASSERT_TRUE(tabs.at(1).connection);
    EXPECT_EQ(tabs.at(1).connection->value("id").toString(), "c1");
    EXPECT_FALSE(tabs.at(2).connection);

    // Entries that fail to decode are passed over, not reported: the two paths in savedTabs.left
    // answer again.
    m_store.set("savedTabEntries.left", QByteArray(R"([{"connection":{}}])"));
    EXPECT_EQ(m_defaults.savedTabs(PaneSide::left).size(), 2)
        << "an entry without path falls back to the paths";
    // One element that is not a text spoils the whole list, so the result is empty and not just
    // "/a". The entries are still undecodable here, which is what lets the paths be reached.
    m_store.set("savedTabs.left", QVariantList{"/a", 3});
    EXPECT_TRUE(m_defaults.savedTabs(PaneSide::left).isEmpty());
}

// Each left value is wrong in one way, except for the sort key: a capital in the order, a view
// mode of 7 that is out of range, and an active tab stored as a double. All of these give an empty
// optional, not a default, so the caller can tell that nothing usable was saved.
TEST_F(PaneDefaultsTest, PerSideSettingsNeedTheirExactKind)
{
    m_store.set("paneSortKey.left", "Size");
    m_store.set("paneSortOrder.left", "Descending");
    m_store.set("paneViewMode.left", qint64(7));
    m_store.set("paneViewMode.right", qint64(2));
    m_store.set("paneGroupBy.right", "Kind");
    m_store.set("savedActiveTab.left", 1.0);
    EXPECT_EQ(m_defaults.sortKey(PaneSide::left), SortKey::size);
    EXPECT_FALSE(m_defaults.sortOrder(PaneSide::left));
    EXPECT_FALSE(m_defaults.viewMode(PaneSide::left));
    EXPECT_EQ(m_defaults.viewMode(PaneSide::right), ViewMode::column);
    EXPECT_EQ(m_defaults.groupBy(PaneSide::right), GroupBy::kind);
    EXPECT_FALSE(m_defaults.savedActiveTab(PaneSide::left)) << "a double is not an index";
}

}  // namespace
