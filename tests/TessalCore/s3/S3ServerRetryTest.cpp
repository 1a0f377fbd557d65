/*
 * Drives the S3 client against a local server that is told to answer a number of requests with an
 * error status, and checks how often the client tries again. The server counts down the faults
 * left for a test's key prefix, and the client's wait callback notes each backoff. Comparing the
 * two shows how many attempts were made: every fault used up is one attempt, and every recorded
 * wait lies between two. A test sets its faults just before the request they are meant for.
 */
#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/HttpBufferSink.h"
#include "TessalCore/http/HttpFileRangeBody.h"
#include "TessalCore/http/HttpResponse.h"
#include "TessalCore/s3/S3Client.h"
#include "TessalCore/s3/S3Error.h"

#include "tests/support/S3Peer.h"
#include "tests/support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// The client of the private S3 server, whose backoff waits are recorded
// instead of waited, so the retries cost no time.
class S3ServerRetryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!peer().isRunning())
            FAIL() << peer().failure().toStdString();
    }

    static test::S3Peer& peer() { return test::S3Peer::shared(); }

    // The callbacks keep a pointer to the fixture and read its members when they are called, so
    // the client must not outlive the test that made it.
    S3Client client()
    {
        S3Client::Configuration configuration;
        configuration.endpoint = QUrl(peer().endpoint());
        configuration.credentials = [] {
            return AWSCredentials{peer().accessKeyId(), peer().secretAccessKey(), std::nullopt, std::nullopt};
        };
        configuration.retryWait = [this](std::chrono::milliseconds wait) {
            m_waits.append(wait);
            // True tells the client to give up. The wait is recorded first, so a cancelled wait is
            // counted as well.
            return m_cancelInWait;
        };
        return S3Client(configuration);
    }

    // An assertion in a helper leaves only the helper: if the server does not accept the fault,
    // the failure is recorded and the test body runs on.
    void fault(int status, int count)
    {
        ASSERT_TRUE(peer().fault(m_prefix, status, count)) << peer().failure().toStdString();
    }

    // The number of bodies made so far names the file, part0 then part1, so a second body does not
    // overwrite the file the first one reads from. The hash goes along with the body because the
    // signature of the request covers its content.
    S3Client::StreamedBody fileBody(const QByteArray& content)
    {
        const QString path = m_dir.file(QStringLiteral("part%1").arg(m_bodies.size()), content);
        m_bodies.push_back(std::make_shared<HttpFileRangeBody>(path, 0, content.size()));
        return {m_bodies.back(), m_bodies.back()->sha256Hex()};
    }

    // The fixture is built when googletest already knows the running test, so its name can go into
    // the prefix. Faults are set and counted under this prefix.
    const QString m_prefix = test::S3Peer::uniquePrefix(
        QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name()));
    const QString m_bucket = test::S3Peer::bucket();
    test::TempDir m_dir;
    // Declared after m_dir and so destroyed before it: the fixture lets go of the bodies while
    // their directory still stands.
    std::vector<std::shared_ptr<HttpFileRangeBody>> m_bodies;
    QList<std::chrono::milliseconds> m_waits;
    bool m_cancelInWait = false;
};

class S3ServerPassingFault : public S3ServerRetryTest, public testing::WithParamInterface<int>
{
};

// Two faults in a row are ridden over by every kind of request, each sent
// again after a wait within the backoff.
TEST_P(S3ServerPassingFault, ListPutMultipartAndGetSucceed)
{
    const S3Client s3 = client();
    const QString key = m_prefix + QStringLiteral("object");
    // Set anew before each request, since the two failed attempts of one request use up both
    // faults.
    fault(GetParam(), 2);
    s3.putObject(m_bucket, key, QByteArray("small body"));
    fault(GetParam(), 2);
    EXPECT_EQ(
        s3.listObjectsV2(m_bucket, {m_prefix, std::nullopt, std::nullopt, std::nullopt}).contents.size(), 1);
    fault(GetParam(), 2);
    EXPECT_EQ(s3.getObject(m_bucket, key), QByteArray("small body"));

    const QString big = m_prefix + QStringLiteral("multipart");
    fault(GetParam(), 2);
    const std::optional<QString> upload = s3.createMultipartUpload(m_bucket, big);
    ASSERT_TRUE(upload);
    fault(GetParam(), 2);
    const std::optional<QString> first = s3.uploadPart(m_bucket, big, *upload, 1, fileBody("first part, "));
    fault(GetParam(), 2);
    const std::optional<QString> second = s3.uploadPart(m_bucket, big, *upload, 2, fileBody("second part"));
    // Both tags are dereferenced when the upload is completed, so a missing one has to end the
    // test here.
    ASSERT_TRUE(first && second);
    fault(GetParam(), 2);
    s3.completeMultipartUpload(m_bucket, big, *upload, {{1, *first}, {2, *second}});
    fault(GetParam(), 2);
    HttpBufferSink sink;
    s3.getObject(m_bucket, big, sink, std::nullopt, std::nullopt);
    // The parts must come back joined in the order of their numbers.
    EXPECT_EQ(sink.bytes(), QByteArray("first part, second part"));

    EXPECT_EQ(peer().faultsLeft(m_prefix), 0);
    // Eight requests were made with two faults each, which gives 8 * 2 = 16 waits. The loop below
    // reads them in pairs, so the count has to be right first.
    ASSERT_EQ(m_waits.size(), 16);
    for (qsizetype i = 0; i < m_waits.size(); i += 2) {
        // The even entries are first waits and the odd ones second waits, whose bound is doubled.
        // Only upper bounds are checked, so a shorter wait passes too.
        EXPECT_LE(m_waits[i], S3Client::firstBackoff);
        EXPECT_LE(m_waits[i + 1], 2 * S3Client::firstBackoff);
    }
}

INSTANTIATE_TEST_SUITE_P(Statuses, S3ServerPassingFault, testing::Values(503, 500));

// Three attempts in all: a fourth fault in a row is never reached, and the
// error is the server's own.
TEST_F(S3ServerRetryTest, FaultsBeyondTheAttemptsFailWithTheServersText)
{
    const S3Client s3 = client();
    fault(503, 4);
    try {
        s3.putObject(m_bucket, m_prefix + QStringLiteral("never"), QByteArray("x"));
        ADD_FAILURE() << "stored through four faults";
    } catch (const S3Error& error) {
        EXPECT_EQ(error.httpStatus(), 503);
        EXPECT_EQ(error.code(), QStringLiteral("SlowDown"));
        EXPECT_EQ(error.message(), QStringLiteral("Please reduce your request rate."));
    }
    // Waits lie between attempts, so there is one fewer of them: three attempts give two waits.
    EXPECT_EQ(m_waits.size(), S3Client::maxAttempts - 1);
    // Each attempt takes one fault, so 4 - 3 = 1 is left. A client that tried once more would
    // leave none.
    EXPECT_EQ(peer().faultsLeft(m_prefix), 4 - S3Client::maxAttempts);
}

// A cancel during the wait ends the request there, with no attempt after it.
TEST_F(S3ServerRetryTest, ACancelInTheWaitEndsTheRequest)
{
    m_cancelInWait = true;
    const S3Client s3 = client();
    fault(500, 2);
    try {
        s3.getObject(m_bucket, m_prefix + QStringLiteral("any"));
        ADD_FAILURE() << "no cancel";
    } catch (const TessalError& error) {
        EXPECT_EQ(error.kind(), TessalError::Kind::operationCancelled);
    }
    EXPECT_EQ(m_waits.size(), 1);
    // The first attempt took one of the two faults. A second attempt after the cancel would have
    // brought this to 0.
    EXPECT_EQ(peer().faultsLeft(m_prefix), 1);
}

// Other refusals are final at once.
TEST_F(S3ServerRetryTest, ANotFoundIsNotSentAgain)
{
    const S3Client s3 = client();
    EXPECT_THROW(s3.getObject(m_bucket, m_prefix + QStringLiteral("missing")), S3Error);
    // No wait was asked for, so the missing object was requested just once.
    EXPECT_TRUE(m_waits.isEmpty());
}

}  // namespace
