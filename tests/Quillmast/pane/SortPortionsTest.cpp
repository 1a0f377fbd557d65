/*
 * Checks that the shortcuts for sorting a growing listing do not change its order. NameSortKeys
 * holds prepared keys for the names, and sortedPrefix hands a job the order of the previous,
 * shorter portion, so that the job can merge the new rows into it. Each test runs these over
 * portions of a generated listing and compares the result with a plain or fresh sort of the same
 * rows. Portions must grow from the front of one list, because the indices of the earlier order
 * have to name the same items in the later one.
 */
#include "Quillmast/model/pane/NameSortKeys.h"
#include "Quillmast/model/pane/PaneRowState.h"
#include "Quillmast/model/pane/SortJob.h"
#include "Quillmast/model/pane/SortJobBuilder.h"
#include "TessalCore/core/NaturalCompare.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/runtime/Clock.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace sortPortionsTest {

namespace {

// Names that collation treats apart: numbers (with leading zeros, long
// runs of digits), case, accents (composed and combining), punctuation,
// spaces and tabs, other scripts, names that are not UTF-8, and names alike
// past their first eight bytes.
QStringList tableOfNames()
{
    // The two names passed through PathCodec are raw bytes that are not valid UTF-8, so they
    // cannot be written as string literals like the others.
    return {QStringLiteral("file2"),
            QStringLiteral("file10"),
            QStringLiteral("File2"),
            QStringLiteral("file02"),
            QStringLiteral("file002.txt"),
            QStringLiteral("file1234567890123456789"),
            QStringLiteral("file1234567890123456788"),
            QStringLiteral("10"),
            QStringLiteral("9"),
            QStringLiteral("a"),
            QStringLiteral("A"),
            QStringLiteral("B"),
            QStringLiteral("_x"),
            QStringLiteral("x y"),
            QStringLiteral("x-y"),
            QStringLiteral("x.y"),
            QStringLiteral("café"),
            QStringLiteral("cafe"),
            QStringLiteral("Café"),
            QStringLiteral("CAFE\u0301"),
            QStringLiteral("école"),
            QStringLiteral("Ecole"),
            QStringLiteral("naïve"),
            QStringLiteral("Straße"),
            QStringLiteral("strasse"),
            QStringLiteral("Ωmega"),
            QStringLiteral("日本語"),
            QStringLiteral("\U0001F600 smile"),
            PathCodec::decode(QByteArrayView("caf\xe9")),
            PathCodec::decode(QByteArrayView("bad\xff\xfe name")),
            QStringLiteral("a-rather-long-common-stem-1"),
            QStringLiteral("a-rather-long-common-stem-01"),
            QStringLiteral("a-rather-long-common-stem-B"),
            QStringLiteral("a-rather-long-common-stem-b"),
            QStringLiteral(".hidden"),
            QStringLiteral("README"),
            QStringLiteral("FILE10"),
            QStringLiteral("x~y"),
            QStringLiteral("#1"),
            QStringLiteral("a\tb"),
            QStringLiteral("a\u0301b")};
}

QDateTime day(int d)
{
    // Wraps the number into 1 to 28, so any non-negative argument gives a valid day of March: 0
    // gives the 1st and 27 the 28th.
    return QDateTime(QDate(2024, 3, 1 + d % 28), QTime(9, 0), Qt::UTC);
}

// Every name several times over, each copy with other fields, so that
// every sort key both ties and differs across the listing. Each copy lies
// in a folder of its own: a listing's paths are unique, and the kind and
// tag tables go by path.
QList<FileItem> listing(int copies = 8)
{
    QList<FileItem> items;
    const QStringList names = tableOfNames();
    for (int copy = 0; copy < copies; ++copy) {
        for (qsizetype i = 0; i < names.size(); ++i) {
            // A running number across the copies, from which the fields below are taken by
            // remainder. The table has 41 names, and 41 shares no factor with the divisors used,
            // so the copies of one name drift through the remainders. The copies of file2 get n =
            // 0, 41, 82 and so on, hence sizes 0, 1, 2, and of these three just the first is a
            // folder.
            const int n = int(copy * names.size() + i);
            FileItem item
                = test::fileItem(names.at(i), n % 5, n % 7 == 0, QStringLiteral("/data/%1").arg(copy));
            item.setModificationDate(day(n % 4));
            item.setCreationDate(day(n % 6));
            item.setRelativePath(QStringLiteral("sub%1").arg(n % 3));
            item.setPosixPermissions(n % 2 ? 0644 : 0600);
            // Gives both a user that systems normally have, id 0, and a high id that is expected
            // to have no name.
            item.setOwnerUID(n % 3 == 0 ? 0 : 4000123);
            if (n % 4 == 0)
                item.setDateLastOpened(day(n % 9));
            if (n % 5 == 0)
                item.setTags(QStringList{n % 2 ? QStringLiteral("Red") : QStringLiteral("Blue")});
            if (n % 3 == 1)
                item.setUniformType(QStringLiteral("text/plain"));
            items.append(item);
        }
    }
    return items;
}

// The reference order, made without any prepared keys. It ignores folders and knows one direction,
// so it can be compared with nothing but an ascending sort with mixed placement. The stable sort
// matters: rows 0 and 41 are both file2, and their listing order must survive.
QList<int> plainNameOrder(const QList<FileItem>& items)
{
    QList<int> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return naturalCompare(items.at(a).name(), items.at(b).name()) < 0;
    });
    return order;
}

QStringList namesIn(const QList<FileItem>& items, const QList<int>& order)
{
    QStringList names;
    // The path is added because the name alone would hide two copies of it having changed places.
    for (const int row : order)
        names.append(items.at(row).name() + u'@' + items.at(row).path());
    return names;
}

TEST(NameSortKeysTest, OrderAsTheNaturalCompareDoes)
{
    const QStringList names = tableOfNames();
    QList<FileItem> items;
    for (const QString& name : names)
        items.append(test::fileItem(name));
    const NameSortKeys keys(items);
    // Stops the test here if a key is missing, since the loops below use the positions of the
    // names as positions in the key table.
    ASSERT_EQ(keys.size(), names.size());
    for (qsizetype a = 0; a < names.size(); ++a) {
        for (qsizetype b = 0; b < names.size(); ++b) {
            const int expected = naturalCompare(names.at(a), names.at(b));
            // Takes two positions in the table, not two names. As with the natural compare, the
            // sign and zero carry the meaning.
            const int actual = keys.compare(a, b);
            EXPECT_EQ(actual < 0, expected < 0)
                << names.at(a).toStdString() << " / " << names.at(b).toStdString();
            EXPECT_EQ(actual == 0, expected == 0)
                << names.at(a).toStdString() << " / " << names.at(b).toStdString();
        }
    }
}

TEST(NameSortKeysTest, AKeyCopiedFromAnotherTableComparesAsItsName)
{
    const QStringList names = tableOfNames();
    QList<FileItem> items;
    for (const QString& name : names)
        items.append(test::fileItem(name));
    const NameSortKeys made(items);
    NameSortKeys copied;
    // Copies from the back, so the key of name i lands at last - i: with 41 names, name 0 goes to
    // position 40. A comparison that relied on the position in the original table would fail.
    for (qsizetype i = names.size() - 1; i >= 0; --i)
        copied.append(made, i);
    const qsizetype last = names.size() - 1;
    for (qsizetype a = 0; a < names.size(); ++a) {
        for (qsizetype b = 0; b < names.size(); ++b)
            EXPECT_EQ(copied.compare(last - a, last - b), made.compare(a, b));
    }
}

// A name sort over keys made as the listing was read, at each portion
// that a growing listing shows, gives the rows a plain sort gives.
TEST(SortPortionsTest, ANameSortOfEveryPortionEqualsAPlainSort)
{
    const QList<FileItem> items = listing();
    QList<int> shown;
    for (const qsizetype portion : {qsizetype(1), qsizetype(37), qsizetype(120), items.size()}) {
        SortJob job
            = makeSortJob(items.mid(0, portion), SortKey::name, SortOrder::ascending, FolderPlacement::mixed);
        // Keys belong to rows by position, so they are made from exactly the items the job sorts.
        job.nameKeys = NameSortKeys(job.items);
        // Empty in the first round, then the order of the last portion: with 37 items the prefix
        // covers row 0, with 120 it covers rows 0 to 36.
        job.sortedPrefix = shown;
        shown = job.run();
        EXPECT_EQ(namesIn(job.items, shown), namesIn(job.items, plainNameOrder(job.items)))
            << portion << " items";
    }
}

QStringList pathsOf(const QList<FileItem>& rows)
{
    QStringList paths;
    for (const FileItem& row : rows)
        paths.append(row.path());
    return paths;
}

// Through a pane's rows: each portion of a growing listing, sorted on a
// worker with the keys made as it was read and merged into the rows shown,
// shows what a fresh sort of it gives.
TEST(SortPortionsTest, APanesPortionsShowTheRowsOfAFreshSort)
{
    ManualClock clock;
    PaneRowState rows(clock, [] { return PaneRowState::Surroundings{QStringLiteral("/data"), false}; });
    ASSERT_TRUE(rows.setSortOrder(SortOrder::descending));
    const QList<FileItem> items = listing(60);
    // Makes sure the last portion is larger than the one before it, which ends at the threshold
    // plus 64.
    ASSERT_GE(items.size(), PaneRowState::kBackgroundSortThreshold + 100);
    for (const qsizetype portion : {PaneRowState::kBackgroundSortThreshold,
                                    PaneRowState::kBackgroundSortThreshold + 64, items.size()}) {
        const QList<FileItem> shown = items.mid(0, portion);
        // The presorted order must be finished before showListing receives it, together with the
        // same rows. Waiting here makes the asynchronous step part of the loop.
        const auto presorted = QCoro::waitFor(rows.presort(shown, NameSortKeys(shown)));
        ASSERT_TRUE(presorted);
        rows.showListing(shown, 0, QStringLiteral("/data"), presorted);
        // Takes the key, order and placement from the pane's rows, so the fresh sort follows the
        // same settings. It gets neither keys nor a prefix.
        const SortJob fresh = makeSortJob(shown, rows.sortKey(), rows.sortOrder(), rows.folderPlacement());
        QStringList expected;
        for (const int row : fresh.run())
            expected.append(shown.at(row).path());
        EXPECT_EQ(pathsOf(rows.filteredItems()), expected) << portion << " items";
    }
}

struct PortionCase
{
    SortKey key;
    SortOrder order;
    FolderPlacement placement;
};

void PrintTo(const PortionCase& c, std::ostream* os)
{
    *os << toRaw(c.key).toStdString() << ' ' << toRaw(c.order).toStdString() << " folders "
        << toRaw(c.placement).toStdString();
}

// Binds the case type to the suite; the body needs no shared state.
class SortPortionsKeyTest : public ::testing::TestWithParam<PortionCase>
{
};

// Sorting only what a portion added and merging it into the rows already
// sorted gives the order of sorting the whole portion afresh.
TEST_P(SortPortionsKeyTest, MergingEachPortionIntoTheLastGivesTheFreshOrder)
{
    const PortionCase& c = GetParam();
    const QList<FileItem> items = listing();
    QList<int> shown;
    // Portion 0 tests an empty listing, and 5 a merge into an empty prefix. From there on each
    // round has both sorted and added rows, such as 5 and 59 at portion 64.
    for (const qsizetype portion :
         {qsizetype(0), qsizetype(5), qsizetype(64), qsizetype(200), items.size()}) {
        SortJob fresh = makeSortJob(items.mid(0, portion), c.key, c.order, c.placement);
        // These are items 35 and 58, absent from the first two portions and both present from 64
        // on, so a prioritized row also arrives through a merge. Set before the copy below, so
        // that both jobs share the table.
        fresh.gitPriority = {{QStringLiteral("/data/0/README"), 3}, {QStringLiteral("/data/1/cafe"), 5}};
        SortJob merged = fresh;
        merged.nameKeys = NameSortKeys(merged.items);
        merged.sortedPrefix = shown;
        // The merged order, not the fresh one, feeds the next round, as it would in a growing
        // listing.
        shown = merged.run();
        EXPECT_EQ(namesIn(items, shown), namesIn(items, fresh.run())) << portion << " items";
    }
}

// Gives 15 keys times 2 orders times 3 placements, 90 cases. The keys are listed by hand, so a new
// SortKey is tested here only once it is added.
std::vector<PortionCase> allCases()
{
    std::vector<PortionCase> cases;
    for (const SortKey key :
         {SortKey::name, SortKey::size, SortKey::date, SortKey::dateAdded, SortKey::dateCreated,
          SortKey::dateLastOpened, SortKey::kind, SortKey::type, SortKey::ext, SortKey::permissions,
          SortKey::location, SortKey::git, SortKey::tags, SortKey::owner, SortKey::group}) {
        for (const SortOrder order : {SortOrder::ascending, SortOrder::descending}) {
            for (const FolderPlacement placement :
                 {FolderPlacement::top, FolderPlacement::bottom, FolderPlacement::mixed})
                cases.push_back({key, order, placement});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryKey, SortPortionsKeyTest, ::testing::ValuesIn(allCases()));

}  // namespace

}  // namespace sortPortionsTest
