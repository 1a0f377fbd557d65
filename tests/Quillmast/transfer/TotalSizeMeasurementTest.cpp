/*
 * Measures the sizes of selected files and folders with TotalSizeMeasurement and checks the total
 * and the per-item results, each a byte count with a file count. The fixture's measure() runs one
 * measurement to its end and counts its progress calls. The providers decide how a folder is
 * sized: on disk for a local one, from a one-pass table where the provider offers it, or by
 * walking listings. Further cases cover a broken listing, links, loops and cancellation.
 */
#include "Quillmast/model/transfer/TotalSizeMeasurement.h"

#include "Quillmast/model/transfer/CancellationBox.h"
#include "TessalCore/core/BatchTreeSizing.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/MountBackedProvider.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalProvider.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/support/TempDir.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace totalSizeMeasurementTest {

namespace {

// Describes an item without touching the disk, so a test may give it any size or a path that does
// not exist.
FileItem entry(const QString& path, qint64 size, bool isFolder = false)
{
    FileItem item;
    item.setPath(path);
    item.setSize(size);
    item.setDirectory(isFolder);
    return item;
}

// Sizes folders in one pass from a table the test sets, or declines.
class OnePassProvider : public test::FakeListingProvider, public BatchTreeSizing
{
public:
    // No value means the provider declines and the folders must be walked; a table that lacks a
    // folder is still an answer.
    std::optional<QHash<QString, TreeSize>> table;
    int passes = 0;

    std::optional<QHash<QString, TreeSize>> treeSizes(const QStringList&,
                                                      std::shared_ptr<TransferCancellationToken>,
                                                      const ProgressCallback&) override
    {
        // Declined requests count too, so a test can tell that the provider was asked before the
        // walk began.
        ++passes;
        return table;
    }
};

// A mounted share whose folders lie where the test maps them.
class MountedShare : public test::FakeListingProvider, public MountBackedProvider
{
public:
    QHash<QString, QString> localPaths;

    std::optional<QString> resolvedLocalPath(const QString& path) const override
    {
        // An unmapped path gives no value rather than the empty string that value() would return
        // for it.
        if (!localPaths.contains(path))
            return std::nullopt;
        return localPaths.value(path);
    }
};

class TotalSizeMeasurementTest : public ::testing::Test
{
protected:
    BatchSizes measure(std::shared_ptr<TessalProvider> provider, const QList<FileItem>& items,
                       TotalSizeMeasurement::IsCancelled isCancelled = nullptr)
    {
        // Built anew for each call, so no result or cancellation carries over. The counter is
        // atomic because progress may be reported from another thread.
        TotalSizeMeasurement measurement(
            std::move(provider), std::move(isCancelled),
            [this](const SizeTotals&) { m_progressCalls.fetchAndAddOrdered(1); });
        return QCoro::waitFor(measurement.measure(items, std::make_shared<CancellationBox>()));
    }

    test::TempDir m_dir;
    QAtomicInt m_progressCalls;
};

TEST_F(TotalSizeMeasurementTest, FilesAloneAddTheirListedSizesWithoutProgress)
{
    auto local = std::make_shared<LocalProvider>(m_dir.path());
    // Neither path exists on disk, so the 42 bytes in 2 files can only come from the listed sizes,
    // 10 + 32.
    const BatchSizes sizes = measure(local, {entry("/x/a", 10), entry("/x/b", 32)});

    EXPECT_EQ(sizes.total, (SizeTotals{42, 2}));
    EXPECT_EQ(sizes.perItem.value("/x/b"), (SizeTotals{32, 1}));
    EXPECT_EQ(m_progressCalls.loadAcquire(), 0);
}

TEST_F(TotalSizeMeasurementTest, ALocalFolderIsWalkedOnDisk)
{
    ASSERT_EQ(mkdir(PathCodec::encode(m_dir("tree")).constData(), 0755), 0);
    const int fd = open(PathCodec::encode(m_dir("tree/f")).constData(), O_WRONLY | O_CREAT, 0644);
    // Gives the file a length of 7 bytes without writing any.
    ASSERT_EQ(ftruncate(fd, 7), 0);
    close(fd);
    auto local = std::make_shared<LocalProvider>(m_dir.path());

    // The folder's own listed size, 4096, must not be counted: the file in it gives 7 and the
    // listed file 3, so the total is 10 bytes in 2 files.
    const BatchSizes sizes = measure(local, {entry(m_dir("tree"), 4096, true), entry("/x/a", 3)});

    EXPECT_EQ(sizes.perItem.value(m_dir("tree")), (SizeTotals{7, 1}));
    EXPECT_EQ(sizes.total, (SizeTotals{10, 2}));
}

TEST_F(TotalSizeMeasurementTest, AListingThatFailsHalfWayKeepsWhatItCounted)
{
    auto remote = std::make_shared<test::FakeListingProvider>();
    // The listing delivers both entries and then fails. The file's 5 bytes stay counted and the
    // subfolder is still entered for 6 more, which makes 11, and the error does not reach the
    // caller.
    remote->setFolder("/r",
                      {{entry("/r/a", 5), entry("/r/sub", 0, true)},
                       nullptr,
                       0,
                       std::make_exception_ptr(TessalError::connectionFailed("reset"))});
    remote->setFolder("/r/sub", {{entry("/r/sub/b", 6)}, nullptr, 0, nullptr});

    const BatchSizes sizes = measure(remote, {entry("/r", 0, true)});

    EXPECT_EQ(sizes.total, (SizeTotals{11, 2}));
}

TEST_F(TotalSizeMeasurementTest, AListedLinkToAFolderIsNotEntered)
{
    auto remote = std::make_shared<test::FakeListingProvider>();
    // The item is marked both as a folder and as a link, and the link mark has to win; only the
    // file's 5 bytes remain.
    FileItem loop = entry("/r/loop", 0, true);
    loop.setSymlink(true);
    remote->setFolder("/r", {{entry("/r/a", 5), loop}, nullptr, 0, nullptr});

    EXPECT_EQ(measure(remote, {entry("/r", 0, true)}).total, (SizeTotals{5, 1}));
}

TEST_F(TotalSizeMeasurementTest, AFolderListedAgainThroughALoopIsEnteredOnce)
{
    for (const char* folder : {"real", "real/sub"})
        ASSERT_EQ(mkdir(PathCodec::encode(m_dir(folder)).constData(), 0755), 0);
    // The folders on disk are empty, so the sizes come from the listings; the mapping only tells
    // which listed paths are the same folder.
    auto share = std::make_shared<MountedShare>();
    // "/r/again" is "/r" itself, reached through a link the share lists as a folder.
    share->localPaths = {{"/r", m_dir("real")}, {"/r/sub", m_dir("real/sub")}, {"/r/again", m_dir("real")}};
    share->setFolder(
        "/r",
        {{entry("/r/a", 5), entry("/r/sub", 0, true), entry("/r/again", 0, true)}, nullptr, 0, nullptr});
    share->setFolder("/r/sub", {{entry("/r/sub/b", 6)}, nullptr, 0, nullptr});
    share->setFolder("/r/again",
                     {{entry("/r/again/a", 5), entry("/r/again/again", 0, true)}, nullptr, 0, nullptr});

    // /r gives 5 and /r/sub gives 6. Entering /r/again would count its file once more, for 16
    // bytes in 3 files.
    EXPECT_EQ(measure(share, {entry("/r", 0, true)}).total, (SizeTotals{11, 2}));
}

TEST_F(TotalSizeMeasurementTest, AOnePassTableSizesTheFoldersAndMissingOnesCountZero)
{
    auto remote = std::make_shared<OnePassProvider>();
    remote->table = QHash<QString, BatchTreeSizing::TreeSize>{{"/r/one", {100, 4}}};

    const BatchSizes sizes
        = measure(remote, {entry("/r/one", 0, true), entry("/r/two", 0, true), entry("/r/file", 9)});

    EXPECT_EQ(sizes.perItem.value("/r/one"), (SizeTotals{100, 4}));
    // value() returns a zero default for an absent key, so this holds whether or not an entry was
    // stored for the folder.
    EXPECT_EQ(sizes.perItem.value("/r/two"), SizeTotals{});
    // The table's 100 bytes in 4 files plus the listed file's 9 bytes make 109 in 5.
    EXPECT_EQ(sizes.total, (SizeTotals{109, 5}));
}

TEST_F(TotalSizeMeasurementTest, ADeclinedOnePassFallsBackToWalking)
{
    // The table is left unset, which makes the provider decline.
    auto remote = std::make_shared<OnePassProvider>();
    remote->setFolder("/r", {{entry("/r/a", 5)}, nullptr, 0, nullptr});

    EXPECT_EQ(measure(remote, {entry("/r", 0, true)}).total, (SizeTotals{5, 1}));
    EXPECT_EQ(remote->passes, 1);
}

TEST_F(TotalSizeMeasurementTest, CancelledBeforeTheStartMeasuresNothing)
{
    auto remote = std::make_shared<OnePassProvider>();
    remote->table = QHash<QString, BatchTreeSizing::TreeSize>{{"/r", {100, 4}}};

    const BatchSizes sizes = measure(remote, {entry("/r", 0, true), entry("/f", 3)}, [] { return true; });

    // Even the plain file of 3 bytes, which needs no walk, is left out once cancellation is seen.
    EXPECT_EQ(sizes.total, SizeTotals{});
    EXPECT_TRUE(sizes.perItem.isEmpty());
    // Cancellation is checked before the provider is asked, so no pass is started for a result
    // nobody wants.
    EXPECT_EQ(remote->passes, 0);
}

}  // namespace

}  // namespace totalSizeMeasurementTest
