/*
 * Drives a TransferEngine between an in-memory server provider and the local disk, and checks that
 * files pass through the provider's own transfer calls. The fixture's down and up build a request,
 * copy runs it under an optional cancellation token and hands a failure back as a value, and the
 * provider's record of transfers shows what the engine asked for. Sources must exist before a
 * request is built, because building it calls stat. The parameterized part cancels in the middle
 * of a file, once in each direction.
 */
#include "Quillmast/model/transfer/TransferEngine.h"

#include "Quillmast/model/transfer/TransferSettings.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"
#include "tests/support/TempDir.h"
#include "tests/support/TransferringMemoryProvider.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>

namespace transferAbilityTest {

namespace {

using Direction = test::TransferringMemoryProvider::Transfer::Direction;

// A file that can't be opened reads as empty, so compare the result with non-empty content when
// its existence matters.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A provider the engine knows only by its transfer ability, against the
// local disk: every file goes through the ability, and its cancel comes from
// the binding the caller had when it started the copy.
class TransferAbilityTest : public ::testing::Test
{
protected:
    TransferAbilityTest() { m_server->addFolder(QStringLiteral("/srv")); }

    // The values are positional: item, destination path, source provider, destination provider,
    // then the rest. stat runs at once, so the item must already be on the server.
    ItemTransferRequest down(const QString& item, const QString& local)
    {
        return {m_server->stat(item), m_dir(local), m_server, m_local, false, {}, 0};
    }
    ItemTransferRequest up(const QString& local, const QString& item)
    {
        return {m_local->stat(m_dir(local)), item, m_local, m_server, false, {}, 0};
    }

    // QCoro::waitFor never returns from a task that throws: catch it inside.
    static QCoro::Task<std::optional<TessalError>> outcomeOf(QCoro::Task<> task)
    {
        // Only TessalError becomes a value; another exception type would still leave the task.
        try {
            co_await task;
        } catch (const TessalError& error) {
            co_return error;
        }
        co_return std::nullopt;
    }
    // The copy under token, bound as a batch binds it: around the start.
    std::optional<TessalError> copy(const ItemTransferRequest& request,
                                    std::shared_ptr<TransferCancellationToken> token = {})
    {
        // The optional lets the task be created inside the block below and awaited after it, when
        // the scope is already gone.
        std::optional<QCoro::Task<std::optional<TessalError>>> copying;
        {
            const TransferScope scope(std::move(token), nullptr);
            // A QCoro task starts running when it is called, so the engine gets to its first
            // suspension while the token is still bound.
            copying.emplace(outcomeOf(m_engine.performCrossProviderCopy(request)));
        }
        return QCoro::waitFor(std::move(*copying));
    }

    QStringList transferredPaths(Direction direction) const
    {
        QStringList paths;
        for (const auto& transfer : m_server->transfers())
            if (transfer.direction == direction)
                paths << transfer.path;
        // Sorted so that the expected lists don't depend on the order in which the files were
        // transferred.
        paths.sort();
        return paths;
    }

    // Members are built in this order and destroyed in reverse: the defaults and the log need
    // m_dir, and the engine needs both of them.
    test::ScopedHome m_home;
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    DiagnosticLog m_log{m_dir(QStringLiteral("diagnostic.log")), &m_defaults};
    TransferEngine m_engine{m_defaults, m_log};
    std::shared_ptr<test::TransferringMemoryProvider> m_server
        = std::make_shared<test::TransferringMemoryProvider>();
    std::shared_ptr<LocalProvider> m_local = std::make_shared<LocalProvider>(QStringLiteral("/"));
};

TEST_F(TransferAbilityTest, AFolderComesDownFileByFileThroughTheAbility)
{
    m_server->addFile(QStringLiteral("/srv/tree/a.txt"), "alpha");
    m_server->addFile(QStringLiteral("/srv/tree/sub/b.txt"), "beta");

    EXPECT_FALSE(copy(down(QStringLiteral("/srv/tree"), QStringLiteral("tree"))));

    EXPECT_EQ(contentOf(m_dir(QStringLiteral("tree/a.txt"))), "alpha");
    EXPECT_EQ(contentOf(m_dir(QStringLiteral("tree/sub/b.txt"))), "beta");
    EXPECT_EQ(transferredPaths(Direction::download),
              (QStringList{QStringLiteral("/srv/tree/a.txt"), QStringLiteral("/srv/tree/sub/b.txt")}));
}

TEST_F(TransferAbilityTest, AFolderGoesUpFileByFileThroughTheAbility)
{
    m_dir.file(QStringLiteral("tree/a.txt"), "alpha");
    m_dir.file(QStringLiteral("tree/sub/b.txt"), "beta");

    EXPECT_FALSE(copy(up(QStringLiteral("tree"), QStringLiteral("/srv/tree"))));

    EXPECT_EQ(m_server->contentOf(QStringLiteral("/srv/tree/a.txt")), "alpha");
    EXPECT_EQ(m_server->contentOf(QStringLiteral("/srv/tree/sub/b.txt")), "beta");
    EXPECT_EQ(transferredPaths(Direction::upload),
              (QStringList{QStringLiteral("/srv/tree/a.txt"), QStringLiteral("/srv/tree/sub/b.txt")}));
}

TEST_F(TransferAbilityTest, AFileCarriesItsSizeModificationAndTheResumeDecision)
{
    m_defaults.set(TransferSettings::resumeInterruptedKey, true);
    // Exactly the minimum size, which must already count as large enough to resume; the one-byte
    // file is the counterpart that must not.
    const QByteArray large(TransferSettings::resumeMinimumBytes, 'x');
    m_server->addFile(QStringLiteral("/srv/large"), large);
    m_server->addFile(QStringLiteral("/srv/small"), "s");

    EXPECT_FALSE(copy(down(QStringLiteral("/srv/large"), QStringLiteral("large"))));
    EXPECT_FALSE(copy(down(QStringLiteral("/srv/small"), QStringLiteral("small"))));
    // Uploads the file that the first copy brought down, so this line depends on that copy.
    EXPECT_FALSE(copy(up(QStringLiteral("large"), QStringLiteral("/srv/large-again"))));

    const auto transfers = m_server->transfers();
    // The copies ran one after another, so the indexes follow the calls: 0 is large down, 1 is
    // small down, 2 is large up. ASSERT stops the test before a short list is indexed.
    ASSERT_EQ(transfers.size(), 3);
    const FileTransferRequest& largeDown = transfers[0].request;
    EXPECT_EQ(largeDown.sizeHint, std::optional<qint64>(large.size()));
    EXPECT_EQ(largeDown.modified, m_server->stat(QStringLiteral("/srv/large")).modificationDate());
    EXPECT_TRUE(largeDown.resume);
    EXPECT_FALSE(largeDown.overwrite);
    EXPECT_FALSE(transfers[1].request.resume);
    EXPECT_TRUE(transfers[2].request.resume);
    EXPECT_EQ(contentOf(m_dir(QStringLiteral("large"))), large);
    EXPECT_EQ(m_server->contentOf(QStringLiteral("/srv/large-again")), large);
}

// The token is cancelled before the second piece of the file, inside the
// provider's own transfer, which sees it only through the binding.
struct CancelCase
{
    const char* name;
    Direction direction;
};

// The base already is a ::testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class TransferAbilityCancelTest : public TransferAbilityTest, public ::testing::WithParamInterface<CancelCase>
{
};

TEST_P(TransferAbilityCancelTest, TheBoundTokenStopsTheProvidersTransferAndNothingArrives)
{
    const QByteArray content(64, 'c');
    m_server->addFile(QStringLiteral("/srv/f"), content);
    // The source is put on both sides, so either direction finds one under the same name.
    m_dir.file(QStringLiteral("f"), content);
    auto token = std::make_shared<TransferCancellationToken>();
    std::atomic<int> pieces = 0;
    // 64 bytes in 8-byte pieces would take 8 pieces, so a cancel at the second falls well inside
    // the file.
    m_server->setPieceBytes(8);
    m_server->setPieceHook([&] {
        if (++pieces == 2)
            token->cancel();
    });
    const bool downward = GetParam().direction == Direction::download;

    const std::optional<TessalError> failure
        = copy(downward ? down(QStringLiteral("/srv/f"), QStringLiteral("arrived"))
                        : up(QStringLiteral("f"), QStringLiteral("/srv/arrived")),
               token);

    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), TessalError::Kind::operationCancelled);
    // A count above 2 would mean that the provider went on with further pieces after the cancel.
    EXPECT_EQ(pieces, 2);
    EXPECT_EQ(m_server->transfers().size(), 1);
    if (downward)
        EXPECT_FALSE(QFileInfo::exists(m_dir(QStringLiteral("arrived"))));
    else
        EXPECT_FALSE(m_server->contentOf(QStringLiteral("/srv/arrived")));
}

INSTANTIATE_TEST_SUITE_P(Ability, TransferAbilityCancelTest,
                         ::testing::Values(CancelCase{"Download", Direction::download},
                                           CancelCase{"Upload", Direction::upload}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace transferAbilityTest
