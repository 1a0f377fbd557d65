/*
 * Drives LocalProvider through its public calls against real files: copy, move, resumable copy,
 * search and watch, plus its creation through the shared registry. The tests that touch the disk
 * each build a TempDir, hand absolute paths inside it to a provider opened on "/", and check the
 * result by reading the disk back with contentOf.
 */
#include "TessalCore/core/ProviderRegistry.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalProvider.h"

#include "tests/support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace localProviderTransferTest {

namespace {

using namespace std::chrono_literals;

// A file that cannot be opened reads as empty, so comparing with non-empty text also proves that
// the file exists.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(LocalProviderTransfers, CopiesAFolderTreeWithProgress)
{
    test::TempDir dir;
    dir.file(QStringLiteral("src/a.txt"), "alpha");
    dir.file(QStringLiteral("src/sub/b.txt"), "beta");
    LocalProvider provider(QStringLiteral("/"));
    qint64 lastBytes = 0;
    provider.cp(dir(QStringLiteral("src")), dir(QStringLiteral("dst")), false,
                [&](const OperationProgress& progress) { lastBytes = progress.bytesCompleted; });
    EXPECT_EQ(contentOf(dir(QStringLiteral("dst/a.txt"))), "alpha");
    EXPECT_EQ(contentOf(dir(QStringLiteral("dst/sub/b.txt"))), "beta");
    // The last report must cover the whole tree: "alpha" has 5 bytes and "beta" 4, so 9.
    EXPECT_EQ(lastBytes, 9);
}

TEST(LocalProviderTransfers, MoveRenamesAndRefusesToReplaceWithoutOverwrite)
{
    test::TempDir dir;
    dir.file(QStringLiteral("a.txt"), "new");
    dir.file(QStringLiteral("b.txt"), "old");
    LocalProvider provider(QStringLiteral("/"));
    // With overwrite false the existing target makes mv throw, and b.txt must keep its old
    // content.
    EXPECT_THROW(provider.mv(dir(QStringLiteral("a.txt")), dir(QStringLiteral("b.txt")), false, {}),
                 TessalError);
    EXPECT_EQ(contentOf(dir(QStringLiteral("b.txt"))), "old");
    provider.mv(dir(QStringLiteral("a.txt")), dir(QStringLiteral("b.txt")), true, {});
    EXPECT_EQ(contentOf(dir(QStringLiteral("b.txt"))), "new");
    EXPECT_FALSE(QFile::exists(dir(QStringLiteral("a.txt"))));
}

TEST(LocalProviderTransfers, ResumableCopyLandsTheWholeFile)
{
    test::TempDir dir;
    // The odd 17 bytes past 3 MiB leave a short tail, so a copy that handles only full blocks
    // would fail the comparison.
    const QByteArray data(3 * 1024 * 1024 + 17, 'q');
    dir.file(QStringLiteral("big.bin"), data);
    LocalProvider provider(QStringLiteral("/"));
    provider.copyFileResumable(dir(QStringLiteral("big.bin")), dir(QStringLiteral("copy.bin")), {});
    EXPECT_EQ(contentOf(dir(QStringLiteral("copy.bin"))), data);
    // The partial file next to the target must be gone once the copy is complete.
    EXPECT_FALSE(QFile::exists(dir(QStringLiteral("copy.bin.qmpart"))));
}

TEST(LocalProviderTransfers, SearchFindsNamesBelowTheFolder)
{
    test::TempDir dir;
    dir.file(QStringLiteral("one/report.txt"));
    dir.file(QStringLiteral("two/notes.md"));
    LocalProvider provider(QStringLiteral("/"));
    SearchOptions options;
    options.recursive = true;
    options.maxResults = 10;
    const auto found = provider.search(QStringLiteral("report"), dir.path(), options).drain();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().path(), dir(QStringLiteral("one/report.txt")));
}

TEST(LocalProviderTransfers, DisconnectEndsTheWatchStreams)
{
    test::TempDir dir;
    LocalProvider provider(QStringLiteral("/"));
    auto stream = provider.watch(dir.path());
    // next() blocks, so it waits on another thread. Whether disconnect() comes before or after
    // that call begins, the stream must end.
    auto next = std::async(std::launch::async, [&] { return stream.next(); });
    provider.disconnect();
    ASSERT_EQ(next.wait_for(30s), std::future_status::ready);
    EXPECT_FALSE(next.get().has_value());
}

TEST(LocalProviderTransfers, TheRegistryMakesLocalProvidersForFile)
{
    auto provider = ProviderRegistry::shared().provider(QUrl(QStringLiteral("FILE:///tmp")));
    ASSERT_TRUE(provider);
    // typeid on a reference to a polymorphic type gives the type of the object itself, here the
    // concrete provider.
    const TessalProvider& made = *provider;
    EXPECT_TRUE(typeid(made) == typeid(LocalProvider));
}

}  // namespace localProviderTransferTest
