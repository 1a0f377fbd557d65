/*
 * Copies members of a real tar.gz to the local disk through the transfer engine and compares what
 * arrives byte for byte. The constructor writes the archive and connects its provider; copy then
 * looks up a member, starts the engine's copy inside a transfer scope and waits for it. A failure
 * comes back as a value instead of an exception, so a test can check its kind and then look at
 * what is left in the out folder.
 */
#include "Quillmast/model/transfer/TransferEngine.h"

#include "TessalCore/archive/TarArchiveProvider.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"
#include "tests/TessalCore/archive/ArchiveTestTools.h"
#include "tests/support/TempDir.h"

#include <QCoro/QCoroTask>
#include <QDir>

#include <gtest/gtest.h>

namespace {

// Members of a tar.gz copied to the local disk by the transfer engine, which
// reaches the archive only through its provider's abilities.
class ArchiveTransferRouteTest : public ::testing::Test
{
protected:
    ArchiveTransferRouteTest()
    {
        // Counting lines fill at least 3 MiB with content that keeps changing, so a lost, repeated
        // or swapped block would not compare equal.
        for (int i = 0; m_large.size() < 3 * 1024 * 1024; ++i)
            m_large += QByteArray::number(i) + '\n';
        test::writeArchive(m_dir(QStringLiteral("x.tar.gz")), QStringLiteral("w:gz"),
                           {{"tree/a.txt", "alpha"}, {"tree/sub/b.txt", "beta"}, {"large.bin", m_large}});
        // The archive has to be on disk before the provider connects to it.
        m_archive->connect();
        m_dir.mkdir(QStringLiteral("out"));
    }

    // Turns a thrown TessalError into a result, with nullopt for success. Other exceptions still
    // pass through to the waiting test.
    static QCoro::Task<std::optional<TessalError>> outcomeOf(QCoro::Task<> task)
    {
        try {
            co_await task;
        } catch (const TessalError& error) {
            co_return error;
        }
        co_return std::nullopt;
    }
    std::optional<TessalError> copy(const QString& member, const QString& local,
                                    std::shared_ptr<TransferCancellationToken> token = {})
    {
        const ItemTransferRequest request{m_archive->stat(member), m_dir(local), m_archive, m_local, false, {}, 0};
        // The task is created inside the block below but awaited after it, so it needs a place
        // that outlives the scope.
        std::optional<QCoro::Task<std::optional<TessalError>>> copying;
        {
            const TransferScope scope(std::move(token), nullptr);
            // A QCoro task begins running as soon as it is called, so the copy starts while the
            // scope with the token is in force. The scope is gone again before the wait, but the
            // request lives until the wait returns.
            copying.emplace(outcomeOf(m_engine.performCrossProviderCopy(request)));
        }
        return QCoro::waitFor(std::move(*copying));
    }
    QStringList arrived() const
    {
        // Hidden entries are listed too, so a leftover partial file with a dot name would be
        // noticed.
        return QDir(m_dir(QStringLiteral("out"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    test::ScopedHome m_home;
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    DiagnosticLog m_log{m_dir(QStringLiteral("diagnostic.log")), &m_defaults};
    TransferEngine m_engine{m_defaults, m_log};
    QByteArray m_large;
    std::shared_ptr<TarArchiveProvider> m_archive
        = std::make_shared<TarArchiveProvider>(m_dir(QStringLiteral("x.tar.gz")));
    std::shared_ptr<LocalProvider> m_local = std::make_shared<LocalProvider>(QStringLiteral("/"));
};

TEST_F(ArchiveTransferRouteTest, FilesAndFoldersArriveWholeAndKeepWhatWasThere)
{
    // An empty result means that the copy succeeded.
    EXPECT_FALSE(copy(QStringLiteral("/large.bin"), QStringLiteral("out/large.bin")));
    EXPECT_FALSE(copy(QStringLiteral("/tree"), QStringLiteral("out/tree")));

    EXPECT_EQ(test::readBytes(m_dir(QStringLiteral("out/large.bin"))), m_large);
    EXPECT_EQ(test::readBytes(m_dir(QStringLiteral("out/tree/a.txt"))), QByteArray("alpha"));
    EXPECT_EQ(test::readBytes(m_dir(QStringLiteral("out/tree/sub/b.txt"))), QByteArray("beta"));

    m_dir.file(QStringLiteral("out/kept.txt"), "mine");
    const std::optional<TessalError> refused = copy(QStringLiteral("/tree/a.txt"), QStringLiteral("out/kept.txt"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), TessalError::Kind::alreadyExists);
    EXPECT_EQ(test::readBytes(m_dir(QStringLiteral("out/kept.txt"))), QByteArray("mine"));
    // The refused copy left neither a partial file nor a renamed one beside kept.txt.
    EXPECT_EQ(arrived(), (QStringList{"kept.txt", "large.bin", "tree"}));
}

TEST_F(ArchiveTransferRouteTest, ACancelledCopyLeavesNothing)
{
    auto token = std::make_shared<TransferCancellationToken>();
    // Cancelled before the copy starts, so the engine meets a token that is already cancelled.
    token->cancel();

    const std::optional<TessalError> failure = copy(QStringLiteral("/large.bin"), QStringLiteral("out/large.bin"), token);

    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), TessalError::Kind::operationCancelled);
    EXPECT_TRUE(arrived().isEmpty());
}

}  // namespace
