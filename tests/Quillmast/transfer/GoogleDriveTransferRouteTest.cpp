/*
 * Drives a real TransferEngine between the local disk and a Drive provider that talks to a fake
 * peer. SetUp() clears the peer and connects the provider; copy() then runs one transfer to its
 * end and returns the fractions reported on the way. The test sends a file and a tree up, reads
 * them back through the provider, inspects the upload requests the peer logged, and finally
 * fetches the file to compare it byte for byte.
 */
#include "Quillmast/model/transfer/TransferEngine.h"

#include "TessalCore/cloud/GoogleDriveProvider.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "tests/support/GoogleDriveFakePeer.h"
#include "tests/support/TempDir.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>

#include <gtest/gtest.h>

// F5 from the local pane to a Google Drive pane and back: a file goes up as
// one multipart upload of known length with progress, a folder tree file by
// file, and comes down again (checked at the fake of
// tests/peers/gdrive-fake.py).

namespace {

class GoogleDriveTransferRouteTest : public ::testing::Test
{
protected:
    // The peer is shared, so it is reset before use, and the token is allowed before connect()
    // needs it. If the peer is not running, FAIL() leaves SetUp() and googletest skips the test
    // body.
    void SetUp() override
    {
        if (!fake().isRunning())
            FAIL() << fake().failure().toStdString();
        fake().reset();
        fake().allowToken(QStringLiteral("test-token"));
        m_drive->connect();
    }

    static test::GoogleDriveFakePeer& fake() { return test::GoogleDriveFakePeer::shared(); }

    std::vector<double> copy(const std::shared_ptr<TessalProvider>& from, const QString& source,
                             const std::shared_ptr<TessalProvider>& to, const QString& destination)
    {
        std::vector<double> fractions;
        ItemTransferRequest request;
        // Taken from the source provider, so one helper serves both directions.
        request.item = from->stat(source);
        request.destPath = destination;
        request.sourceProvider = from;
        request.destProvider = to;
        request.progress = [&fractions](double fraction, int) { fractions.push_back(fraction); };
        // Blocks until the transfer is over, which keeps the local list captured by the progress
        // callback alive for as long as it is written to.
        QCoro::waitFor(m_engine.performCrossProviderCopy(request));
        return fractions;
    }

    // Declared first, so it is set up before the members below are built and torn down after them.
    test::ScopedHome m_home;
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    DiagnosticLog m_log{m_dir(QStringLiteral("diagnostic.log")), &m_defaults};
    TransferEngine m_engine{m_defaults, m_log};
    std::shared_ptr<TessalProvider> m_local = std::make_shared<LocalProvider>(QStringLiteral("/"));
    std::shared_ptr<TessalProvider> m_drive = fake().provider();
};

TEST_F(GoogleDriveTransferRouteTest, FilesAndTreesGoUpAndComeBack)
{
    // 3145735 bytes: the odd 7 keep the size off a round block boundary, where a lost tail could
    // go unseen.
    const QByteArray content(3 * 1024 * 1024 + 7, 'g');
    const QString report = m_dir.file(QStringLiteral("report.bin"), content);
    m_dir.mkdir(QStringLiteral("tree/sub"));
    m_dir.file(QStringLiteral("tree/a.txt"), "a");
    m_dir.file(QStringLiteral("tree/sub/b.txt"), "bb");

    const std::vector<double> fractions = copy(m_local, report, m_drive, QStringLiteral("/report.bin"));
    copy(m_local, m_dir(QStringLiteral("tree")), m_drive, QStringLiteral("/tree"));

    ASSERT_FALSE(fractions.empty());
    EXPECT_EQ(fractions.back(), 1.0);
    // A plain comparison, since EXPECT_EQ would print megabytes of content on a mismatch.
    EXPECT_TRUE(m_drive->read(QStringLiteral("/report.bin")) == content);
    EXPECT_EQ(m_drive->read(QStringLiteral("/tree/sub/b.txt")), QByteArray("bb"));
    // The log holds the other requests too, so only those to the upload path are examined, for the
    // report and the tree's files alike.
    for (const QJsonValue& entry : fake().log()) {
        const QJsonObject request = entry.toObject();
        if (request.value("path").toString() != QLatin1String("/upload/drive/v3/files"))
            continue;
        const QJsonObject headers = request.value("headers").toObject();
        EXPECT_FALSE(headers.contains("transfer-encoding"));
        // A missing header would read as 0 and fail against the size the peer recorded for a
        // request with a body.
        EXPECT_EQ(headers.value("content-length").toString().toLongLong(), request.value("size").toInteger());
    }

    // Lands under a new name, so the comparison cannot pass by reading the original report.bin.
    copy(m_drive, QStringLiteral("/report.bin"), m_local, m_dir(QStringLiteral("back.bin")));
    QFile back(m_dir(QStringLiteral("back.bin")));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_TRUE(back.readAll() == content);
}

}  // namespace
