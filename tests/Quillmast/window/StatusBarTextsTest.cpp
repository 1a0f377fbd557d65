/*
 * Tests the status bar in two steps: StatusBarValues gathers counts, sizes and the filter from a
 * pane's rows, and StatusBarTexts turns such numbers into the words shown. The text functions are
 * checked with plain numbers, the gathering with panes on fake listings. Some tests run both steps
 * in a row to check the final text.
 */
#include "Quillmast/model/window/StatusBarTexts.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <ostream>

namespace {

using test::fileItem;

struct ItemCountCase
{
    int count;
    QString filter;
    QString expected;
};

void PrintTo(const ItemCountCase& c, std::ostream* os)
{
    *os << c.count << " " << c.filter.toStdString();
}

class StatusBarItemCountTest : public ::testing::TestWithParam<ItemCountCase>
{
};

TEST_P(StatusBarItemCountTest, CountsWithTheFilter)
{
    EXPECT_EQ(StatusBarTexts::itemCount(GetParam().count, GetParam().filter), GetParam().expected);
}

// The noun follows the count, not the filter: 1 stays "1 item" with a filter behind it.
INSTANTIATE_TEST_SUITE_P(Cases, StatusBarItemCountTest,
                         ::testing::Values(ItemCountCase{0, {}, "0 items"}, ItemCountCase{1, {}, "1 item"},
                                           ItemCountCase{2, {}, "2 items"},
                                           ItemCountCase{42, "log", "42 items (Filtered: log)"},
                                           ItemCountCase{1, "a", "1 item (Filtered: a)"}));

TEST(StatusBarTexts, SelectionShowsTheTotalUntilSomethingIsSelected)
{
    // Nothing is selected, so the folder total is shown. Units are decimal: 1,200,000 bytes are
    // 1.2 MB.
    EXPECT_EQ(StatusBarTexts::selection(0, 0, 1'200'000), "1.2 MB");
    EXPECT_EQ(StatusBarTexts::selection(3, 1'200'000, 9'000'000), "3 selected (1.2 MB)");
    // The count decides, not the size: one selected empty file still replaces the total.
    EXPECT_EQ(StatusBarTexts::selection(1, 0, 50), "1 selected (0 bytes)");
}

TEST(StatusBarTexts, FreeSpaceHidesBelowOneByte)
{
    EXPECT_EQ(StatusBarTexts::freeSpace(0), std::nullopt);
    EXPECT_EQ(StatusBarTexts::freeSpace(-5), std::nullopt);
    EXPECT_EQ(StatusBarTexts::freeSpace(1), QStringLiteral("1 byte free"));
    EXPECT_EQ(StatusBarTexts::freeSpace(12'500'000'000), QStringLiteral("12.5 GB free"));
}

class StatusBarValuesTest : public test::PaneFixture
{
};

TEST_F(StatusBarValuesTest, CountsNeitherTheParentRowNorGroupHeaders)
{
    // Two files of the default size and one of 10 fall into two size groups. The pane then has six
    // rows: the parent, two headers and three files, of which only the files count.
    auto pane = paneWithRows({fileItem("a"), fileItem("b"), fileItem("c", 10)}, "/data");
    pane->setGroupBy(GroupBy::size);
    ASSERT_TRUE(pane->filteredItems().first().isParentDirectoryEntry());
    ASSERT_EQ(pane->groupHeaderCount(), 2);
    EXPECT_EQ(StatusBarValues::of(pane->rows()).itemCount, 3);
}

TEST_F(StatusBarValuesTest, AFilterSumsTheRowsShownInsteadOfTheFolderTotal)
{
    auto pane = paneWithRows({fileItem("a.txt", 10), fileItem("b.txt", 20), fileItem("c.log", 30),
                              fileItem("d.txt", 40), fileItem("e.txt", 50)});
    pane->setFilterText("txt");
    // Grouped rows carry their row counts as sizes; those are no bytes.
    pane->setGroupBy(GroupBy::size);
    const StatusBarValues values = StatusBarValues::of(pane->rows());
    EXPECT_EQ(values.itemCount, 4);
    // 10 + 20 + 40 + 50; the 30 of c.log is filtered out. The folder total would be 150.
    EXPECT_EQ(values.totalSize, 120);
    EXPECT_EQ(values.filterText, "txt");
    EXPECT_EQ(StatusBarTexts::itemCount(values.itemCount, values.filterText), "4 items (Filtered: txt)");
}

TEST_F(StatusBarValuesTest, SelectionTotalsComeFromThePane)
{
    auto provider = std::make_shared<test::FakeListingProvider>();
    provider->setFolder("/data", {{fileItem("a", 1000), fileItem("b", 2000), fileItem("c", 4000)}});
    auto pane = makePane(provider);
    QCoro::waitFor(pane->refresh());
    // Row 0 is the parent folder, so these are a and b: 1000 + 2000 bytes, shown as 3 KB.
    pane->setSelectedIndices({1, 2});
    StatusBarValues values = StatusBarValues::of(pane->rows());
    EXPECT_EQ(values.selectedCount, 2);
    EXPECT_EQ(StatusBarTexts::selection(values.selectedCount, values.selectedSize, values.totalSize),
              "2 selected (3 KB)");
    pane->deselectAll();
    // The values are a snapshot and do not follow the pane, so they are gathered again after the
    // selection is cleared.
    values = StatusBarValues::of(pane->rows());
    EXPECT_EQ(StatusBarTexts::selection(values.selectedCount, values.selectedSize, values.totalSize), "7 KB");
}

}  // namespace
