/*
 * Checks the order that a sort job computes for a small hand-made listing, and the lookup tables
 * that makeSortJob puts into a job. sample() makes the items, jobFor() adds a key, an order, a
 * folder placement and tables written by hand, and sortedNames() turns the resulting indices back
 * into names. The parameterized test compares these with a written ascending list and derives the
 * descending list from it. The remaining tests cover complete ties, an empty listing, the builder,
 * and the agreement of naturalSortKey with naturalCompare.
 */
#include "Quillmast/model/pane/SortJob.h"
#include "Quillmast/model/pane/SortJobBuilder.h"
#include "TessalCore/core/NaturalCompare.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The day goes into March 2024 unchanged, so it must lie in 1 to 31. UTC keeps the result
// independent of the machine's time zone.
QDateTime day(int d)
{
    return QDateTime(QDate(2024, 3, d), QTime(9, 0), Qt::UTC);
}

// Two folders and five files whose every sortable field differs in a known way.
QList<FileItem> sample()
{
    QList<FileItem> items;
    // The returned reference points into the list, and the next append may move the items. Finish
    // setting fields through it before calling add again.
    auto add = [&](const char* name, qint64 size, bool dir, int modified) -> FileItem& {
        items.append(test::fileItem(QString::fromUtf8(name), size, dir));
        items.last().setModificationDate(day(modified));
        // Creation runs opposite to modification: modified on 1 means created on 29, modified on 7
        // means created on 23. A sort that read the wrong one of the two dates would give a
        // different order.
        items.last().setCreationDate(day(30 - modified));
        return items.last();
    };
    add("Beta", 4096, true, 3).setRelativePath("b");
    // The location ends in x10 here and in x2 for the photo. The expected order puts x2 first, so
    // the digits must compare as a number.
    add("file10.txt", 5, false, 5).setRelativePath("a/x10");
    add("alpha", 4096, true, 4).setRelativePath("a");
    FileItem& photo = add("Photo.JPG", 300, false, 1);
    photo.setRelativePath("a/x2");
    photo.setDateLastOpened(day(20));
    photo.setUniformType("image/jpeg");
    photo.setPosixPermissions(0600);
    FileItem& two = add("file2.txt", 5, false, 2);
    // The one explicit date added. The expected dateAdded order places the other items by their
    // modification date, so 28 puts file2.txt last although it was modified on 2.
    two.setDateAdded(day(28));
    two.setUniformType("text/plain");
    FileItem& image = add("image.jpg", 1, false, 7);
    image.setDateLastOpened(day(10));
    image.setUniformType("image/jpeg");
    add("README", 0, false, 6).setUniformType("text/plain");
    return items;
}

// The tables are keyed by path, and fileItem puts an item without a folder argument under /data,
// so the keys must be spelled that way. Renaming an item in sample() means renaming it here too.
SortJob jobFor(SortKey key, FolderPlacement placement, SortOrder order = SortOrder::ascending)
{
    SortJob job;
    job.items = sample();
    job.sortKey = key;
    job.sortOrder = order;
    job.folderPlacement = placement;
    // The two text kinds differ only in the case of their first letter. They are expected to tie,
    // which leaves file2.txt before file10.txt by name.
    job.kinds = {{"/data/Photo.JPG", "JPEG image"},
                 {"/data/image.jpg", "JPEG image"},
                 {"/data/README", "Document"},
                 {"/data/file2.txt", "plain text document"},
                 {"/data/file10.txt", "Plain text document"},
                 {"/data/alpha", "Folder"},
                 {"/data/Beta", "Folder"}};
    job.ownerNames = {{0, "root"}};
    job.groupNames = {{0, "wheel"}};
    // The higher number comes first in ascending order: image.jpg with 5, README with 3, Beta with
    // 1, then the items without an entry by name.
    job.gitPriority = {{"/data/README", 3}, {"/data/image.jpg", 5}, {"/data/Beta", 1}};
    // Several tags form one string, joined by U+0001. Items without an entry are expected after
    // the tagged ones when ascending.
    job.tagKeys = {{"/data/file10.txt", "Red"}, {"/data/Photo.JPG", QStringLiteral("Blue\u0001Red")}};
    return job;
}

QStringList sortedNames(const SortJob& job)
{
    QStringList names;
    // run() gives positions in job.items, not items, so they mean something only together with
    // that same list.
    for (int index : job.run())
        names.append(job.items.at(index).name());
    return names;
}

// The descending order: each band of the ascending order reversed in place.
QStringList reversedInBands(const QStringList& ascending, FolderPlacement placement)
{
    const QStringList folders{"alpha", "Beta"};
    if (placement == FolderPlacement::mixed)
        return QStringList(ascending.crbegin(), ascending.crend());
    QStringList first;
    QStringList second;
    // With top, folder names go to the first band; with bottom the comparison flips and the files
    // do. For top, "alpha, Beta, file2.txt, README" becomes "Beta, alpha, README, file2.txt".
    for (const QString& name : ascending)
        ((folders.contains(name) == (placement == FolderPlacement::top)) ? first : second).append(name);
    std::reverse(first.begin(), first.end());
    std::reverse(second.begin(), second.end());
    return first + second;
}

struct OrderCase
{
    SortKey key;
    FolderPlacement placement;
    QStringList ascending;
};

// GoogleTest finds this overload by argument-dependent lookup and prints a case with it instead of
// dumping the object's bytes.
void PrintTo(const OrderCase& c, std::ostream* os)
{
    *os << toRaw(c.key).toStdString() << " with folders " << toRaw(c.placement).toStdString();
}

class SortJobOrderTest : public ::testing::TestWithParam<OrderCase>
{
};

TEST_P(SortJobOrderTest, SortsAscendingAndReversesInsideEachBand)
{
    const OrderCase& c = GetParam();
    EXPECT_EQ(sortedNames(jobFor(c.key, c.placement)), c.ascending);
    // Ties must be mirrored too: size descending with folders on top gives Beta, alpha, then
    // Photo.JPG, file10.txt, file2.txt, image.jpg, README.
    EXPECT_EQ(sortedNames(jobFor(c.key, c.placement, SortOrder::descending)),
              reversedInBands(c.ascending, c.placement));
}

const QStringList folders{"alpha", "Beta"};

// Where a key gives equal values, the expected lists fall back to natural name order, as for
// file2.txt before file10.txt at 5 bytes each. Missing values do not share one end: an item
// without a last-opened date, type or extension comes first in its band, one without tags or git
// entry last. No sample item sets an owner or group, so those cases show plain name order.
INSTANTIATE_TEST_SUITE_P(
    Keys, SortJobOrderTest,
    ::testing::Values(
        OrderCase{SortKey::name, FolderPlacement::top,
                  folders + QStringList{"file2.txt", "file10.txt", "image.jpg", "Photo.JPG", "README"}},
        OrderCase{SortKey::name,
                  FolderPlacement::mixed,
                  {"alpha", "Beta", "file2.txt", "file10.txt", "image.jpg", "Photo.JPG", "README"}},
        OrderCase{SortKey::name, FolderPlacement::bottom,
                  QStringList{"file2.txt", "file10.txt", "image.jpg", "Photo.JPG", "README"} + folders},
        OrderCase{SortKey::size, FolderPlacement::top,
                  folders + QStringList{"README", "image.jpg", "file2.txt", "file10.txt", "Photo.JPG"}},
        OrderCase{SortKey::size,
                  FolderPlacement::mixed,
                  {"README", "image.jpg", "file2.txt", "file10.txt", "Photo.JPG", "alpha", "Beta"}},
        OrderCase{SortKey::date,
                  FolderPlacement::mixed,
                  {"Photo.JPG", "file2.txt", "Beta", "alpha", "file10.txt", "README", "image.jpg"}},
        OrderCase{SortKey::dateAdded,
                  FolderPlacement::top,
                  {"Beta", "alpha", "Photo.JPG", "file10.txt", "README", "image.jpg", "file2.txt"}},
        OrderCase{SortKey::dateCreated,
                  FolderPlacement::top,
                  {"alpha", "Beta", "image.jpg", "README", "file10.txt", "file2.txt", "Photo.JPG"}},
        OrderCase{SortKey::dateLastOpened, FolderPlacement::top,
                  folders + QStringList{"file2.txt", "file10.txt", "README", "image.jpg", "Photo.JPG"}},
        OrderCase{SortKey::kind,
                  FolderPlacement::mixed,
                  {"README", "alpha", "Beta", "image.jpg", "Photo.JPG", "file2.txt", "file10.txt"}},
        OrderCase{SortKey::type, FolderPlacement::top,
                  folders + QStringList{"file10.txt", "image.jpg", "Photo.JPG", "file2.txt", "README"}},
        OrderCase{SortKey::ext, FolderPlacement::top,
                  folders + QStringList{"README", "image.jpg", "Photo.JPG", "file2.txt", "file10.txt"}},
        OrderCase{SortKey::permissions,
                  FolderPlacement::mixed,
                  {"Photo.JPG", "file2.txt", "file10.txt", "image.jpg", "README", "alpha", "Beta"}},
        OrderCase{SortKey::location,
                  FolderPlacement::mixed,
                  {"file2.txt", "image.jpg", "README", "alpha", "Photo.JPG", "file10.txt", "Beta"}},
        OrderCase{SortKey::git,
                  FolderPlacement::mixed,
                  {"image.jpg", "README", "Beta", "alpha", "file2.txt", "file10.txt", "Photo.JPG"}},
        OrderCase{SortKey::tags, FolderPlacement::top,
                  folders + QStringList{"Photo.JPG", "file10.txt", "file2.txt", "image.jpg", "README"}},
        OrderCase{SortKey::owner, FolderPlacement::top,
                  folders + QStringList{"file2.txt", "file10.txt", "image.jpg", "Photo.JPG", "README"}},
        OrderCase{SortKey::group, FolderPlacement::bottom,
                  QStringList{"file2.txt", "file10.txt", "image.jpg", "Photo.JPG", "README"} + folders}));

TEST(SortJobTest, CompleteTiesKeepListingOrderAscendingAndReverseDescending)
{
    SortJob job;
    job.items = {test::fileItem("a.txt", 1, false, "/x"), test::fileItem("A.txt", 1, false, "/y"),
                 test::fileItem("a.txt", 1, false, "/z")};
    // Captures the job by reference, so the second call sees the order changed in between.
    auto paths = [&] {
        QStringList result;
        for (int index : job.run())
            result.append(job.items.at(index).path());
        return result;
    };
    EXPECT_EQ(paths(), (QStringList{"/x/a.txt", "/y/A.txt", "/z/a.txt"}));
    job.sortOrder = SortOrder::descending;
    EXPECT_EQ(paths(), (QStringList{"/z/a.txt", "/y/A.txt", "/x/a.txt"}));
}

TEST(SortJobTest, AnEmptyListSortsToNothing)
{
    SortJob job;
    EXPECT_TRUE(job.run().isEmpty());
    EXPECT_TRUE(job.runTimed().order.isEmpty());
}

TEST(SortJobBuilderTest, FillsOnlyTheTableOfItsKey)
{
    QList<FileItem> items = sample();
    // Positions follow sample(): 0 is Beta, 1 is file10.txt and 3 is Photo.JPG.
    items[0].setOwnerUID(::getuid());
    items[1].setOwnerUID(4000123);
    items[3].setTags(QStringList{"Blue", "Red"});
    const SortJob owner = makeSortJob(items, SortKey::owner, SortOrder::ascending, FolderPlacement::top);
    EXPECT_EQ(owner.ownerNames.value(4000123), "4000123") << "no such user: the decimal id";
    // The name of the user running the test is not known beforehand, so it must merely be present.
    EXPECT_FALSE(owner.ownerNames.value(::getuid()).isEmpty());
    EXPECT_TRUE(owner.kinds.isEmpty());
    EXPECT_TRUE(owner.tagKeys.isEmpty());

    const SortJob tags = makeSortJob(items, SortKey::tags, SortOrder::descending, FolderPlacement::mixed);
    EXPECT_EQ(tags.tagKeys.value("/data/Photo.JPG"), QStringLiteral("Blue\u0001Red"));
    EXPECT_EQ(tags.tagKeys.value("/data/README"), "");
    EXPECT_EQ(tags.sortOrder, SortOrder::descending);
    EXPECT_EQ(tags.folderPlacement, FolderPlacement::mixed);

    const SortJob kinds = makeSortJob(items, SortKey::kind, SortOrder::ascending, FolderPlacement::top);
    EXPECT_EQ(kinds.kinds.value("/data/alpha"), "Folder") << "no type";
    EXPECT_EQ(kinds.kinds.value("/data/file10.txt"), "Document");
    // The wording of the description is left open; it must exist and differ from the fallback that
    // the untyped file10.txt gets.
    EXPECT_FALSE(kinds.kinds.value("/data/README").isEmpty());
    EXPECT_NE(kinds.kinds.value("/data/README"), "Document") << "text/plain has a description";
}

TEST(NaturalSortKeyTest, OrdersExactlyAsTheNaturalCompare)
{
    const QStringList names{"file2",        "file10",     "File2", "a",      "B",       "_x",   "x y",
                            "x-y",          "10",         "9",     "\u00e9", "e",       "f",    "",
                            "a1b2",         "a1b10",      "a01",   "a1",     ".hidden", "Zeta", "zeta",
                            "\u4e2d\u6587", "\U0001F600", "1.10",  "1.9"};
    for (const QString& a : names) {
        for (const QString& b : names) {
            // Signs and zero are compared, not the returned numbers, so the two functions may
            // differ in magnitude. Each pair occurs in both directions, and each name also meets
            // itself.
            const int byKey = naturalSortKey(a).compare(naturalSortKey(b));
            const int byCompare = naturalCompare(a, b);
            EXPECT_EQ(byKey < 0, byCompare < 0) << a.toStdString() << " vs " << b.toStdString();
            EXPECT_EQ(byKey == 0, byCompare == 0) << a.toStdString() << " vs " << b.toStdString();
        }
    }
}

}  // namespace
