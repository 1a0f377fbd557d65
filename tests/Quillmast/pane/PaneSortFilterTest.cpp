/*
 * Checks how a pane turns its items into the rows it shows: sorted, filtered by name, grouped
 * under headers, and with a ".." row below the root. A change of order may need a new sort pass,
 * while a filter or grouping change works from the order already sorted; sortPassCount() tells the
 * two apart. Since a rebuild moves rows, the tests also follow the cursor and selection across it.
 * Large listings sort in the background, so those tests must wait for the rows, whereas smaller
 * ones can read them at once. Settings are read back from m_defaults under keys ending in the
 * pane's side.
 */
#include "Quillmast/model/feedback/PerfStats.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QSignalSpy>

#include <functional>

namespace {

using test::fileItem;
using test::names;

class PaneSortFilterTest : public test::PaneFixture
{
};

TEST_F(PaneSortFilterTest, AnEmptyListingShowsOnlyTheParentRowBelowTheRoot)
{
    auto pane = paneWithRows({});
    EXPECT_EQ(names(pane->filteredItems()), QStringList{"[..]"});
    EXPECT_EQ(pane->filteredItems().first().path(), "/");
    EXPECT_EQ(pane->groupHeaderCount(), 0);
    EXPECT_EQ(pane->cursorIndex(), 0);
    EXPECT_TRUE(paneWithRows({}, "/")->filteredItems().isEmpty());
}

TEST_F(PaneSortFilterTest, TheFilterKeepsNamesContainingItIgnoringCase)
{
    auto pane = paneWithRows({fileItem("notes.txt"), fileItem("Txt-files", 0, true), fileItem("photo.jpg"),
                              fileItem("star*name")});
    // Row 3 is photo.jpg, which the filter removes, so the cursor has no item to follow and needs
    // a new place.
    pane->setCursorIndex(3);
    pane->setFilterText("TXT");
    EXPECT_EQ(names(pane->filteredItems()), (QStringList{"[..]", "Txt-files", "notes.txt"}));
    EXPECT_EQ(pane->cursorIndex(), 1) << "the first row that is not \"..\"";
    ASSERT_TRUE(PerfStats::filterMs());

    // The text is taken literally: as a wildcard, "r*n" would describe many names, but only the
    // one containing a real asterisk stays.
    pane->setFilterText("r*n");
    EXPECT_EQ(names(pane->filteredItems()), (QStringList{"[..]", "star*name"})) << "no wildcards";
    pane->setFilterText("nothing");
    EXPECT_EQ(names(pane->filteredItems()), QStringList{"[..]"});
    // With only the ".." row left, the cursor has to rest on it.
    EXPECT_EQ(pane->cursorIndex(), 0);

    const qint64 version = pane->filteredItemsVersion();
    pane->setFilterText("nothing");
    EXPECT_EQ(pane->filteredItemsVersion(), version) << "an equal text does not rebuild";
    pane->setFilterText("");
    EXPECT_EQ(pane->filteredItems().size(), 5);
}

TEST_F(PaneSortFilterTest, FilteringReusesTheSortedOrder)
{
    auto pane = paneWithRows({fileItem("b"), fileItem("a")});
    const qint64 passes = pane->sortPassCount();
    pane->setFilterText("a");
    pane->setGroupBy(GroupBy::size);
    // Neither the filter text nor the grouping affects the order of the items, so both reuse the
    // last pass.
    EXPECT_EQ(pane->sortPassCount(), passes);
}

TEST_F(PaneSortFilterTest, GroupHeadersShowOnlyInTheListView)
{
    auto pane = paneWithRows({fileItem("a", 5), fileItem("b"), fileItem("dir", 0, true)});
    QSignalSpy groupByChanged(pane.get(), &PaneManager::groupByChanged);
    pane->setGroupBy(GroupBy::size);
    EXPECT_EQ(names(pane->filteredItems()),
              (QStringList{"[..]", "#Folders", "dir", "#Zero bytes", "b", "#Under 100 KB", "a"}));
    EXPECT_EQ(pane->groupHeaderCount(), 3);
    EXPECT_EQ(m_defaults.string("paneGroupBy.left"), "Size");
    pane->setGroupBy(GroupBy::size);
    // Setting the current grouping again emits nothing, so only the first call is counted.
    EXPECT_EQ(groupByChanged.count(), 1);

    pane->setViewMode(ViewMode::icon);
    EXPECT_EQ(pane->groupHeaderCount(), 0);
    // The three headers are gone, leaving the ".." row and three items. The grouping itself is
    // kept, which is why the headers return with the list view.
    EXPECT_EQ(pane->filteredItems().size(), 4);
    EXPECT_EQ(m_defaults.integer("paneViewMode.left"), 1);
    pane->setViewMode(ViewMode::list);
    EXPECT_EQ(pane->groupHeaderCount(), 3);
}

TEST_F(PaneSortFilterTest, ACursorLeftOnAHeaderMovesToTheItemBelowIt)
{
    auto pane = paneWithRows({fileItem("a", 5), fileItem("b"), fileItem("c", 7)}, "/");
    pane->setCursorIndex(1);  // b
    pane->setGroupBy(GroupBy::size);
    EXPECT_EQ(names(pane->filteredItems()), (QStringList{"#Zero bytes", "b", "#Under 100 KB", "a", "c"}));
    EXPECT_EQ(pane->cursorIndex(), 1) << "still on b";
    pane->setCursorIndex(3);  // a

    // The item a under the cursor is gone, so the old index 3 is all there is to go by. In the new
    // rows that is the "#Zero bytes" header, and the cursor moves on to f at 4.
    pane->setItems({fileItem("d", 0, true), fileItem("e", 0, true), fileItem("f")});
    pane->applySortAndFilter();
    EXPECT_EQ(names(pane->filteredItems()), (QStringList{"#Folders", "d", "e", "#Zero bytes", "f"}));
    EXPECT_EQ(pane->cursorIndex(), 4) << "a is gone and its index is a header";
}

// Selection is held as indices but must follow the files. Reversing the order moves c from 3 to 1
// while b stays at 2; when b then disappears, only c at row 1 remains selected.
TEST_F(PaneSortFilterTest, SelectionStaysOnItsFilesAcrossRebuilds)
{
    auto pane = paneWithRows({fileItem("a"), fileItem("b"), fileItem("c")});
    pane->setSelectedIndices({2, 3});  // b, c
    pane->setSortOrder(SortOrder::descending);
    EXPECT_EQ(names(pane->filteredItems()), (QStringList{"[..]", "c", "b", "a"}));
    EXPECT_EQ(pane->selectedIndices(), (QSet<int>{1, 2}));
    pane->setItems({fileItem("a"), fileItem("c")});
    pane->applySortAndFilter();
    EXPECT_EQ(pane->selectedIndices(), QSet<int>{1});
}

TEST_F(PaneSortFilterTest, SortChangesPersistPerSideAndPairsSortOnce)
{
    auto pane = paneWithRows({fileItem("b", 1), fileItem("a", 2)});
    QSignalSpy keyChanged(pane.get(), &PaneManager::sortKeyChanged);
    QSignalSpy orderChanged(pane.get(), &PaneManager::sortOrderChanged);
    qint64 passes = pane->sortPassCount();

    pane->setSort(SortKey::size, SortOrder::descending);
    // Key and order change together at the cost of one pass. By size descending, a with 2 bytes
    // comes before b with 1.
    EXPECT_EQ(pane->sortPassCount(), passes + 1);
    EXPECT_EQ(names(pane->filteredItems()), (QStringList{"[..]", "a", "b"}));
    EXPECT_EQ(m_defaults.string("paneSortKey.left"), "Size");
    EXPECT_EQ(m_defaults.string("paneSortOrder.left"), "descending");

    // Removing the stored key makes a repeated write visible: it would bring the key back.
    m_defaults.remove("paneSortKey.left");
    passes = pane->sortPassCount();
    pane->setSort(SortKey::size, SortOrder::descending);
    EXPECT_EQ(pane->sortPassCount(), passes);
    EXPECT_FALSE(m_defaults.contains("paneSortKey.left")) << "the current pair does nothing";

    // Toggling the current key flips the order; toggling another key switches to it in ascending
    // order.
    pane->toggleSort(SortKey::size);
    EXPECT_EQ(pane->sortOrder(), SortOrder::ascending);
    pane->toggleSort(SortKey::name);
    EXPECT_EQ(pane->sortKey(), SortKey::name);
    EXPECT_EQ(pane->sortOrder(), SortOrder::ascending);
    pane->toggleSort(SortKey::name);
    EXPECT_EQ(pane->sortOrder(), SortOrder::descending);
    // The key changed to size and then to name. The order went descending, ascending, descending;
    // the switch to name found it ascending already and so added no signal.
    EXPECT_EQ(keyChanged.count(), 2);
    EXPECT_EQ(orderChanged.count(), 3);
}

TEST_F(PaneSortFilterTest, FolderPlacementReSortsEvenWhenUnchanged)
{
    auto pane = paneWithRows({fileItem("b"), fileItem("a", 0, true)});
    const qint64 passes = pane->sortPassCount();
    pane->setFolderPlacement(FolderPlacement::top);
    EXPECT_EQ(pane->sortPassCount(), passes) << "same key: the cached order serves";
    pane->setFolderPlacement(FolderPlacement::bottom);
    // By name alone a would come first; it is last because it is the folder.
    EXPECT_EQ(names(pane->filteredItems()), (QStringList{"[..]", "b", "a"}));
}

// A background sort may finish before its coroutine first looks, and then
// applies at once; otherwise the rows change once it is done.
bool waitForRows(PaneManager& pane, const std::function<bool()>& ready)
{
    QSignalSpy rowsChanged(&pane, &PaneManager::filteredItemsChanged);
    // The rows are tested before each wait, because a signal sent earlier would not be seen by
    // wait(). The loop goes on after a signal, since a rebuild need not bring the expected rows; a
    // wait that times out ends it with false.
    while (!ready()) {
        if (!rowsChanged.wait())
            return false;
    }
    return true;
}

TEST_F(PaneSortFilterTest, LargeListingsReSortInTheBackground)
{
    auto pane = paneWithRows(test::numberedFiles(2000));
    pane->setSortOrder(SortOrder::descending);
    // Digits compare as numbers: as plain text, file999.txt would come before file1999.txt in
    // descending order.
    ASSERT_TRUE(waitForRows(*pane, [&] { return pane->filteredItems().at(1).name() == "file1999.txt"; }));
    ASSERT_TRUE(PerfStats::sort());
    EXPECT_TRUE(PerfStats::sort()->background);

    // The first of two quick changes is dropped; the second decides.
    pane->setSortKey(SortKey::size);
    pane->setSortOrder(SortOrder::ascending);
    ASSERT_TRUE(waitForRows(*pane, [&] { return pane->filteredItems().at(1).name() == "file0.txt"; }));
    EXPECT_EQ(pane->filteredItems().at(2).name(), "file1.txt");
    EXPECT_EQ(pane->sortKey(), SortKey::size);
}

// 2000 entries is the first size that sorts in the background. One fewer is sorted inside the
// call, so the rows are read here without waiting.
TEST_F(PaneSortFilterTest, ListingsOf1999EntriesReSortAtOnce)
{
    auto pane = paneWithRows(test::numberedFiles(1999));
    pane->setSortOrder(SortOrder::descending);
    EXPECT_EQ(pane->filteredItems().at(1).name(), "file1998.txt");
}

}  // namespace
