/*
 * Runs copies and moves through the transfer engine against a fake S3 server and then asks that
 * server which kinds of request it received. Reading the files back shows that the content is
 * right, while the request counts show which route was taken. The server is shared, so the fixture
 * resets it before connecting, and the engine, the log and the providers all work on one settings
 * store.
 */
#include "Quillmast/model/transfer/TransferEngine.h"

#include "Quillmast/model/transfer/TransferSettings.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/s3/S3Provider.h"
#include "tests/support/S3FakePeer.h"
#include "tests/support/TempDir.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

// A copy between a local pane and an S3 pane goes through the S3 provider's
// own upload and resumable download, not through whole-object reads and
// writes (checked at the small fake S3 of tests/peers/s3-fake.py).

namespace {

class S3TransferRouteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A server that did not start ends SetUp here, and gtest then skips the test body.
        if (!test::S3FakePeer::shared().isRunning())
            FAIL() << test::S3FakePeer::shared().failure().toStdString();
        test::S3FakePeer::shared().reset();
        m_s3->connect();
    }

    void copy(const std::shared_ptr<TessalProvider>& from, const QString& source,
              const std::shared_ptr<TessalProvider>& to, const QString& destination)
    {
        // The item comes from the source provider's own stat, so the source must exist before this
        // is called.
        QCoro::waitFor(m_engine.performCrossProviderCopy(request(from, from->stat(source), to, destination)));
    }

    // Takes a finished FileItem instead of a path, which lets a test describe a folder by hand.
    static ItemTransferRequest request(const std::shared_ptr<TessalProvider>& from, const FileItem& item,
                                       const std::shared_ptr<TessalProvider>& to, const QString& destination)
    {
        ItemTransferRequest r;
        r.item = item;
        r.destPath = destination;
        r.sourceProvider = from;
        r.destProvider = to;
        return r;
    }

    // A separate provider object with the same connection settings. The engine gets two distinct
    // providers and has to work out that they share a bucket.
    std::shared_ptr<S3Provider> secondPaneOnTheSameBucket()
    {
        auto provider = std::make_shared<S3Provider>(
            m_s3->connectionConfig(), QStringLiteral("/"),
            S3ProviderEnvironment{nullptr, nullptr, std::nullopt, &m_defaults, &m_log});
        provider->connect();
        return provider;
    }

    test::ScopedHome m_home;
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    DiagnosticLog m_log{m_dir(QStringLiteral("diagnostic.log")), &m_defaults};
    TransferEngine m_engine{m_defaults, m_log};
    std::shared_ptr<LocalProvider> m_local = std::make_shared<LocalProvider>(QStringLiteral("/"));
    std::shared_ptr<S3Provider> m_s3 = std::make_shared<S3Provider>(
        S3ConnectionConfig::minio(test::S3FakePeer::shared().endpoint(), QStringLiteral("key"),
                                  QStringLiteral("secret"), test::S3FakePeer::bucket()),
        QStringLiteral("/"), S3ProviderEnvironment{nullptr, nullptr, std::nullopt, &m_defaults, &m_log});
};

TEST_F(S3TransferRouteTest, ALargeFileGoesUpInPartsAndComesDownByRange)
{
    // Has to be set before the copies, in the store the engine was built with.
    TransferSettings(m_defaults).setResumeInterruptedTransfers(true);
    // One byte past the threshold is enough to call for an upload in parts. The odd byte at 12345
    // breaks the uniform content, so data put back at the wrong offset there would show.
    QByteArray content(S3Provider::multipartThreshold + 1, 'q');
    content[12345] = 'x';
    const QString local = m_dir.file(QStringLiteral("big.bin"), content);

    copy(m_local, local, m_s3, QStringLiteral("/big.bin"));
    copy(m_s3, QStringLiteral("/big.bin"), m_local, m_dir(QStringLiteral("back.bin")));

    const QJsonObject stats = test::S3FakePeer::shared().stats();
    EXPECT_EQ(stats.value(QLatin1String("uploadParts")).toInteger(), 5);
    // An open range from byte 0 means that even a download with nothing to resume goes through the
    // ranged request.
    EXPECT_EQ(stats.value(QLatin1String("ranges")).toArray().last().toString(), QStringLiteral("bytes=0-"));
    QFile back(m_dir(QStringLiteral("back.bin")));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_TRUE(back.readAll() == content);
}

// Two panes on one bucket copy and move folders with the server's own
// copies: no byte comes down or goes up.
TEST_F(S3TransferRouteTest, CopiesAndMovesWithinOneBucketStayOnTheServer)
{
    // The key "tree/" stands for the folder itself, so there are three objects to carry over, not
    // two.
    for (const char* key : {"tree/", "tree/a", "tree/b/c"})
        m_s3->write(QLatin1Char('/') + QString::fromUtf8(key), QByteArray("content of ") + key, false);
    const std::shared_ptr<S3Provider> other = secondPaneOnTheSameBucket();
    // Placed after the three writes and before the copies, so that the counts read below concern
    // the engine's work alone.
    test::S3FakePeer::shared().setFaults();
    FileItem folder;
    folder.setName(QStringLiteral("tree"));
    folder.setPath(QStringLiteral("/tree/"));
    folder.setDirectory(true);
    FileItem copied = folder;
    copied.setName(QStringLiteral("copy"));
    copied.setPath(QStringLiteral("/copy/"));

    QCoro::waitFor(m_engine.performCrossProviderCopy(request(m_s3, folder, other, QStringLiteral("/copy"))));
    // Depends on the copy before it, since its source is the /copy/ folder just made. It also runs
    // the other way, from the second provider to the first.
    QCoro::waitFor(m_engine.performCrossProviderMove(request(other, copied, m_s3, QStringLiteral("/moved"))));

    const QJsonObject stats = test::S3FakePeer::shared().stats();
    // Three objects are copied twice, once for the copy and once for the move, which makes six.
    EXPECT_EQ(stats.value(QLatin1String("copies")).toInteger(), 6);
    EXPECT_EQ(stats.value(QLatin1String("gets")).toInteger(), 0);
    EXPECT_EQ(stats.value(QLatin1String("puts")).toInteger(), 0);
    EXPECT_EQ(m_s3->read(QStringLiteral("/moved/b/c")), "content of tree/b/c");
    EXPECT_EQ(m_s3->read(QStringLiteral("/tree/a")), "content of tree/a");
    // The move has to remove its source, while the original tree read above stays in place.
    EXPECT_FALSE(m_s3->exists(QStringLiteral("/copy")));
}

}  // namespace
