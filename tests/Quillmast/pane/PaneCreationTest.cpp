/*
 * Checks the state a pane has right after it is made and what its setters do with values equal to
 * the current ones. The first tests write stored settings before making a pane, because its tabs,
 * start folder and view settings are taken from them at creation, before any listing. The last
 * ones start from a pane that already has rows and compare signals with version counters, since a
 * setter may do its work without announcing a change.
 */
#include "Quillmast/model/pane/RefreshTask.h"
#include "TessalCore/local/LocalProvider.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QDir>
#include <QSignalSpy>

namespace {

using test::fileItem;

class PaneCreationTest : public test::PaneFixture
{
protected:
    std::shared_ptr<LocalProvider> m_local = std::make_shared<LocalProvider>(QStringLiteral("/"));
};

TEST_F(PaneCreationTest, RestoreWithoutSavedTabsStartsOneTabAtTheInitialPath)
{
    auto pane = makePane(m_local, "/srv/data");
    ASSERT_EQ(pane->tabs().size(), 1);
    EXPECT_EQ(pane->tabs().first().title, "data");
    EXPECT_EQ(pane->currentPath(), "/srv/data");
    EXPECT_EQ(pane->activeTabIndex(), 0);
    // The initial path is already the first history entry, so the index is 0 and not -1.
    EXPECT_EQ(pane->historyStack(), QStringList{"/srv/data"});
    EXPECT_EQ(pane->historyIndex(), 0);
    EXPECT_EQ(pane->provider(), m_local);
    EXPECT_EQ(pane->providers().value(pane->tabs().first().id), m_local);
    EXPECT_FALSE(pane->isLoading());
    EXPECT_EQ(pane->listingGeneration(), 0);
}

TEST_F(PaneCreationTest, RestoresLocalSavedTabsAndPicksTheActiveOne)
{
    // Of the three entries the second has a connection and is left out, so "/tmp" becomes tab 0
    // and "/Users/a" tab 1. The saved index is checked against these two.
    m_defaults.set("savedTabEntries.left",
                   QByteArray(R"([{"path":"/tmp"},{"path":"/","connection":{"id":"c1","kind":"sftp"}},)"
                              R"({"path":"/Users/a"}])"));
    auto pane = makePane(m_local, "/Users/a");
    ASSERT_EQ(pane->tabs().size(), 2) << "a server tab waits for saved connections";
    EXPECT_EQ(pane->tabs().at(0).path, "/tmp");
    EXPECT_EQ(pane->activeTabIndex(), 1) << "no saved index: the tab at the initial path";
    EXPECT_EQ(pane->currentPath(), "/Users/a");
    EXPECT_EQ(pane->providers().size(), 2);

    // One below and one above the valid range of 0 to 1; both fall back to the tab at the initial
    // path.
    for (qint64 ignored : {qint64(-1), qint64(2)}) {
        m_defaults.set("savedActiveTab.left", ignored);
        EXPECT_EQ(makePane(m_local, "/Users/a")->activeTabIndex(), 1) << ignored;
    }
    // A valid saved index wins over the initial path.
    m_defaults.set("savedActiveTab.left", qint64(0));
    EXPECT_EQ(makePane(m_local, "/Users/a")->currentPath(), "/tmp");
}

TEST_F(PaneCreationTest, CustomStartFolderIsTrimmedExpandedAndMustBeAFolder)
{
    // Replaces the home folder, so that "~" leads to a temporary one.
    test::ScopedHome home;
    QDir(home.path()).mkdir("Projects");
    m_defaults.set("startupMode.left", "custom");
    m_defaults.set("startupCustomPath.left", "  ~/Projects\t ");
    EXPECT_EQ(makePane(m_local, "/initial")->currentPath(), home.path() + "/Projects");

    // The temporary QFile creates the file and closes it at the end of the statement. A path that
    // exists but is no folder must fall back to the initial path, as must one that is blank after
    // trimming.
    QFile(home.path() + "/note").open(QIODevice::WriteOnly);
    m_defaults.set("startupCustomPath.left", "~/note");
    EXPECT_EQ(makePane(m_local, "/initial")->currentPath(), "/initial");
    m_defaults.set("startupCustomPath.left", " \t ");
    EXPECT_EQ(makePane(m_local, "/initial")->currentPath(), "/initial");
}

TEST_F(PaneCreationTest, AnotherProviderIgnoresTheStartupModeButNotThePerSideSettings)
{
    // Two saved tabs would show as two if they were restored; the sort key is set as well, to show
    // that this setting is still read.
    m_defaults.set("savedTabs.left", QVariantList{"/a", "/b"});
    m_defaults.set("paneSortKey.left", "Size");
    auto pane = makePane(std::make_shared<test::FakeListingProvider>(), "/remote");
    ASSERT_EQ(pane->tabs().size(), 1);
    EXPECT_EQ(pane->currentPath(), "/remote");
    EXPECT_EQ(pane->sortKey(), SortKey::size);
}

TEST_F(PaneCreationTest, PerSideSettingsApplyOnlyWhenValid)
{
    m_defaults.set("paneSortKey.right", "Kind");
    m_defaults.set("paneSortOrder.right", "descending");
    m_defaults.set("paneGroupBy.right", "Size");
    m_defaults.set("paneViewMode.right", qint64(1));
    // The left side gets values that must be rejected: the order is matched by case, and 7 is no
    // view mode. Both fall back to the defaults, ascending and list. The two keys without a side
    // apply to either pane.
    m_defaults.set("paneSortOrder.left", "Descending");
    m_defaults.set("paneViewMode.left", qint64(7));
    m_defaults.set("showHiddenFiles", true);
    m_defaults.set("folderSortPlacement", "bottom");

    auto right = makePane(m_local, "/", PaneSide::right);
    EXPECT_EQ(right->sortKey(), SortKey::kind);
    EXPECT_EQ(right->sortOrder(), SortOrder::descending);
    EXPECT_EQ(right->groupBy(), GroupBy::size);
    EXPECT_EQ(right->viewMode(), ViewMode::icon);
    EXPECT_TRUE(right->showHiddenFiles());
    EXPECT_EQ(right->folderPlacement(), FolderPlacement::bottom);
    EXPECT_EQ(right->listingGeneration(), 0) << "creation lists nothing";

    auto left = makePane(m_local, "/", PaneSide::left);
    EXPECT_EQ(left->sortOrder(), SortOrder::ascending);
    EXPECT_EQ(left->viewMode(), ViewMode::list);
}

TEST_F(PaneCreationTest, AnEqualWriteIsSilentButRunsTheFollowUp)
{
    auto pane = paneWithRows({fileItem("b"), fileItem("a")});
    QSignalSpy sortKeyChanged(pane.get(), &PaneManager::sortKeyChanged);
    const qint64 rebuilds = pane->filteredItemsVersion();
    // Removed so that finding the key again below proves that the setter wrote it although the
    // value was equal.
    m_defaults.remove("paneSortKey.left");
    pane->setSortKey(SortKey::name);
    EXPECT_EQ(sortKeyChanged.count(), 0);
    EXPECT_EQ(pane->filteredItemsVersion(), rebuilds + 1) << "re-sorted";
    EXPECT_EQ(m_defaults.string("paneSortKey.left"), "Name") << "persisted";

    QSignalSpy hiddenChanged(pane.get(), &PaneManager::showHiddenFilesChanged);
    QSignalSpy refreshChanged(pane.get(), &PaneManager::refreshTaskChanged);
    pane->setShowHiddenFiles(pane->showHiddenFiles());
    EXPECT_EQ(hiddenChanged.count(), 0);
    EXPECT_EQ(refreshChanged.count(), 1) << "the listing is reloaded";
    // Lets the reload finish before the provider is set.
    QCoro::waitFor(pane->refreshTask()->waitUntilFinished());

    QSignalSpy providerChanged(pane.get(), &PaneManager::providerChanged);
    pane->setProvider(pane->provider());
    EXPECT_EQ(providerChanged.count(), 1) << "providers are not compared";
}

TEST_F(PaneCreationTest, ItemListsBumpTheirVersionOnEveryStoreAndAnnounceNewRecords)
{
    auto pane = paneWithRows({fileItem("a", 1)});
    QSignalSpy itemsChanged(pane.get(), &PaneManager::itemsChanged);
    const qint64 version = pane->itemsVersion();
    // Storing equal rows raises the version but stays silent, so the version counts stores and not
    // changes.
    pane->setItems(pane->items());
    EXPECT_EQ(pane->itemsVersion(), version + 1);
    EXPECT_EQ(itemsChanged.count(), 0);

    // The same path listed again with a new size is news for the views.
    pane->setItems({fileItem("a", 2)});
    EXPECT_EQ(pane->itemsVersion(), version + 2);
    EXPECT_EQ(itemsChanged.count(), 1);
}

}  // namespace
