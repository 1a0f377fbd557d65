/*
 * Sends a file just above the multipart threshold through the provider and back, and compares the
 * bytes. Each test runs twice, with the bool parameter choosing the way the upload is done, so
 * both ways have to meet the same expectations. The provider gets its own settings and log in a
 * temporary directory, which keeps the upload records of one test away from the next. The second
 * test also stops a download partway and continues it from the partial file.
 */
#include "TessalCore/local/PartialFiles.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/s3/S3Provider.h"
#include "TessalCore/s3/S3UploadRecords.h"
#include "TessalCore/transfer/TransferCancellationToken.h"

#include "tests/support/S3Peer.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace s3ServerTransferTest {

// Large transfers through s3rver behind the tests' Signature V4 check: parts
// and ranges signed as real S3 wants them.

namespace {

// A file that cannot be opened gives empty content, which then fails the comparison with the
// expected bytes.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Multiplying by 31 alone repeats every 256 bytes, so blocks of equal size would look alike. The
// second term adds one after every 4093 bytes: byte 256 is 0 like byte 0, but byte 4096 is 1.
// Parts that are swapped or put at a wrong offset therefore change the content.
QByteArray patterned(qsizetype size)
{
    // The bytes may start out undefined because the loop writes every one of them.
    QByteArray content(size, Qt::Uninitialized);
    // Through data(): test code is unoptimised, and [] checks for sharing each byte.
    char* const out = content.data();
    for (qsizetype i = 0; i < content.size(); ++i)
        out[i] = char((i * 31 + i / 4093) & 0xff);
    return content;
}

class S3ServerTransferTest : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (!test::S3Peer::shared().isRunning())
            FAIL() << test::S3Peer::shared().failure().toStdString();
        m_provider.connect();
    }

    static S3ConnectionConfig config()
    {
        const test::S3Peer& peer = test::S3Peer::shared();
        return S3ConnectionConfig::minio(peer.endpoint(), peer.accessKeyId(), peer.secretAccessKey(),
                                         test::S3Peer::bucket());
    }

    const QString m_path = QLatin1Char('/') + test::S3Peer::uniquePrefix(QStringLiteral("transfer"))
        + QStringLiteral("big.bin");
    // The order of these members matters: the settings and the log need the directory, the log
    // points to the settings, and the provider points to both. Each is built after what it uses
    // and destroyed before it.
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    DiagnosticLog m_log{m_dir(QStringLiteral("diagnostic.log")), &m_defaults};
    S3Provider m_provider{config(), QStringLiteral("/"),
                          S3ProviderEnvironment{nullptr, nullptr, std::nullopt, &m_defaults, &m_log}};
};

TEST_P(S3ServerTransferTest, AFileAboveTheThresholdGoesUpInPartsAndComesBackIdentical)
{
    // Five bytes over the threshold are enough to make the upload go in parts, and they keep the
    // size from being a round number.
    const QByteArray content = patterned(S3Provider::multipartThreshold + 5);
    const QString local = m_dir.file(QStringLiteral("up.bin"), content);
    std::vector<double> fractions;

    m_provider.uploadFile(local, m_path, false, GetParam(), [&](double f) { fractions.push_back(f); }, {});
    m_provider.downloadFileResumable(m_path, m_dir(QStringLiteral("down.bin")), false, {}, {});

    EXPECT_EQ(m_provider.stat(m_path).size(), content.size());
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print megabytes of content on a failure.
    EXPECT_TRUE(contentOf(m_dir(QStringLiteral("down.bin"))) == content);
    // Progress has to be reported along the way and not just once at the end.
    EXPECT_GE(fractions.size(), 5u);
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    // A finished upload must leave no record behind, or a later one could try to resume it.
    EXPECT_TRUE(S3UploadRecords(m_defaults).resumeKeys().isEmpty());
}

// The server keeps an object sent in parts as its parts; reads that start
// inside one, copies, replacing and deleting must not show it.
TEST_P(S3ServerTransferTest, AnObjectSentInPartsResumesCopiesAndIsReplacedLikeAnyOther)
{
    const QByteArray content = patterned(S3Provider::multipartThreshold + 5);
    m_provider.uploadFile(m_dir.file(QStringLiteral("up.bin"), content), m_path, false, GetParam(), {}, {});
    const QString local = m_dir(QStringLiteral("down.bin"));
    const auto token = std::make_shared<TransferCancellationToken>();
    try {
        // The first progress report cancels the download, when some bytes have arrived but not
        // all.
        m_provider.downloadFileResumable(
            m_path, local, false, [&](double) { token->cancel(); }, token);
    } catch (const std::exception&) {
        // Cancelled on purpose, partway.
    }
    // A missing file has size 0, so the two assertions below also fail if the download finished or
    // kept nothing; the resume would then prove nothing.
    const qint64 kept = QFileInfo(local + PartialFiles::partialSuffix).size();
    ASSERT_GT(kept, 0);
    ASSERT_LT(kept, content.size());

    // The same target path as before, so this call finds the partial file and can go on from it.
    m_provider.downloadFileResumable(m_path, local, false, {}, {});
    const QString copy = m_path + QStringLiteral(".copy");
    m_provider.cp(m_path, copy, false, {});
    m_provider.write(m_path, "replaced", true);

    EXPECT_TRUE(contentOf(local) == content);
    // Read after the original was replaced, so the copy has to hold content of its own.
    EXPECT_TRUE(m_provider.read(copy) == content);
    EXPECT_EQ(m_provider.read(m_path), "replaced");
    // "replaced" has 8 bytes; the size of the object sent in parts must no longer be reported.
    EXPECT_EQ(m_provider.stat(m_path).size(), 8);
    m_provider.rm(copy, false);
    EXPECT_FALSE(m_provider.exists(copy));
}

// Gives false and true, which the tests pass to uploadFile as its fourth argument.
INSTANTIATE_TEST_SUITE_P(ResumableOrManaged, S3ServerTransferTest, testing::Bool());

}  // namespace

}  // namespace s3ServerTransferTest
