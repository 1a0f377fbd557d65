#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/PartialFiles.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/s3/S3Client.h"
#include "TessalCore/s3/S3Error.h"
#include "TessalCore/s3/S3MultipartCopy.h"
#include "TessalCore/s3/S3MultipartUpload.h"
#include "TessalCore/s3/S3Provider.h"
#include "TessalCore/s3/S3UploadRecords.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"
#include "TessalCore/transfer/TransferThrottle.h"

#include "tests/support/S3FakePeer.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QJsonArray>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <future>

namespace s3TransferFakeTest {

// Transfers against the small fake S3 of tests/peers/s3-fake.py, which shows
// the faults and calls s3rver cannot: parts it fails or stalls on purpose,
// ListParts, aborts, a 200 carrying an error, a range ignored, If-Match.

namespace {

using Kind = TessalError::Kind;
constexpr qint64 kMiB = 1024 * 1024;

QByteArray patterned(qint64 size, quint32 seed = 7)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (qint64 i = 0; i < size; i += 4096)
        bytes[i] = char(generator.generate());
    // Through data(): test code is unoptimised, and [] checks for sharing each byte.
    char* const out = bytes.data();
    for (qint64 i = 0; i < size; ++i)
        out[i] = char(out[i - i % 4096] + char(i % 251));
    return bytes;
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

template <typename Work> TessalError tessalFailureOf(Work work)
{
    try {
        work();
    } catch (const TessalError& error) {
        return error;
    }
    ADD_FAILURE() << "no TessalError";
    return TessalError::unknown({});
}

template <typename Work> std::optional<S3Error> s3FailureOf(Work work)
{
    try {
        work();
    } catch (const S3Error& error) {
        return error;
    }
    return std::nullopt;
}

class S3TransferFakeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!fake().isRunning())
            FAIL() << fake().failure().toStdString();
        fake().reset();
        m_provider.connect();
    }

    static test::S3FakePeer& fake() { return test::S3FakePeer::shared(); }

    S3ConnectionConfig config() const
    {
        return S3ConnectionConfig::minio(fake().endpoint(), QStringLiteral("key"), QStringLiteral("secret"),
                                         test::S3FakePeer::bucket());
    }

    static std::shared_ptr<const S3Client> client()
    {
        S3Client::Configuration configuration;
        configuration.endpoint = QUrl(fake().endpoint());
        configuration.credentials = [] {
            return AWSCredentials{QStringLiteral("key"), QStringLiteral("secret"), std::nullopt,
                                  std::nullopt};
        };
        return std::make_shared<const S3Client>(configuration);
    }

    S3MultipartUpload upload(const QString& key)
    {
        return S3MultipartUpload({client(), test::S3FakePeer::bucket(), key, m_provider.resumeKey(key)},
                                 m_records, m_log);
    }

    QString loggedLines()
    {
        m_log.flush();
        return QString::fromUtf8(contentOf(m_dir(QStringLiteral("diagnostic.log"))));
    }

    qint64 statOf(const char* name) { return fake().stats().value(QLatin1String(name)).toInteger(); }

    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    DiagnosticLog m_log{m_dir(QStringLiteral("diagnostic.log")), &m_defaults};
    S3UploadRecords m_records{m_defaults};
    S3Provider m_provider{config(), QStringLiteral("/"),
                          S3ProviderEnvironment{nullptr, nullptr, std::nullopt, &m_defaults, &m_log}};
};

TEST_F(S3TransferFakeTest, AnUploadThatFailedResumesSendingOnlyTheMissingParts)
{
    const QByteArray content = patterned(2 * 16 * kMiB + 1);
    const QString local = m_dir.file(QStringLiteral("big.bin"), content);
    const QString resumeKey = m_provider.resumeKey(QStringLiteral("big.bin"));
    fake().reset(QUrlQuery(QStringLiteral("fail-part=3&after=2")));

    EXPECT_TRUE(
        s3FailureOf([&] { upload(QStringLiteral("big.bin")).runResumable(local, content.size(), {}, {}); }));
    const std::optional<S3SavedUpload> saved = m_records.savedUpload(resumeKey);
    ASSERT_TRUE(saved);

    // One part per ListParts page, so the resume follows the pages.
    fake().setFaults(QUrlQuery(QStringLiteral("parts-page=1")));
    std::vector<double> fractions;
    std::optional<S3SavedUpload> whileResuming;
    upload(QStringLiteral("big.bin"))
        .runResumable(local, content.size(),
                      [&](double f) {
                          if (fractions.empty())
                              whileResuming = m_records.savedUpload(resumeKey);
                          fractions.push_back(f);
                      },
                      {});

    // The resume goes on under the record the first attempt stored.
    EXPECT_EQ(whileResuming, saved);
    EXPECT_EQ(statOf("uploadParts"), 1);
    EXPECT_EQ(m_provider.read(QStringLiteral("/big.bin")), content);
    EXPECT_FALSE(m_records.savedUpload(resumeKey));
    EXPECT_TRUE(
        loggedLines().contains(QStringLiteral("resuming upload of big.bin: 2/3 parts already uploaded")));
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.front(), double(32 * kMiB) / double(content.size()));
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
}

TEST_F(S3TransferFakeTest, ACompletionAnsweredWithAnErrorFailsAndKeepsTheRecord)
{
    const QByteArray content = patterned(16 * kMiB + 10);
    const QString local = m_dir.file(QStringLiteral("c.bin"), content);
    fake().reset(QUrlQuery(QStringLiteral("complete-error=1")));

    const std::optional<S3Error> error
        = s3FailureOf([&] { upload(QStringLiteral("c.bin")).runResumable(local, content.size(), {}, {}); });

    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), QStringLiteral("InternalError"));
    ASSERT_TRUE(m_records.savedUpload(m_provider.resumeKey(QStringLiteral("c.bin"))));
    fake().setFaults();
    upload(QStringLiteral("c.bin")).runResumable(local, content.size(), {}, {});
    EXPECT_EQ(statOf("uploadParts"), 0);
    EXPECT_EQ(m_provider.read(QStringLiteral("/c.bin")), content);
}

// A record that no longer fits the file is given up: its upload aborted on
// the server and every part sent again under a new one.
class S3StaleRecordTest : public S3TransferFakeTest, public testing::WithParamInterface<int>
{
};

TEST_P(S3StaleRecordTest, IsAbortedAndReplaced)
{
    const QByteArray content = patterned(16 * kMiB + 3);
    const QString local = m_dir.file(QStringLiteral("s.bin"), content);
    const QString resumeKey = m_provider.resumeKey(QStringLiteral("s.bin"));
    S3SavedUpload stale{QStringLiteral("no-such-upload"),
                        S3MultipartUpload::sourceStamp(local, content.size()),
                        S3MultipartUpload::minimumPartSize, QDateTime::currentDateTimeUtc()};
    if (GetParam() == 0)
        stale.partSize = 8 * kMiB;
    else
        stale.stamp = local + QStringLiteral("|1|0.0");
    m_records.setSavedUpload(resumeKey, stale);

    upload(QStringLiteral("s.bin")).runResumable(local, content.size(), {}, {});

    EXPECT_EQ(statOf("aborts"), 1);
    EXPECT_EQ(statOf("uploadParts"), 2);
    EXPECT_EQ(m_provider.read(QStringLiteral("/s.bin")), content);
    EXPECT_FALSE(m_records.savedUpload(resumeKey));
    EXPECT_FALSE(loggedLines().contains(QStringLiteral("resuming upload")));
}

INSTANTIATE_TEST_SUITE_P(PartSizeOrStamp, S3StaleRecordTest, testing::Values(0, 1));

TEST_F(S3TransferFakeTest, ACancelInsideAPartEndsItsRequestAndKeepsTheRecord)
{
    const QByteArray content = patterned(16 * kMiB + 5);
    const QString local = m_dir.file(QStringLiteral("p.bin"), content);
    fake().reset(QUrlQuery(QStringLiteral("stall-part=1")));
    const auto token = std::make_shared<TransferCancellationToken>();

    auto running = std::async(std::launch::async, [&] {
        return tessalFailureOf(
            [&] { upload(QStringLiteral("p.bin")).runResumable(local, content.size(), {}, token); });
    });
    ASSERT_TRUE(fake().waitForStall());
    token->cancel();

    EXPECT_EQ(running.get().kind(), Kind::operationCancelled);
    EXPECT_TRUE(m_records.savedUpload(m_provider.resumeKey(QStringLiteral("p.bin"))));
}

TEST_F(S3TransferFakeTest, APauseHoldsBackThePartsNotYetStarted)
{
    const QByteArray content = patterned(2 * 16 * kMiB + 9);
    const QString local = m_dir.file(QStringLiteral("h.bin"), content);
    const auto token = std::make_shared<TransferCancellationToken>();
    // Any cap sends one part at a time; this one never makes a part wait.
    const auto throttle = std::make_shared<TransferThrottle>(qint64(1) << 50);
    std::promise<void> paused;
    bool first = true;

    auto running = std::async(std::launch::async, [&] {
        const TransferScope scope(token, throttle);
        upload(QStringLiteral("h.bin"))
            .runResumable(
                local, content.size(),
                [&](double fraction) {
                    if (fraction > 0 && std::exchange(first, false)) {
                        token->pause();
                        paused.set_value();
                    }
                },
                token);
    });
    paused.get_future().wait();
    EXPECT_EQ(statOf("uploadParts"), 1);
    token->resume();
    running.get();

    EXPECT_EQ(statOf("uploadParts"), 3);
    EXPECT_EQ(m_provider.read(QStringLiteral("/h.bin")), content);
}

TEST_F(S3TransferFakeTest, TheUploadEntrySendsASmallFileInOneRequestWithoutARecord)
{
    const QString local = m_dir.file(QStringLiteral("small.txt"), "hello");

    m_provider.uploadFile(local, QStringLiteral("/small.txt"), false, true, {}, {});

    EXPECT_EQ(statOf("puts"), 1);
    EXPECT_EQ(statOf("uploadParts"), 0);
    EXPECT_EQ(m_provider.read(QStringLiteral("/small.txt")), QByteArray("hello"));
    EXPECT_TRUE(m_records.resumeKeys().isEmpty());
    EXPECT_EQ(tessalFailureOf([&] {
                  m_provider.uploadFile(local, QStringLiteral("/small.txt"), false, true, {}, {});
              }).kind(),
              Kind::alreadyExists);
}

// A download cancelled midway goes on from its partial file, whether the
// server honours the range (206) or sends the whole object again (200).
class S3ResumedDownloadTest : public S3TransferFakeTest, public testing::WithParamInterface<const char*>
{
};

TEST_P(S3ResumedDownloadTest, EndsIdenticalToTheObject)
{
    const QByteArray content = patterned(3 * kMiB + 17, 11);
    m_provider.write(QStringLiteral("/d.bin"), content, true);
    const QString local = m_dir(QStringLiteral("d.bin"));
    const auto token = std::make_shared<TransferCancellationToken>();

    const TessalError cancelled = tessalFailureOf([&] {
        m_provider.downloadFileResumable(
            QStringLiteral("/d.bin"), local, false, [&](double) { token->cancel(); }, token);
    });
    ASSERT_EQ(cancelled.kind(), Kind::operationCancelled);
    const qint64 kept = contentOf(local + PartialFiles::partialSuffix).size();
    ASSERT_GT(kept, 0);
    ASSERT_LT(kept, content.size());

    fake().setFaults(QUrlQuery(QString::fromLatin1(GetParam())));
    std::vector<double> fractions;
    m_provider.downloadFileResumable(QStringLiteral("/d.bin"), local, false,
                                     [&](double f) { fractions.push_back(f); }, {});

    EXPECT_EQ(contentOf(local), content);
    EXPECT_FALSE(QFile::exists(local + PartialFiles::partialSuffix));
    EXPECT_EQ(fake().stats().value(QLatin1String("ranges")).toArray().last().toString(),
              QStringLiteral("bytes=%1-").arg(kept));
    EXPECT_TRUE(loggedLines().contains(
        QStringLiteral("resuming download of d.bin at %1/%2").arg(kept).arg(content.size())));
    ASSERT_FALSE(fractions.empty());
    EXPECT_LE(*std::max_element(fractions.begin(), fractions.end()), 1.0);
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
}

INSTANTIATE_TEST_SUITE_P(RangeHonouredOrIgnored, S3ResumedDownloadTest,
                         testing::Values("", "ignore-range=1"));

TEST_F(S3TransferFakeTest, AnObjectChangedSinceItsHeadFailsThePreconditionAndKeepsThePartial)
{
    m_provider.write(QStringLiteral("/e.bin"), QByteArray(1000, 'e'), true);
    fake().setFaults(QUrlQuery(QStringLiteral("head-etag=%22stale%22")));
    const QString local = m_dir(QStringLiteral("e.bin"));

    const std::optional<S3Error> error = s3FailureOf(
        [&] { m_provider.downloadFileResumable(QStringLiteral("/e.bin"), local, false, {}, {}); });

    ASSERT_TRUE(error);
    EXPECT_EQ(error->httpStatus(), 412);
    EXPECT_TRUE(QFile::exists(local + PartialFiles::partialSuffix));
    EXPECT_FALSE(QFile::exists(local));
}

TEST_F(S3TransferFakeTest, ADownloadOntoAnExistingFileReplacesItOnlyWhenAllowed)
{
    m_provider.write(QStringLiteral("/f.txt"), "new", true);
    const QString local = m_dir.file(QStringLiteral("f.txt"), "old");

    EXPECT_EQ(tessalFailureOf([&] {
                  m_provider.downloadFileResumable(QStringLiteral("/f.txt"), local, false, {}, {});
              }).kind(),
              Kind::alreadyExists);
    EXPECT_EQ(contentOf(local), QByteArray("old"));

    m_provider.downloadFileResumable(QStringLiteral("/f.txt"), local, true, {}, {});
    EXPECT_EQ(contentOf(local), QByteArray("new"));
    EXPECT_FALSE(QFile::exists(local + PartialFiles::partialSuffix));
}

TEST_F(S3TransferFakeTest, KeysTheServerWouldNotDeleteMakeTheFolderDeletePartial)
{
    for (const char* name : {"/dir/a", "/dir/locked-b", "/dir/sub/c"})
        m_provider.write(QString::fromLatin1(name), "x", true);

    const TessalError error = tessalFailureOf([&] { m_provider.rm(QStringLiteral("/dir/"), true); });

    EXPECT_EQ(error.kind(), Kind::partiallyCompleted);
    EXPECT_EQ(error.skippedPaths(), QStringList{QStringLiteral("/dir/locked-b")});
    EXPECT_FALSE(m_provider.exists(QStringLiteral("/dir/a")));
    EXPECT_FALSE(m_provider.exists(QStringLiteral("/dir/sub/c")));
}

TEST_F(S3TransferFakeTest, TheSweepGivesUpThisBucketsUploadsAWeekOld)
{
    const QString live
        = *client()->createMultipartUpload(test::S3FakePeer::bucket(), QStringLiteral("old-live"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime weekAgo = now.addSecs(-S3Provider::unfinishedUploadLifetime - 1);
    const auto record = [](const QString& id, const QDateTime& started) {
        return S3SavedUpload{id, QStringLiteral("stamp"), S3MultipartUpload::minimumPartSize, started};
    };
    m_records.setSavedUpload(m_provider.resumeKey(QStringLiteral("old-live")), record(live, weekAgo));
    m_records.setSavedUpload(m_provider.resumeKey(QStringLiteral("old-gone")),
                             record(QStringLiteral("gone"), weekAgo));
    m_records.setSavedUpload(m_provider.resumeKey(QStringLiteral("young")), record(QStringLiteral("y"), now));
    const QString otherBucket = fake().endpoint() + QStringLiteral("|fake2|old");
    m_records.setSavedUpload(otherBucket, record(QStringLiteral("o"), weekAgo));

    m_provider.abortExpiredUploads();

    EXPECT_EQ(statOf("aborts"), 2);
    QStringList left = m_records.resumeKeys();
    left.sort();
    EXPECT_EQ(left, (QStringList{otherBucket, m_provider.resumeKey(QStringLiteral("young"))}));
    const QString lines = loggedLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("aborted unfinished upload of old-live after 7 days")));
    EXPECT_TRUE(lines.contains(QStringLiteral("aborted unfinished upload of old-gone after 7 days")));
}

}  // namespace

TEST_F(S3TransferFakeTest, AFolderDeleteSendsAPageAgainAfterAnInternalError)
{
    fake().reset(QUrlQuery(QStringLiteral("delete-internal-error=2")));
    for (const char* name : {"/dir/a", "/dir/sub/c"})
        m_provider.write(QString::fromLatin1(name), "x", true);
    m_provider.rm(QStringLiteral("/dir/"), true);
    EXPECT_FALSE(m_provider.exists(QStringLiteral("/dir/a")));
    EXPECT_FALSE(m_provider.exists(QStringLiteral("/dir/sub/c")));

    fake().reset(QUrlQuery(QStringLiteral("delete-internal-error=3")));
    m_provider.write(QStringLiteral("/dir/a"), "x", true);
    EXPECT_ANY_THROW(m_provider.rm(QStringLiteral("/dir/"), true));
    EXPECT_TRUE(m_provider.exists(QStringLiteral("/dir/a")));
}

// Objects beyond what one CopyObject takes are copied part by part on the
// server; a part that fails gives the upload up there too.
TEST_F(S3TransferFakeTest, ALargeCopyGoesPartByPartAndIsAbortedWhenAPartFails)
{
    const QByteArray content = patterned(23, 5);
    m_provider.write(QStringLiteral("/source"), content, true);
    const std::shared_ptr<const S3Client> connection = client();
    const S3MultipartCopy copy(*connection, test::S3FakePeer::bucket(), 10);

    copy.run(QStringLiteral("source"), QStringLiteral("copied"), content.size());
    const qint64 copiedParts = statOf("partCopies");
    fake().setFaults(QUrlQuery(QStringLiteral("fail-part=2")));
    const auto failed = [&] { copy.run(QStringLiteral("source"), QStringLiteral("failed"), content.size()); };

    EXPECT_THROW(failed(), S3Error);
    EXPECT_EQ(copiedParts, 3);
    EXPECT_EQ(m_provider.read(QStringLiteral("/copied")), content);
    EXPECT_EQ(statOf("aborts"), 1);
    EXPECT_FALSE(m_provider.exists(QStringLiteral("/failed")));
}

}  // namespace s3TransferFakeTest
