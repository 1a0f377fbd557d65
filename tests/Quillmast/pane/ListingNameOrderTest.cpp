#include "Quillmast/model/pane/ListingNameOrder.h"

#include "Quillmast/model/pane/PaneListingPipeline.h"
#include "Quillmast/model/pane/SortJob.h"
#include "Quillmast/model/pane/SortJobBuilder.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/runtime/BulkWork.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <numeric>

namespace {

// Names that collation treats apart (numbers, case, accents, other
// scripts, bytes that are not UTF-8), folders and links among them, and
// more plain files behind them than the order puts first, so that only the
// order can bring the first rows forward.
class NamedFolder
{
public:
    NamedFolder()
    {
        for (const char* name : {"file2", "file10", "File2", "file02", "10", "9", "a", "A", "_x", "x y",
                                 "caf\xc3\xa9", "Caf\xc3\xa9", "cafe",
                                 "\xc3\xa9"
                                 "cole",
                                 "Ecole",
                                 "Stra\xc3\x9f"
                                 "e",
                                 "\xce\xa9mega", "\xe6\x97\xa5\xe6\x9c\xac"})
            m_folder.file(QString::fromUtf8(name));
        m_folder.file(PathCodec::decode(QByteArrayView("caf\xe9")));
        m_folder.file(PathCodec::decode(QByteArrayView("bad\xff\xfe name")));
        for (const char* name : {"Zeta", "alpha", "beta10", "beta9", "\xc3\x89t\xc3\xa9"})
            m_folder.mkdir(QString::fromUtf8(name));
        m_folder.symlink(m_folder(QStringLiteral("alpha")), QStringLiteral("b-link-to-folder"));
        m_folder.symlink(m_folder(QStringLiteral("a")), QStringLiteral("B-link-to-file"));
        // Sorts after every name above in both directions but for a few.
        for (size_t i = 0; i < ListingNameOrder::kFirstRows + 100; ++i)
            m_folder.file(QStringLiteral("m%1").arg(i));
    }

    QString path() const { return m_folder.path(); }
    // Entries whose band only their status tells.
    static constexpr qsizetype kLinks = 2;

private:
    test::TempDir m_folder;
};

QStringList pathsInOrder(const QList<FileItem>& items, const QList<int>& order, qsizetype count)
{
    QStringList paths;
    for (qsizetype i = 0; i < std::min(count, order.size()); ++i)
        paths.append(items.at(order.at(i)).path());
    return paths;
}

QList<int> freshOrder(const QList<FileItem>& items, SortOrder order, FolderPlacement placement)
{
    return makeSortJob(items, SortKey::name, order, placement).run();
}

QList<FileItem> drain(AsyncStream<FileItem> stream)
{
    QList<FileItem> items;
    while (std::optional<FileItem> item = stream.next())
        items.append(std::move(*item));
    return items;
}

struct OrderCase
{
    SortOrder order;
    FolderPlacement placement;
};

void PrintTo(const OrderCase& c, std::ostream* os)
{
    *os << toRaw(c.order).toStdString() << " folders " << toRaw(c.placement).toStdString();
}

class ListingNameOrderTest : public ::testing::TestWithParam<OrderCase>
{
protected:
    NamedFolder m_folder;
};

// Whatever of the listing has arrived once the first entries are read, a
// fresh sort of it shows the first rows of the whole listing: a portion
// shown then already holds the final first screen.
TEST_P(ListingNameOrderTest, TheFirstRowsOfTheSortAreReadFirst)
{
    const OrderCase& c = GetParam();
    const ListingNameOrder order(c.order, c.placement);
    LocalProvider provider(QStringLiteral("/"));
    const QList<FileItem> items = drain(provider.lsInOrder(m_folder.path(), true, order.entryOrder()));
    const QList<FileItem> all = drain(provider.ls(m_folder.path(), true));
    ASSERT_EQ(items.size(), all.size()) << "every entry once";

    const qsizetype first = qsizetype(ListingNameOrder::kFirstRows);
    const qsizetype sure = first - NamedFolder::kLinks;
    const QList<FileItem> arrived = items.mid(0, first);
    EXPECT_EQ(pathsInOrder(arrived, freshOrder(arrived, c.order, c.placement), sure),
              pathsInOrder(items, freshOrder(items, c.order, c.placement), sure));
    QStringList listed;
    for (const FileItem& item : items)
        listed.append(item.path());
    QStringList expected;
    for (const FileItem& item : all)
        expected.append(item.path());
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected);
}

// Through the pipeline: at every portion the name keys handed out are the
// keys of the portion's names, so each portion's rows equal a fresh sort.
TEST_P(ListingNameOrderTest, EveryPortionCarriesTheKeysOfItsNames)
{
    const OrderCase& c = GetParam();
    test::TickingClock clock(std::chrono::milliseconds(100));
    PaneListingPipeline pipeline(clock, [] { return qint64(1); });
    PaneListingPipeline::Request request;
    request.provider = std::make_shared<LocalProvider>(QStringLiteral("/"));
    request.path = m_folder.path();
    request.generation = 1;
    request.showHiddenFiles = true;
    request.nameSort = PaneListingPipeline::Request::NameSort{c.order, c.placement};

    int portions = 0;
    QList<int> shown;
    const auto check = [&](const QList<FileItem>& items, const NameSortKeys& keys) {
        ++portions;
        const NameSortKeys fresh(items);
        ASSERT_EQ(keys.size(), items.size());
        for (qsizetype i = 0; i < items.size(); ++i)
            ASSERT_STREQ(keys.key(i), fresh.key(i)) << items.at(i).path().toStdString();
        SortJob merged = makeSortJob(items, SortKey::name, c.order, c.placement);
        merged.nameKeys = keys;
        merged.sortedPrefix = shown;
        shown = merged.run();
        EXPECT_EQ(pathsInOrder(items, shown, items.size()),
                  pathsInOrder(items, freshOrder(items, c.order, c.placement), items.size()));
    };
    const auto publish = [&](QList<FileItem> items, NameSortKeys keys, qint64) -> QCoro::Task<bool> {
        check(items, keys);
        co_return true;
    };
    const PaneListingPipeline::Result result = QCoro::waitFor(pipeline.list(request, publish));
    ASSERT_EQ(result.outcome, PaneListingPipeline::Outcome::finished);
    check(result.items, result.nameKeys);
    EXPECT_GE(portions, 2);
    // Once the names' ranks are made, a sort by name goes by them: the same rows.
    ASSERT_TRUE(waitForBulkWork(std::chrono::seconds(60)));
    ASSERT_TRUE(result.nameKeys.hasRanks());
    shown.clear();
    check(result.items, result.nameKeys);
}

INSTANTIATE_TEST_SUITE_P(EveryOrder, ListingNameOrderTest,
                         ::testing::Values(OrderCase{SortOrder::ascending, FolderPlacement::top},
                                           OrderCase{SortOrder::ascending, FolderPlacement::bottom},
                                           OrderCase{SortOrder::ascending, FolderPlacement::mixed},
                                           OrderCase{SortOrder::descending, FolderPlacement::top},
                                           OrderCase{SortOrder::descending, FolderPlacement::bottom},
                                           OrderCase{SortOrder::descending, FolderPlacement::mixed}));

// An entry that vanished between the names and its status leaves no gap:
// the records after it still get the keys of their own names.
TEST(ListingNameOrderKeysTest, AVanishedEntryShiftsNoKey)
{
    const ListingNameOrder order(SortOrder::ascending, FolderPlacement::mixed);
    const std::vector<QByteArray> names{"b", "a10", "a9", "gone", "c\xff"};
    const std::vector<size_t> positions
        = order.entryOrder()(names, std::vector<unsigned char>(names.size(), DT_REG));
    ASSERT_EQ(positions.size(), names.size());

    QList<FileItem> records;
    for (const size_t position : positions) {
        if (names[position] != "gone")
            records.append(test::fileItem(PathCodec::decode(names[position])));
    }
    NameSortKeys keys;
    for (const FileItem& record : records)
        order.appendKey(record, keys);
    const NameSortKeys fresh(records);
    ASSERT_EQ(keys.size(), fresh.size());
    for (qsizetype i = 0; i < keys.size(); ++i)
        EXPECT_STREQ(keys.key(i), fresh.key(i)) << records.at(i).name().toStdString();
    ASSERT_TRUE(waitForBulkWork(std::chrono::seconds(60)));
    EXPECT_TRUE(keys.hasRanks()) << "the records left keep their ranks";
    keys.append(QStringLiteral("another"));
    EXPECT_FALSE(keys.hasRanks()) << "a key made apart has no rank";
}

// How a folder's names reach the order: all at once when it is asked, or
// in runs while the folder is read, as large folders' do.
struct RunCase
{
    const char* label;
    // Names per run; 0 tells the order of none before it is asked.
    size_t runSize;
    SortOrder order;
    // Put before every name: keys that share a long start.
    const char* stem = "";
};

void PrintTo(const RunCase& c, std::ostream* os)
{
    *os << c.label << ' ' << toRaw(c.order).toStdString() << " stem '" << c.stem << "'";
}

class ListingNameOrderRunsTest : public ::testing::TestWithParam<RunCase>
{
protected:
    // Several chunks' worth of names, the hard ones spread over all of them.
    static std::vector<QByteArray> names(const QByteArray& stem)
    {
        const std::vector<QByteArray> hard{"file2",
                                           "file10",
                                           "File2",
                                           "file02",
                                           "10",
                                           "9",
                                           "a",
                                           "A",
                                           "caf\xc3\xa9",
                                           "Caf\xc3\xa9",
                                           "cafe",
                                           "\xc3\xa9"
                                           "cole",
                                           "Ecole",
                                           "\xce\xa9mega",
                                           "caf\xe9",
                                           "bad\xff\xfe name",
                                           "x y",
                                           "_x"};
        std::vector<QByteArray> names;
        for (int i = 0; i < 10000; ++i) {
            names.push_back(stem + "m" + QByteArray::number(i));
            if (i % 1000 == 0) {
                for (const QByteArray& name : hard)
                    names.push_back(stem + name + QByteArray::number(i / 1000));
            }
        }
        return names;
    }
};

// Heard in runs or not, the order puts the first rows first in the sort's
// order and the others in the folder's, and every record gets its own key.
TEST_P(ListingNameOrderRunsTest, TheOrderAndKeysDoNotDependOnTheRuns)
{
    const RunCase& c = GetParam();
    const ListingNameOrder order(c.order, FolderPlacement::mixed);
    const EntryOrder entryOrder = order.entryOrder();
    const std::vector<QByteArray> all = names(c.stem);
    std::vector<QByteArray> read;
    for (const QByteArray& name : all) {
        read.push_back(name);
        if (c.runSize > 0 && (read.size() % c.runSize == 0 || read.size() == all.size()))
            entryOrder.namesRead()(read, read.size() - ((read.size() - 1) % c.runSize + 1));
    }
    const std::vector<size_t> positions = entryOrder(all, std::vector<unsigned char>(all.size(), DT_REG));

    QList<FileItem> records;
    for (const QByteArray& name : all)
        records.append(test::fileItem(PathCodec::decode(name)));
    const NameSortKeys fresh(records);
    std::vector<size_t> first(all.size());
    std::iota(first.begin(), first.end(), size_t(0));
    std::stable_sort(first.begin(), first.end(), [&](size_t a, size_t b) {
        const int byName = std::strcmp(fresh.key(qsizetype(a)), fresh.key(qsizetype(b)));
        return c.order == SortOrder::descending ? byName > 0 : byName < 0;
    });
    first.resize(ListingNameOrder::kFirstRows);
    std::vector<size_t> expected = first;
    std::sort(first.begin(), first.end());
    for (size_t i = 0; i < all.size(); ++i) {
        if (!std::binary_search(first.begin(), first.end(), i))
            expected.push_back(i);
    }
    EXPECT_EQ(positions, expected);
    ASSERT_TRUE(entryOrder.decodedName());
    for (size_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(entryOrder.decodedName()(i), records.at(qsizetype(i)).name()) << all[i].constData();

    NameSortKeys keys;
    for (const size_t position : positions)
        order.appendKey(records.at(qsizetype(position)), keys);
    ASSERT_EQ(keys.size(), fresh.size());
    for (qsizetype i = 0; i < keys.size(); ++i)
        ASSERT_STREQ(keys.key(i), fresh.key(qsizetype(positions[size_t(i)])))
            << all[positions[size_t(i)]].constData();

    // The ranks order the keys exactly: up in key order, and apart only
    // where the keys differ.
    ASSERT_TRUE(waitForBulkWork(std::chrono::seconds(60)));
    ASSERT_TRUE(keys.hasRanks());
    std::vector<qsizetype> byKey(size_t(keys.size()));
    std::iota(byKey.begin(), byKey.end(), qsizetype(0));
    std::sort(byKey.begin(), byKey.end(), [&](qsizetype a, qsizetype b) { return keys.compare(a, b) < 0; });
    for (size_t i = 1; i < byKey.size(); ++i) {
        const bool tie = keys.compare(byKey[i - 1], byKey[i]) == 0;
        ASSERT_EQ(keys.rank(byKey[i]), keys.rank(byKey[i - 1]) + (tie ? 0 : 1)) << keys.key(byKey[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryRun, ListingNameOrderRunsTest,
    ::testing::Values(RunCase{"at once", 0, SortOrder::ascending},
                      RunCase{"at once", 0, SortOrder::descending},
                      RunCase{"runs of 1", 1, SortOrder::ascending},
                      RunCase{"runs of 1000", 1000, SortOrder::ascending},
                      RunCase{"runs of 1000", 1000, SortOrder::descending},
                      RunCase{"runs of 4096", 4096, SortOrder::ascending},
                      RunCase{"runs of 5000", 5000, SortOrder::descending},
                      RunCase{"runs of 1000", 1000, SortOrder::ascending, "IMG_2024-05-"},
                      RunCase{"runs of 1000", 1000, SortOrder::descending, "IMG_2024-05-"}));

}  // namespace
