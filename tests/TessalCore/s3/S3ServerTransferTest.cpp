#include "TessalCore/core/DiagnosticLog.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/s3/S3Provider.h"
#include "TessalCore/s3/S3UploadRecords.h"

#include "tests/support/S3Peer.h"
#include "tests/support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

// Large transfers through s3rver behind the tests' Signature V4 check: parts
// and ranges signed as real S3 wants them.

namespace {

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    DiagnosticLog m_log{m_dir(QStringLiteral("diagnostic.log")), &m_defaults};
    S3Provider m_provider{config(), QStringLiteral("/"),
                          S3ProviderEnvironment{nullptr, nullptr, std::nullopt, &m_defaults, &m_log}};
};

TEST_P(S3ServerTransferTest, AFileAboveTheThresholdGoesUpInPartsAndComesBackIdentical)
{
    QByteArray content(S3Provider::multipartThreshold + 5, Qt::Uninitialized);
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char((i * 31 + i / 4093) & 0xff);
    const QString local = m_dir.file(QStringLiteral("up.bin"), content);
    std::vector<double> fractions;

    m_provider.uploadFile(local, m_path, false, GetParam(), [&](double f) { fractions.push_back(f); }, {});
    m_provider.downloadFileResumable(m_path, m_dir(QStringLiteral("down.bin")), false, {}, {});

    EXPECT_EQ(m_provider.stat(m_path).size(), content.size());
    EXPECT_TRUE(contentOf(m_dir(QStringLiteral("down.bin"))) == content);
    EXPECT_GE(fractions.size(), 5u);
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    EXPECT_TRUE(S3UploadRecords(m_defaults).resumeKeys().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(ResumableOrManaged, S3ServerTransferTest, testing::Bool());

}  // namespace
