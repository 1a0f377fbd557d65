#include "TessalCore/core/TessalError.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/s3/S3MultipartUpload.h"
#include "TessalCore/s3/S3UploadRecords.h"
#include "TessalCore/s3/ThrottledByteBufferSequence.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferThrottle.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <numeric>

namespace s3TransferPiecesTest {

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// The body's pacing on a clock that only the waits move.
class ThrottledBodyTest : public testing::Test
{
protected:
    ThrottledByteBufferSequence body(qint64 size, qint64 cap,
                                     std::shared_ptr<TransferCancellationToken> token = nullptr)
    {
        m_throttle->setBytesPerSecond(cap);
        return ThrottledByteBufferSequence(
            QByteArray(size, 'b'), kMiB, m_throttle, std::move(token), m_clock,
            [this](std::chrono::nanoseconds delay, TransferCancellationToken*) {
                m_waits.push_back(delay);
                m_clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(delay));
            });
    }

    // Every chunk read with room for all that is left.
    std::vector<qint64> chunks(ThrottledByteBufferSequence& source)
    {
        std::vector<qint64> sizes;
        QByteArray buffer(16 * kMiB, Qt::Uninitialized);
        for (qint64 got; (got = source.read(buffer.data(), buffer.size())) > 0;)
            sizes.push_back(got);
        return sizes;
    }

    std::chrono::nanoseconds waited() const
    {
        return std::accumulate(m_waits.begin(), m_waits.end(), std::chrono::nanoseconds(0));
    }

    ManualClock m_clock;
    std::shared_ptr<TransferThrottle> m_throttle = std::make_shared<TransferThrottle>(0);
    std::vector<std::chrono::nanoseconds> m_waits;
};

TEST_F(ThrottledBodyTest, HoldsTheCapChunkByChunk)
{
    ThrottledByteBufferSequence source = body(2 * kMiB + kMiB / 2, kMiB);

    EXPECT_EQ(chunks(source), (std::vector<qint64>{kMiB, kMiB, kMiB / 2}));
    ASSERT_EQ(m_waits.size(), 3u);
    // The first chunk already waits its own share: the window opens with it.
    EXPECT_NEAR(std::chrono::duration<double>(m_waits.front()).count(), 1.0, 0.01);
    EXPECT_NEAR(std::chrono::duration<double>(waited()).count(), 2.5, 0.01);
}

TEST_F(ThrottledBodyTest, WithoutACapNothingWaitsAndARestartSendsItAllAgain)
{
    ThrottledByteBufferSequence source = body(3 * kMiB, 0);

    EXPECT_EQ(chunks(source).size(), 3u);
    source.restart();
    EXPECT_EQ(chunks(source).size(), 3u);
    EXPECT_EQ(waited(), std::chrono::nanoseconds(0));
}

TEST_F(ThrottledBodyTest, ACapRaisedMidwayPacesTheRestFromANewWindow)
{
    ThrottledByteBufferSequence source = body(3 * kMiB, kMiB);
    QByteArray buffer(kMiB, Qt::Uninitialized);
    source.read(buffer.data(), buffer.size());
    m_throttle->setBytesPerSecond(4 * kMiB);

    while (source.read(buffer.data(), buffer.size()) > 0) { }

    EXPECT_NEAR(std::chrono::duration<double>(waited()).count(), 1.0 + 0.25 + 0.25, 0.01);
}

TEST_F(ThrottledBodyTest, ACancelledTokenFailsTheNextReadEvenAtTheEnd)
{
    const auto token = std::make_shared<TransferCancellationToken>();
    ThrottledByteBufferSequence source = body(kMiB, 0, token);
    QByteArray buffer(kMiB, Qt::Uninitialized);
    ASSERT_EQ(source.read(buffer.data(), buffer.size()), kMiB);

    token->cancel();

    EXPECT_THROW(source.read(buffer.data(), buffer.size()), TessalError);
}

struct PartSizeCase
{
    qint64 fileSize;
    qint64 partSize;
};

class PartSizeTest : public testing::TestWithParam<PartSizeCase>
{
};

TEST_P(PartSizeTest, KeepsTheCountWithinTenThousandParts)
{
    EXPECT_EQ(S3MultipartUpload::partSizeFor(GetParam().fileSize), GetParam().partSize);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PartSizeTest,
                         testing::Values(PartSizeCase{0, 16 * kMiB}, PartSizeCase{64 * kMiB, 16 * kMiB},
                                         PartSizeCase{10000 * 16 * kMiB, 16 * kMiB},
                                         PartSizeCase{10000 * 16 * kMiB + 1, 17 * kMiB},
                                         // 1 TiB: 109,951,163 bytes a part, rounded up to 105 MiB.
                                         PartSizeCase{1024 * 1024 * kMiB, 105 * kMiB}));

TEST(S3UploadRecordsTest, KeepsRecordsAcrossDefaultsObjectsAndDropsWhatDoesNotDecode)
{
    test::TempDir dir;
    const QString file = dir(QStringLiteral("defaults.json"));
    const S3SavedUpload record{QStringLiteral("id-1"), QStringLiteral("/a|5|1.5"), 16 * kMiB,
                               QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 250), Qt::UTC)};
    {
        UserDefaults defaults(file);
        S3UploadRecords(defaults).setSavedUpload(QStringLiteral("aws:eu-west-1|b|k"), record);
    }
    UserDefaults defaults(file);
    const S3UploadRecords records(defaults);

    EXPECT_EQ(records.savedUpload(QStringLiteral("aws:eu-west-1|b|k")), record);
    EXPECT_EQ(defaults.typeOf(S3UploadRecords::defaultsKey), UserDefaults::StoredType::dictionary);
    EXPECT_FALSE(S3UploadRecords::decode(R"({"uploadId":"x","stamp":"s","partSize":"16","started":1})"));
    EXPECT_FALSE(S3UploadRecords::decode(R"({"uploadId":"x","stamp":"s","started":1})"));
    EXPECT_EQ(
        S3UploadRecords::decode(R"({"uploadId":"x","stamp":"s","partSize":1,"started":86400.5})")->started,
        QDateTime(QDate(2001, 1, 2), QTime(0, 0, 0, 500), Qt::UTC));
    records.setSavedUpload(QStringLiteral("aws:eu-west-1|b|k"), std::nullopt);
    EXPECT_TRUE(records.resumeKeys().isEmpty());
}

}  // namespace

}  // namespace s3TransferPiecesTest
