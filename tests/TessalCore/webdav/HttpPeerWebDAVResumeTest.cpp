/*
 * Downloads a large file from a live Apache server, cancels midway, and checks how a second
 * attempt continues. A test places the file through the session, cancels via cancelMidway,
 * downloads again, then compares the local file, the partial file and the statuses in the server's
 * log. The log is the proof of resuming: 206 means a range was served, 200 the whole file. Sources
 * must carry an old modification time, so placeOld goes before the first download.
 */
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/PartialFile.h"
#include "TessalCore/local/PartialFiles.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"
#include "TessalCore/webdav/WebDAVProvider.h"
#include "tests/TessalCore/webdav/WebDAVPeerSession.h"
#include "tests/support/PeerRequired.h"
#include "tests/support/TempDir.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace httpPeerWebDAVResumeTest {

namespace {

// A quarter of this is 16 MiB, so a cancel raised there still has 48 MiB of transfer to interrupt.
constexpr qsizetype kBig = 64 * 1024 * 1024;

// The seed shifts the pattern, so contents of equal length differ between seeds: the first byte is
// 230 for seed 3 (3 * 7919 >> 5 = 742, modulo 256) and 221 for seed 4.
QByteArray patterned(qsizetype size, int seed)
{
    QByteArray content(size, Qt::Uninitialized);
    // Through data(): test code is unoptimised, and [] checks for sharing each byte.
    char* const out = content.data();
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char(((i + seed) * 7919) >> 5);
    return content;
}

QByteArray contentOf(const QString& path)
{
    // An unreadable file yields a marker instead of empty bytes, so a comparison with the expected
    // content fails visibly.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Gives -1 for a missing file, which a check for more than 0 also catches. A symbolic link is
// measured itself, not its target.
qint64 sizeOf(const QString& path)
{
    struct stat info = {};
    return ::lstat(PathCodec::encode(path).constData(), &info) == 0 ? qint64(info.st_size) : -1;
}

class HttpPeerWebDAVResume : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_session.failure().isEmpty())
            QM_PEER_DID_NOT_START(m_session.failure());
        // The remote folder is known once the session has started, so the paths are built here and
        // not in member initialisers.
        m_remote = m_session.folder() + QStringLiteral("/big.bin");
        m_local = m_dir(QStringLiteral("big.bin"));
        m_partial = m_local + PartialFiles::partialSuffix;
    }

    FileTransferRequest resumable(std::function<void(double)> progress = {}) const
    {
        FileTransferRequest request;
        request.resume = true;
        request.progress = std::move(progress);
        return request;
    }

    // A resumable download cancelled once a quarter has arrived; returns the
    // partial file's length.
    qint64 cancelMidway()
    {
        // The progress callback and the scope share this token. The scope is local, so it is gone
        // before the caller starts its second download, which must not run under a cancelled
        // token.
        const auto token = std::make_shared<TransferCancellationToken>();
        TransferScope scope(token, nullptr);
        try {
            m_session.provider().downloadToLocal(m_remote, m_local, resumable([&](double fraction) {
                                                     // Cancelling from the progress callback ties the
                                                     // stop to bytes received, not to time, so it does
                                                     // not depend on the speed of the connection.
                                                     if (fraction > 0.25)
                                                         token->cancel();
                                                 }));
            ADD_FAILURE() << "the download was not cancelled";
        } catch (const TessalError& error) {
            // The kind is checked so that a network failure does not pass for the cancel.
            EXPECT_EQ(error.kind(), TessalError::Kind::operationCancelled)
                << error.errorDescription().toStdString();
        }
        return sizeOf(m_partial);
    }

    // Puts the file on the server's disk with a modification time long
    // past: Apache weakens the validators of a file changed within the
    // second, and a range then comes whole.
    void placeOld(const QByteArray& content, time_t seconds = 1600000000)
    {
        m_session.place(m_remote, content);
        // Access and modification time are both set, and after the write, since writing would
        // renew the modification time. A failed ASSERT here leaves this helper but not the calling
        // test.
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, m_session.diskPath(m_remote).constData(), times, 0), 0);
    }

    // The statuses Apache logged for the GETs of the file, once there are
    // as many as the test made: Apache logs a request when it ends, and a
    // cancelled one can end after the next was answered.
    QStringList getStatuses(qsizetype made) const
    {
        QStringList statuses = loggedGetStatuses();
        // Polls every 20 ms for at most 10 seconds. On expiry the short list is returned, and the
        // caller's comparison then shows which statuses are missing.
        for (QDeadlineTimer deadline(10000); statuses.size() < made && !deadline.hasExpired();
             statuses = loggedGetStatuses())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return statuses;
    }

    QStringList loggedGetStatuses() const
    {
        QStringList statuses;
        for (const QString& line : m_session.requestsLogged()) {
            const QStringList fields = line.split(QLatin1Char(' '));
            // A logged line is split at spaces: method first, target second, status fourth.
            // Shorter lines are skipped before the fourth field is read.
            if (fields.size() > 3 && fields[0] == QLatin1String("GET")
                && fields[1].endsWith(QLatin1String("/big.bin")))
                statuses << fields[3];
        }
        return statuses;
    }

    test::WebDAVPeerSession m_session{QStringLiteral("basic")};
    test::TempDir m_dir;
    QString m_remote;
    QString m_local;
    QString m_partial;
};

}  // namespace

TEST_F(HttpPeerWebDAVResume, ACancelledDownloadGoesOnFromItsPartialFile)
{
    const QByteArray content = patterned(kBig, 1);
    placeOld(content);
    const qint64 kept = cancelMidway();
    // Both bounds matter: with nothing kept, or everything, the second download would prove
    // nothing about resuming.
    ASSERT_GT(kept, 0);
    ASSERT_LT(kept, kBig);
    EXPECT_FALSE(QFileInfo::exists(m_local));

    std::vector<double> fractions;
    m_session.provider().downloadToLocal(m_remote, m_local,
                                         resumable([&](double fraction) { fractions.push_back(fraction); }));
    // Compared inside EXPECT_TRUE so that a mismatch does not print 64 MiB of bytes.
    EXPECT_TRUE(contentOf(m_local) == content);
    EXPECT_FALSE(QFileInfo::exists(m_partial));
    EXPECT_EQ(getStatuses(2), (QStringList{QStringLiteral("200"), QStringLiteral("206")}));
    // The second attempt starts where the first stopped.
    ASSERT_FALSE(fractions.empty());
    // If 20 MiB were kept, the first reported fraction has to be at least 20 / 64 = 0.3125; a
    // restart from zero would report less.
    EXPECT_GE(fractions.front(), double(kept) / double(kBig));
    EXPECT_EQ(fractions.back(), 1.0);
}

TEST_F(HttpPeerWebDAVResume, WithoutResumeACancelLeavesNothingToGoOnFrom)
{
    placeOld(patterned(kBig, 2));
    const auto token = std::make_shared<TransferCancellationToken>();
    TransferScope scope(token, nullptr);
    FileTransferRequest request;
    request.sizeHint = kBig;
    request.progress = [&](double fraction) {
        if (fraction > 0.25)
            token->cancel();
    };
    EXPECT_THROW(m_session.provider().downloadToLocal(m_remote, m_local, request), TessalError);
    // Unlike cancelMidway, this request does not ask to resume, so the cancel has to remove the
    // partial file too.
    EXPECT_FALSE(QFileInfo::exists(m_partial));
    EXPECT_FALSE(QFileInfo::exists(m_local));
}

// A file changed between the attempts: its size, or its bytes and time.
struct Change
{
    // Becomes the suffix of the test's name, where GoogleTest accepts letters, digits and
    // underscores.
    const char* name;
    qsizetype size;
    bool sameTime;
};

class HttpPeerWebDAVChanged : public HttpPeerWebDAVResume, public ::testing::WithParamInterface<Change>
{
};

TEST_P(HttpPeerWebDAVChanged, AFileChangedMeanwhileComesOutWholeAndNew)
{
    placeOld(patterned(kBig, 3));
    ASSERT_GT(cancelMidway(), 0);
    const QByteArray changed = patterned(GetParam().size, 4);
    // 1600000000 is also the time of the first placing, so in those cases the size alone tells the
    // files apart. The other time is earlier, so a check for a newer file would miss that change.
    placeOld(changed, GetParam().sameTime ? 1600000000 : 1500000000);
    m_session.provider().downloadToLocal(m_remote, m_local, resumable());
    EXPECT_TRUE(contentOf(m_local) == changed);
    // The second 200 shows that the whole file was sent again and nothing was appended to the old
    // bytes.
    EXPECT_EQ(getStatuses(2), (QStringList{QStringLiteral("200"), QStringLiteral("200")}));
}

INSTANTIATE_TEST_SUITE_P(Table, HttpPeerWebDAVChanged,
                         ::testing::Values(Change{"LongerSameTime", kBig + 4096, true},
                                           Change{"ShorterThanTheKeptBytes", 1000, true},
                                           Change{"SameSizeOtherTime", kBig, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpPeerWebDAVResume, APartialFileHeldByAnotherTransferIsLeftAlone)
{
    const QByteArray content = patterned(1024 * 1024, 5);
    m_session.place(m_remote, content);
    const QByteArray theirs = "another transfer's bytes";
    // Stays alive through the download below, so the partial name is taken all that time. The
    // assertion after it makes sure this is the very name the download would use.
    PartialFile held(m_local, QStringLiteral("another source"), 0, 0);
    ASSERT_EQ(held.path(), m_partial);
    {
        // The block closes the file, and so flushes its bytes, before the download starts.
        QFile partial(m_partial);
        ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
        partial.write(theirs);
    }
    m_session.provider().downloadToLocal(m_remote, m_local, resumable());
    EXPECT_TRUE(contentOf(m_local) == content);
    EXPECT_EQ(contentOf(m_partial), theirs);
}

}  // namespace httpPeerWebDAVResumeTest
