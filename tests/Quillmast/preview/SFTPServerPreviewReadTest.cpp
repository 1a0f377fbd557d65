/*
 * Reads two files over SFTP from a test peer and checks that a bounded read returns a small file
 * whole and cuts a large one just past its limit. The fixture creates both files before the test
 * body runs, and the reads share one account provider, so the last read also shows that stopping
 * early leaves it usable.
 */
#include "Quillmast/model/preview/RemotePreviewPlan.h"
#include "tests/TessalCore/sftp/PeerAccount.h"
#include "tests/TessalCore/sftp/SFTPPeerSession.h"
#include "tests/support/PeerRequired.h"

#include <gtest/gtest.h>

namespace {

// qmpass on the private sshd holds a small text and a sparse file far over
// the preview's text limit.
class SFTPServerPreviewReadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_account.failure().isEmpty())
            QM_PEER_DID_NOT_START(m_account.failure());
        m_account.write(QStringLiteral("notes.txt"), "remote notes\n");
        // Extending an empty file this way writes no data, so its bytes read back as zeros; the
        // count of NUL bytes in the test relies on that.
        m_account.run(QStringLiteral("truncate"),
                      {QStringLiteral("-s"), QStringLiteral("100M"), QStringLiteral("big")});
        m_account.handOver();
    }

    QString pathOf(const QString& name) const { return m_account.folder() + QLatin1Char('/') + name; }

    test::PeerAccount m_account{QStringLiteral("qmpass"),
                                test::currentTestFolderName(QStringLiteral("preview-"))};
};

TEST_F(SFTPServerPreviewReadTest, ReadsWholeSmallFilesAndStopsLargeOnesAtTheLimit)
{
    EXPECT_EQ(RemotePreviewPlan::boundedRead(m_account.provider(), pathOf("notes.txt"),
                                             RemotePreviewPlan::textThreshold),
              QByteArray("remote notes\n"));
    const QByteArray head = RemotePreviewPlan::boundedRead(m_account.provider(), pathOf("big"),
                                                           RemotePreviewPlan::textThreshold);
    // A cut read holds one byte more than the limit, which tells it apart from a file of exactly
    // the limit's length.
    EXPECT_EQ(head.size(), RemotePreviewPlan::textThreshold + 1);
    EXPECT_EQ(head.count('\0'), head.size());
    // The connection serves the next read after the stopped one.
    EXPECT_EQ(RemotePreviewPlan::boundedRead(m_account.provider(), pathOf("notes.txt"), 4),
              QByteArray("remot"));
}

}  // namespace
