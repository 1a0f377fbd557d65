/*
 * Exercises the rows of a pane without a pane: a listing goes in through showListing(), and the
 * arranged rows come out of filteredItems() with the parent row first if the surroundings ask for
 * one. Changing a setting and applying it are separate calls, and setters return whether the value
 * changed. Cursor and selection are row indices, but they are carried over by path when the rows
 * move.
 */
#include "Quillmast/model/pane/PaneRowState.h"

#include "TessalCore/runtime/Clock.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using test::fileItem;
using test::names;

// Stands in for the pane by supplying the folder and the parent row flag through a callback.
class PaneRowStateTest : public ::testing::Test
{
protected:
    PaneRowState::Surroundings surroundings() const { return {QStringLiteral("/data"), m_parentRow}; }

    ManualClock m_clock;
    bool m_parentRow = true;
    // Declared last, since it takes the clock and a callback that reads m_parentRow. The flag is
    // read through the fixture, so a test can change it between two arrangements.
    PaneRowState m_rows{m_clock, [this] { return surroundings(); }};
};

TEST_F(PaneRowStateTest, ArrangesTheListingUnderTheSortFilterAndSurroundings)
{
    m_rows.showListing({fileItem("b.txt", 2), fileItem("a.txt", 1), fileItem("c.jpg", 3)}, 6,
                       QStringLiteral("/data"));
    EXPECT_EQ(names(m_rows.filteredItems()), (QStringList{"[..]", "a.txt", "b.txt", "c.jpg"}));
    EXPECT_EQ(m_rows.listedFolder(), QStringLiteral("/data"));
    EXPECT_EQ(m_rows.totalSize(), 6);

    // The filter ignores case: "TXT" keeps the two .txt files, and the parent row stays although
    // it does not match.
    ASSERT_TRUE(m_rows.setFilterText(QStringLiteral("TXT")));
    m_rows.applySortAndFilter();
    EXPECT_EQ(names(m_rows.filteredItems()), (QStringList{"[..]", "a.txt", "b.txt"}));

    // The new flag is picked up by applySortChange(), and the filter is still in force, so c.jpg
    // stays out.
    m_parentRow = false;
    ASSERT_TRUE(m_rows.setSortOrder(SortOrder::descending));
    m_rows.applySortChange();
    EXPECT_EQ(names(m_rows.filteredItems()), (QStringList{"b.txt", "a.txt"}));
}

TEST_F(PaneRowStateTest, ASettingAssignedAgainAnnouncesNothing)
{
    QSignalSpy sortKeyChanged(&m_rows, &PaneRowState::sortKeyChanged);
    EXPECT_TRUE(m_rows.setSortKey(SortKey::size));
    EXPECT_FALSE(m_rows.setSortKey(SortKey::size));
    // Grouping by none is the initial value, so assigning it is no change.
    EXPECT_FALSE(m_rows.setGroupBy(GroupBy::none));
    EXPECT_EQ(sortKeyChanged.count(), 1);
}

TEST_F(PaneRowStateTest, CursorAndSelectionFollowTheirPathsThroughASortChange)
{
    m_rows.showListing({fileItem("a"), fileItem("b"), fileItem("c")}, 0, QStringLiteral("/data"));
    // Row 0 is the parent row, so the cursor is on a and the selection holds a and b. In
    // descending order a moves to row 3 and b to row 2, which gives {2, 3}.
    m_rows.setCursorIndex(1);
    m_rows.setSelectedIndices({1, 2});
    ASSERT_TRUE(m_rows.setSortOrder(SortOrder::descending));
    m_rows.applySortChange();

    EXPECT_EQ(names(m_rows.filteredItems()), (QStringList{"[..]", "c", "b", "a"}));
    EXPECT_EQ(m_rows.cursorRowPath(), QStringLiteral("/data/a"));
    EXPECT_EQ(m_rows.selectedIndices(), (QSet<int>{2, 3}));
}

TEST_F(PaneRowStateTest, ALaterListingGetsBackTheSelectionAndCursorByPath)
{
    m_rows.showListing({fileItem("a"), fileItem("b")}, 0, QStringLiteral("/data"));
    // The new entry "0" sorts first and pushes a to row 2 and b to row 3. The path that is no
    // longer listed is dropped from the selection.
    m_rows.showListing({fileItem("0"), fileItem("a"), fileItem("b")}, 0, QStringLiteral("/data"));
    m_rows.restoreSelection({QStringLiteral("/data/b"), QStringLiteral("/data/gone")},
                            QStringLiteral("/data/a"));
    EXPECT_EQ(m_rows.selectedIndices(), QSet<int>{3});
    EXPECT_EQ(m_rows.cursorIndex(), 2);
}

TEST_F(PaneRowStateTest, APresortedOrderServesOnlyUnderTheSettingsItWasSortedWith)
{
    const QList<FileItem> items = test::numberedFiles(PaneRowState::kBackgroundSortThreshold);
    EXPECT_FALSE(QCoro::waitFor(m_rows.presort(items.mid(0, 10)))) << "a small listing sorts in place";

    std::optional<PaneRowState::Presorted> presorted = QCoro::waitFor(m_rows.presort(items));
    ASSERT_TRUE(presorted);
    qint64 passes = m_rows.sortPassCount();
    m_rows.showListing(items, 0, QStringLiteral("/data"), presorted);
    EXPECT_EQ(m_rows.sortPassCount(), passes) << "the presorted order is taken";
    QStringList ascending = names(m_rows.filteredItems()).mid(1);

    // Sorted while the order is still ascending, so the change on the next line makes this result
    // stale. It must be ignored at the cost of one more pass, or the rows would come out in the
    // old order.
    presorted = QCoro::waitFor(m_rows.presort(items));
    ASSERT_TRUE(m_rows.setSortOrder(SortOrder::descending));
    passes = m_rows.sortPassCount();
    m_rows.showListing(items, 0, QStringLiteral("/data"), presorted);
    EXPECT_EQ(m_rows.sortPassCount(), passes + 1) << "sorted again under the new order";
    std::reverse(ascending.begin(), ascending.end());
    EXPECT_EQ(names(m_rows.filteredItems()).mid(1), ascending);
}

TEST_F(PaneRowStateTest, ClearingTheListingDropsItsRowsAndGitState)
{
    m_rows.showListing({fileItem("a")}, 5, QStringLiteral("/data"));
    m_rows.setGitSnapshot(GitStatusSnapshot(QStringLiteral("/data"), std::nullopt, {}));
    m_rows.clearListing();
    EXPECT_TRUE(m_rows.items().isEmpty());
    EXPECT_EQ(m_rows.totalSize(), 0);
    EXPECT_FALSE(m_rows.gitSnapshot());
    // The parent row comes from the surroundings and not from the listing, so it remains.
    EXPECT_EQ(names(m_rows.filteredItems()), QStringList{"[..]"});
}

}  // namespace
