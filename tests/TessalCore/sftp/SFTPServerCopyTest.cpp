/*
 * Copies files between two accounts of one test sshd with copyFile() and checks the route it
 * reports, the bytes that arrive and the names left in the destination folder. Tests that need a
 * source write it and call handOver() before copying. A plain copy from qmpass goes direct, while
 * a throttle in the current TransferScope, or an account whose key is refused, makes it streamed.
 * The source account's log backs up the reported route.
 */
#include "TessalCore/core/TessalError.h"
#include "TessalCore/sftp/ServerCopyRoute.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"
#include "TessalCore/transfer/TransferThrottle.h"
#include "tests/TessalCore/sftp/PeerAccount.h"
#include "tests/TessalCore/sftp/SFTPPeerSession.h"

#include <gtest/gtest.h>

namespace {

using test::PeerAccount;

// Copies between two accounts of the private sshd: qmpass's server-side ssh
// may log in to qmcopy with qmpass's own key, qmkey's may not.
class SFTPServerCopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const PeerAccount* account : {&m_from, &m_to}) {
            if (!account->failure().isEmpty())
                QM_PEER_DID_NOT_START(account->failure());
        }
    }

    // The size handed to copyFile() is that of the source read back, so the file has to exist
    // before the call. The destination is m_to whichever account the source is in.
    std::optional<ServerCopyRoute> copy(PeerAccount& from, const QString& name, const QString& target,
                                        QList<double>* fractions = nullptr)
    {
        return from.provider().copyFile(from.path(name), m_to.provider(), m_to.path(target),
                                        from.read(name).size(), [&](double fraction) {
                                            if (fractions)
                                                *fractions << fraction;
                                        });
    }

    static qsizetype countContaining(const QStringList& lines, const QString& text)
    {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const QString& line) { return line.contains(text); });
    }

    PeerAccount m_from{QStringLiteral("qmpass"), test::currentTestFolderName(QStringLiteral("from-"))};
    PeerAccount m_to{QStringLiteral("qmcopy"), test::currentTestFolderName(QStringLiteral("to-"))};
};

TEST_F(SFTPServerCopyTest, DirectRouteReplacesTheDestinationWithAnEqualFile)
{
    const QByteArray content = test::randomBytes(3 * 1024 * 1024 + 7);
    m_from.write(QStringLiteral("photo 1.jpg"), content);
    m_from.handOver();
    // A shell would split this name at the blank and expand the brackets, and a program could take
    // the leading dash for an option.
    m_to.write(QStringLiteral("-copy [1].jpg"), "older");
    m_to.handOver();

    EXPECT_EQ(copy(m_from, QStringLiteral("photo 1.jpg"), QStringLiteral("-copy [1].jpg")),
              ServerCopyRoute::direct);
    EXPECT_TRUE(m_to.read(QStringLiteral("-copy [1].jpg")) == content);
    EXPECT_EQ(m_to.names(), QStringList{QStringLiteral("-copy [1].jpg")});
    // The colon sets the success line apart from "direct unavailable (" and "direct failed (",
    // which other tests look for.
    EXPECT_EQ(countContaining(m_from.logLines(), QStringLiteral("server-to-server direct: ")), 1);
}

class SFTPServerStreamedCopyTest : public SFTPServerCopyTest, public ::testing::WithParamInterface<qsizetype>
{
};

// A cap rules out the direct route, which cannot be paced.
TEST_P(SFTPServerStreamedCopyTest, StreamedRouteWritesAnEqualFile)
{
    const QByteArray content = test::randomBytes(GetParam());
    m_from.write(QStringLiteral("data.bin"), content);
    m_from.handOver();

    QList<double> fractions;
    std::optional<ServerCopyRoute> route;
    {
        // The cap of 1 << 40 is far above the sizes copied here: what matters is that there is
        // one. The scope has to be alive during the copy, and route is declared outside it to be
        // checked afterwards.
        TransferScope scope(nullptr, std::make_shared<TransferThrottle>(qint64(1) << 40));
        route = copy(m_from, QStringLiteral("data.bin"), QStringLiteral("copy.bin"), &fractions);
    }
    EXPECT_EQ(route, ServerCopyRoute::streamed);
    EXPECT_TRUE(m_to.read(QStringLiteral("copy.bin")) == content);
    EXPECT_EQ(m_to.names(), QStringList{QStringLiteral("copy.bin")});
    // An ASSERT, because last() on an empty list is undefined. Even the empty file has to report
    // its end once.
    ASSERT_FALSE(fractions.isEmpty());
    EXPECT_EQ(fractions.last(), 1.0);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    // Without the colon this also matches the lines for a failed or unavailable direct route, so
    // not even an attempt may be logged.
    EXPECT_EQ(countContaining(m_from.logLines(), QStringLiteral("server-to-server direct")), 0);
}

// Zero covers a source with no bytes, where progress cannot come from dividing by the size;
// 2,097,155 bytes ends three past a MiB boundary.
INSTANTIATE_TEST_SUITE_P(Sizes, SFTPServerStreamedCopyTest, ::testing::Values(0, 2 * 1024 * 1024 + 3));

TEST_F(SFTPServerCopyTest, UnreachableDirectRouteIsRememberedForThatPair)
{
    PeerAccount keyed(QStringLiteral("qmkey"), test::currentTestFolderName(QStringLiteral("key-")));
    if (!keyed.failure().isEmpty())
        QM_PEER_DID_NOT_START(keyed.failure());
    const QByteArray content = test::randomBytes(100 * 1024);
    keyed.write(QStringLiteral("a.bin"), content);
    keyed.handOver();

    EXPECT_EQ(copy(keyed, QStringLiteral("a.bin"), QStringLiteral("1.bin")), ServerCopyRoute::streamed);
    // Same provider and same destination account as before: this copy should stream without trying
    // the direct route again, which the single "unavailable" line below confirms.
    EXPECT_EQ(copy(keyed, QStringLiteral("a.bin"), QStringLiteral("2.bin")), ServerCopyRoute::streamed);
    EXPECT_TRUE(m_to.read(QStringLiteral("1.bin")) == content);
    EXPECT_TRUE(m_to.read(QStringLiteral("2.bin")) == content);
    EXPECT_EQ(m_to.names(), (QStringList{QStringLiteral("1.bin"), QStringLiteral("2.bin")}));
    const QStringList lines = keyed.logLines();
    EXPECT_EQ(countContaining(lines, QStringLiteral("server-to-server direct unavailable (")), 1);
    EXPECT_EQ(countContaining(lines, QStringLiteral("server-to-server streamed: ")), 2);
}

TEST_F(SFTPServerCopyTest, AMissingSourceFailsWithTheServersWordsAndLeavesNothing)
{
    try {
        m_from.provider().copyFile(m_from.path(QStringLiteral("missing")), m_to.provider(),
                                   m_to.path(QStringLiteral("copy")));
        ADD_FAILURE() << "copied";
    } catch (const TessalError& error) {
        // A failed remote copy is reported as connectionFailed, not notFound, with the server's
        // own text kept in the description.
        EXPECT_EQ(error.kind(), TessalError::Kind::connectionFailed);
        EXPECT_TRUE(error.errorDescription().contains(QStringLiteral("No such file")))
            << error.errorDescription().toStdString();
    }
    EXPECT_EQ(m_to.names(), QStringList());
    EXPECT_EQ(countContaining(m_from.logLines(), QStringLiteral("server-to-server direct failed (")), 1);
}

TEST_F(SFTPServerCopyTest, CancelledRelayLeavesNoTemporaryFile)
{
    m_from.write(QStringLiteral("big.bin"), test::randomBytes(8 * 1024 * 1024));
    m_from.handOver();
    const auto token = std::make_shared<TransferCancellationToken>();
    try {
        TransferScope scope(nullptr, std::make_shared<TransferThrottle>(qint64(1) << 40));
        m_from.provider().copyFile(
            m_from.path(QStringLiteral("big.bin")), m_to.provider(), m_to.path(QStringLiteral("copy.bin")),
            8 * 1024 * 1024,
            [&](double fraction) {
                // Cancels from inside the progress callback, strictly between start and end. If
                // only 0 and 1 were reported, nothing would be cancelled and the ADD_FAILURE below
                // would trip.
                if (fraction > 0 && fraction < 1)
                    token->cancel();
            },
            token);
        ADD_FAILURE() << "not cancelled";
    } catch (const TessalError& error) {
        EXPECT_EQ(error.kind(), TessalError::Kind::operationCancelled);
    }
    // Neither the target nor a partly written file may remain.
    EXPECT_EQ(m_to.names(), QStringList());
}

}  // namespace
