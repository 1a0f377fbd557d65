/*
 * Moves files from an in-memory server to this disk and checks that each copy had left the write
 * cache by the time its source was removed. The engine calls rm on the source, RemovalWatching
 * passes the path to the shared RemovalRecord, and the record looks at the copy before the removal
 * goes ahead. The test then compares the record with the list of files moved. The cases cover a
 * single file and a folder, each with and without the server doing the download itself.
 */
#include "Quillmast/model/transfer/TransferEngine.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "tests/support/FaultyMemoryProvider.h"
#include "tests/support/TempDir.h"
#include "tests/support/TransferringMemoryProvider.h"
#include "tests/support/WriteBack.h"

#include <QCoro/QCoroTask>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <mutex>

namespace moveFlushTest {

namespace {

// Enough to leave a few pages waiting in the cache.
const QByteArray kPayload(64 * 1024, 'm');

// Whether the copy on this disk that each removed file of a server left was
// still waiting in the cache at the moment of its removal, by the path
// below the moved item.
class RemovalRecord
{
public:
    RemovalRecord(QString sourceRoot, QString copyRoot)
        : m_sourceRoot(std::move(sourceRoot))
        , m_copyRoot(std::move(copyRoot))
    {
    }

    void note(const QString& removed)
    {
        // For a moved folder /data/top, removing /data/top/sub/b.bin gives /sub/b.bin; for a
        // single file the removed path is the root itself and the key is empty.
        const QString below = removed.mid(m_sourceRoot.size());
        const QString copy = m_copyRoot + below;
        // Passes over folders, and also files whose copy is missing; such a file then lacks its
        // entry and the comparison in the test fails.
        if (!QFileInfo(copy).isFile())
            return;
        const std::optional<bool> waiting = test::awaitsWriteBack(copy);
        std::lock_guard lock(m_mutex);
        m_waiting.insert(below, waiting);
    }

    QMap<QString, std::optional<bool>> waitingAtRemoval() const
    {
        std::lock_guard lock(m_mutex);
        return m_waiting;
    }

private:
    QString m_sourceRoot;
    QString m_copyRoot;
    mutable std::mutex m_mutex;
    QMap<QString, std::optional<bool>> m_waiting;
};

// A memory server, with or without its own downloads, whose removals are
// recorded just before they happen.
template <typename Server> class RemovalWatching : public Server
{
public:
    explicit RemovalWatching(std::shared_ptr<RemovalRecord> record)
        : m_record(std::move(record))
    {
    }

    void rm(const QString& path, bool recursive) override
    {
        // Has to come before the real removal: afterwards the source would be gone, and the record
        // could no longer tell whether the copy was on the disk in time.
        m_record->note(path);
        Server::rm(path, recursive);
    }

private:
    std::shared_ptr<RemovalRecord> m_record;
};

const QStringList kFolder{QStringLiteral("top/a.bin"), QStringLiteral("top/sub/b.bin")};

struct MoveCase
{
    const char* name;
    // Below /data on the server; the first is what moves.
    QStringList files;
    QString moved;
    // The server downloads to this disk itself (its transfer ability).
    bool downloads;
};

class MoveFlushTest : public ::testing::TestWithParam<MoveCase>
{
protected:
    // Turns a TessalError into a value, so that the test can assert on it and print its text.
    static QCoro::Task<std::optional<TessalError>> outcomeOf(QCoro::Task<> task)
    {
        try {
            co_await task;
        } catch (const TessalError& error) {
            co_return error;
        }
        co_return std::nullopt;
    }

    test::ScopedHome m_home;
    test::TempDir m_dir;
    test::TempDir m_destination;
    // The log is built from the defaults and the engine from both, and members are built in the
    // order of their declaration, so this order matters.
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    DiagnosticLog m_log{m_dir(QStringLiteral("diagnostic.log")), &m_defaults};
    TransferEngine m_engine{m_defaults, m_log};
};

TEST_P(MoveFlushTest, EveryCopyOnThisDiskIsOnTheDiskBeforeItsSourceIsRemoved)
{
    // The probe lies in the destination folder because the answer depends on the file system that
    // holds the copies.
    if (!test::delaysAllocation(m_destination(QStringLiteral("probe"))))
        GTEST_SKIP() << "this file system writes at once: nothing waits in the cache";
    const QString root = QStringLiteral("/data/") + GetParam().moved;
    auto record = std::make_shared<RemovalRecord>(root, m_destination(GetParam().moved));
    std::shared_ptr<test::FaultyMemoryProvider> source;
    std::shared_ptr<test::TransferringMemoryProvider> downloader;
    // In the download cases both pointers share one server object; otherwise downloader stays
    // null, which later skips the check on transfers.
    if (GetParam().downloads)
        source = downloader = std::make_shared<RemovalWatching<test::TransferringMemoryProvider>>(record);
    else
        source = std::make_shared<RemovalWatching<test::FaultyMemoryProvider>>(record);
    source->addFolder(QStringLiteral("/data"));
    for (const QString& file : GetParam().files)
        source->addFile(QStringLiteral("/data/") + file, kPayload);

    ItemTransferRequest request;
    request.item = source->stat(root);
    request.destPath = m_destination(GetParam().moved);
    request.sourceProvider = source;
    request.destProvider = std::make_shared<LocalProvider>(QStringLiteral("/"));
    const std::optional<TessalError> failure
        = QCoro::waitFor(outcomeOf(m_engine.performCrossProviderMove(request)));

    ASSERT_FALSE(failure) << failure->what();
    QMap<QString, std::optional<bool>> expected;
    // Cut the way RemovalRecord::note cuts: top/a.bin becomes /a.bin, and f.bin an empty key. Only
    // a definite false matches, so a copy recorded with an empty optional fails as well.
    for (const QString& file : GetParam().files)
        expected.insert(file.mid(GetParam().moved.size()), false);
    EXPECT_EQ(record->waitingAtRemoval(), expected);
    // As many transfers as files shows that the server's own downloads were really used.
    if (downloader)
        EXPECT_EQ(downloader->transfers().size(), GetParam().files.size());
    EXPECT_FALSE(source->exists(root));
    for (const QString& file : GetParam().files) {
        QFile copy(m_destination(file));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << file.toStdString();
        EXPECT_EQ(copy.readAll(), kPayload);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Engine, MoveFlushTest,
    ::testing::Values(
        MoveCase{"File", {QStringLiteral("f.bin")}, QStringLiteral("f.bin"), false},
        MoveCase{"Folder", kFolder, QStringLiteral("top"), false},
        MoveCase{"FileDownloadedByTheServer", {QStringLiteral("f.bin")}, QStringLiteral("f.bin"), true},
        MoveCase{"FolderDownloadedByTheServer", kFolder, QStringLiteral("top"), true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace moveFlushTest
