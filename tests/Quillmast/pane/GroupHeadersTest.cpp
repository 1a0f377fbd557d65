/*
 * Checks how groupedWithHeaders() turns a flat list into rows where each group follows a header,
 * and how kindDescription() words an item's kind. The tests pass in a fixed current time and
 * compare the names of the resulting rows, in which a header shows as its title after a "#".
 * Together they pin down the order of the groups, the limits between them, the order of items
 * inside a group and the data a header carries.
 */
#include "Quillmast/model/pane/GroupHeaders.h"
#include "Quillmast/model/pane/KindDescriptions.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <gtest/gtest.h>

namespace groupHeadersTest {

namespace {

using test::fileItem;
using test::names;

// One second past midnight, so a grouping by the last 24 hours instead of calendar days would put
// yesterday's items under Today.
const QDateTime kNow(QDate(2024, 6, 15), QTime(0, 0, 1), Qt::UTC);

FileItem modifiedAt(const char* name, const QDateTime& date)
{
    FileItem item = fileItem(QString::fromUtf8(name));
    item.setModificationDate(date);
    return item;
}

TEST(GroupHeadersTest, AnEmptyListHasNoHeaders)
{
    const GroupedRows grouped = groupedWithHeaders({}, GroupBy::size, kNow);
    EXPECT_TRUE(grouped.items.isEmpty());
    EXPECT_EQ(grouped.headerCount, 0);
}

TEST(GroupHeadersTest, DatesFallIntoCalendarGroupsNewestFirst)
{
    // Day limits count from this midnight. Six days back is 9 June 00:00 and falls in the previous
    // 7 days; seven days and a minute back is 7 June 23:59 and falls in the previous 30.
    const QDateTime dayStart(QDate(2024, 6, 15), QTime(0, 0), Qt::UTC);
    const QList<FileItem> items{
        modifiedAt("y2019", QDateTime(QDate(2019, 5, 1), QTime(8, 0), Qt::UTC)),
        modifiedAt("lastMinuteOfYesterday", dayStart.addSecs(-60)),
        modifiedAt("weekAndAMinute", dayStart.addDays(-7).addSecs(-60)),
        modifiedAt("future", kNow.addDays(3)),
        modifiedAt("february", QDateTime(QDate(2024, 2, 1), QTime(8, 0), Qt::UTC)),
        modifiedAt("y2021", QDateTime(QDate(2021, 12, 31), QTime(8, 0), Qt::UTC)),
        modifiedAt("sixDaysAgo", dayStart.addDays(-6)),
        modifiedAt("thisMorning", dayStart),
    };
    // The input is shuffled, so the group order must come from the dates. A future date joins
    // Today, and "future" stays ahead of "thisMorning" as in the input. Earlier years get a header
    // only if they have items: 2021 and 2019, but not 2020.
    const GroupedRows grouped = groupedWithHeaders(items, GroupBy::dateModified, kNow);
    EXPECT_EQ(names(grouped.items),
              (QStringList{"#Today", "future", "thisMorning", "#Yesterday", "lastMinuteOfYesterday",
                           "#Previous 7 Days", "sixDaysAgo", "#Previous 30 Days", "weekAndAMinute",
                           "#Earlier This Year", "february", "#2021", "y2021", "#2019", "y2019"}));
    EXPECT_EQ(grouped.headerCount, 7);
}

struct SizeCase
{
    qint64 size;
    // A directory goes under Folders whatever its size.
    bool isDirectory;
    const char* title;
};

class SizeGroupTest : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(SizeGroupTest, UsesDecimalLimits)
{
    const GroupedRows grouped
        = groupedWithHeaders({fileItem("x", GetParam().size, GetParam().isDirectory)}, GroupBy::size, kNow);
    // One item gives two rows, its header and itself. Stopping here on a mismatch keeps first()
    // from reading an empty list.
    ASSERT_EQ(grouped.items.size(), 2);
    EXPECT_EQ(grouped.items.first().groupTitle(), QString::fromUtf8(GetParam().title));
}

// Units are decimal and a limit belongs to the group above it: 99,999 bytes is under 100 KB,
// 100,000 is not. Only a size of exactly 0 counts as zero bytes, so -5 lands in the group under
// 100 KB.
INSTANTIATE_TEST_SUITE_P(Limits, SizeGroupTest,
                         ::testing::Values(SizeCase{123456789, true, "Folders"}, SizeCase{0, true, "Folders"},
                                           SizeCase{0, false, "Zero bytes"},
                                           SizeCase{-5, false, "Under 100 KB"},
                                           SizeCase{99'999, false, "Under 100 KB"},
                                           SizeCase{100'000, false, "100 KB to 1 MB"},
                                           SizeCase{999'999, false, "100 KB to 1 MB"},
                                           SizeCase{1'000'000, false, "1 MB to 100 MB"},
                                           SizeCase{999'999'999, false, "100 MB to 1 GB"},
                                           SizeCase{1'000'000'000, false, "Over 1 GB"}));

TEST(GroupHeadersTest, SizeGroupsRunFromFoldersToLarge)
{
    const QList<FileItem> items{fileItem("big", 2'000'000'000), fileItem("empty"), fileItem("dir", 0, true),
                                fileItem("small", 10)};
    // Groups without items get no header, so the list goes straight from "Under 100 KB" to "Over 1
    // GB".
    EXPECT_EQ(names(groupedWithHeaders(items, GroupBy::size, kNow).items),
              (QStringList{"#Folders", "dir", "#Zero bytes", "empty", "#Under 100 KB", "small", "#Over 1 GB",
                           "big"}));
}

TEST(GroupHeadersTest, TagsGroupByFirstTagExactlyWithUntaggedLast)
{
    QList<FileItem> items{fileItem("a"), fileItem("b"), fileItem("c"), fileItem("d"), fileItem("e")};
    // Only the first tag decides, so c goes under "Red" despite its second tag. "red" and "Red"
    // stay apart. An empty tag list (b) and one never set (e) both mean untagged, and that group
    // comes last although "No Tags" would sort before "red".
    items[0].setTags(QStringList{"red"});
    items[1].setTags(QStringList{});
    items[2].setTags(QStringList{"Red", "Blue"});
    items[3].setTags(QStringList{"Blue"});
    const GroupedRows grouped = groupedWithHeaders(items, GroupBy::tags, kNow);
    EXPECT_EQ(names(grouped.items),
              (QStringList{"#Blue", "d", "#red", "a", "#Red", "c", "#No Tags", "b", "e"}));
    EXPECT_EQ(grouped.headerCount, 4);
}

TEST(GroupHeadersTest, KindTitlesStartUpperCaseAndMergeByThatFirstLetter)
{
    FileItem text = fileItem("notes.txt");
    text.setUniformType("text/plain");
    // The wording depends on the type descriptions available on the machine, so the expected title
    // is built from the result instead of being spelled out.
    const QString plainKind = kindDescription(text);
    ASSERT_FALSE(plainKind.isEmpty());
    const QList<FileItem> items{text, fileItem("folder", 0, true), fileItem("blob"), fileItem("more.txt")};
    QList<FileItem> typed = items;
    typed[3].setUniformType("text/plain");
    const GroupedRows grouped = groupedWithHeaders(typed, GroupBy::kind, kNow);
    // Only the first letter is raised and the rest is kept, so "plain text" would become "Plain
    // text".
    const QString title = plainKind.left(1).toUpper() + plainKind.mid(1);
    EXPECT_EQ(names(grouped.items),
              (QStringList{"#Document", "blob", "#Folder", "folder", "#" + title, "notes.txt", "more.txt"}));
}

TEST(GroupHeadersTest, HeadersCarryTheirCountAndADistinctPathInDisplayOrder)
{
    const QList<FileItem> items{fileItem("a", 5), fileItem("b"), fileItem("c", 7), fileItem("d", 0, true)};
    const GroupedRows grouped = groupedWithHeaders(items, GroupBy::size, kNow);
    QList<FileItem> headers;
    for (const FileItem& row : grouped.items) {
        if (row.isGroupHeader())
            headers.append(row);
    }
    ASSERT_EQ(headers.size(), 3);
    // Numbered from 0 in display order. /dev/null is not a directory, so no real entry can have a
    // path below it and clash with a header.
    for (int i = 0; i < headers.size(); ++i)
        EXPECT_EQ(headers.at(i).path(), QStringLiteral("/dev/null/.quillmast-group-%1").arg(i));
    // A header's size holds the number of items in its group, not bytes.
    EXPECT_EQ(headers.at(0).size(), 1);
    EXPECT_EQ(headers.at(2).size(), 2) << "a and c are under 100 KB";
    EXPECT_EQ(names(grouped.items),
              (QStringList{"#Folders", "d", "#Zero bytes", "b", "#Under 100 KB", "a", "c"}));
}

TEST(KindDescriptionsTest, ItemsWithoutTypeAreFoldersOrDocuments)
{
    EXPECT_EQ(kindDescription(fileItem("x", 0, true)), "Folder");
    EXPECT_EQ(kindDescription(fileItem("x")), "Document");
    FileItem unknown = fileItem("x");
    unknown.setUniformType("application/x-quillmast-unknown-type");
    // A type that has no description falls back to the text for documents.
    EXPECT_EQ(kindDescription(unknown), "Document");
    unknown.setDirectory(true);
    // The text is cached by type, so the directory flag set afterwards no longer matters. The
    // order of these checks is therefore part of the test.
    EXPECT_EQ(kindDescription(unknown), "Document") << "the first item of a type decides its cached text";
}

}  // namespace

}  // namespace groupHeadersTest
