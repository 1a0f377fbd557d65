#include "Quillmast/model/transfer/TransferEngine.h"
#include "Quillmast/model/transfer/TransferSettings.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/local/PartialFiles.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "TessalCore/sftp/SFTPResumableTransfer.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"
#include "TessalCore/transfer/TransferThrottle.h"
#include "tests/TessalCore/sftp/SFTPPeerSession.h"
#include "tests/support/TempDir.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <gtest/gtest.h>

#include <mutex>
#include <sys/stat.h>

namespace sftpServerFileResumeTest {

namespace {

using test::SFTPPeerSession;

constexpr qint64 MiB = 1024 * 1024;

// Bytes that differ from block to block, so a piece sent at the wrong
// offset shows.
QByteArray patterned(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Through data(): test code is unoptimised, and [] checks for sharing each byte.
    char* const out = bytes.data();
    for (qint64 i = 0; i < size; ++i)
        out[i] = char((i / 4093 + i) & 0xff);
    return bytes;
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("<missing>");
}

void append(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

bool existsHere(const QString& path)
{
    struct stat status;
    return ::lstat(PathCodec::encode(path).constData(), &status) == 0;
}

// QCoro::waitFor never returns from a task that throws: the failure is
// caught inside.
QCoro::Task<std::optional<TessalError>> outcomeOf(QCoro::Task<> task)
{
    try {
        co_await task;
    } catch (const TessalError& error) {
        co_return error;
    }
    co_return std::nullopt;
}

// One file between this disk and a server pane, as F5 hands it to the
// transfer engine, with resume on; in both modes of the server.
class SFTPServerFileResumeTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (!m_session.failure().isEmpty())
            QM_PEER_DID_NOT_START(m_session.failure());
        m_settings.setResumeInterruptedTransfers(true);
    }

    ItemTransferRequest download(const QString& remote, const QString& local)
    {
        ItemTransferRequest request;
        request.item = m_session.provider().stat(remote);
        request.destPath = local;
        request.sourceProvider = server();
        request.destProvider = m_here;
        return request;
    }
    ItemTransferRequest upload(const QString& local, const QString& remote, bool overwrite = false)
    {
        ItemTransferRequest request;
        request.item = m_here->stat(local);
        request.destPath = remote;
        request.overwrite = overwrite;
        request.sourceProvider = m_here;
        request.destProvider = server();
        return request;
    }

    std::optional<TessalError> run(const ItemTransferRequest& request)
    {
        return QCoro::waitFor(outcomeOf(m_engine.performCrossProviderCopy(request)));
    }
    // Runs the copy under a cap, so sftp's meter shows a reading before the
    // end (under a cap it redraws rarely), and calls partWay at the first one.
    std::optional<TessalError> runUntilPartWay(ItemTransferRequest request,
                                               const std::function<void()>& partWay,
                                               std::shared_ptr<TransferCancellationToken> token = {})
    {
        const TransferScope scope(std::move(token), std::make_shared<TransferThrottle>(2 * MiB));
        auto once = std::make_shared<std::once_flag>();
        request.progress = [once, partWay](double fraction, int) {
            if (fraction > 0.0 && fraction < 1.0)
                std::call_once(*once, partWay);
        };
        return run(request);
    }
    // True when the copy ended cancelled at its first reading.
    bool cancelledPartWay(ItemTransferRequest request)
    {
        auto token = std::make_shared<TransferCancellationToken>();
        const std::optional<TessalError> outcome = runUntilPartWay(
            request, [token] { token->cancel(); }, token);
        if (!outcome) {
            ADD_FAILURE() << "the copy ended before it could be cancelled";
            return false;
        }
        EXPECT_EQ(outcome->kind(), TessalError::Kind::operationCancelled)
            << outcome->errorDescription().toStdString();
        return outcome->kind() == TessalError::Kind::operationCancelled;
    }
    // A file of the account on the server.
    QString serverFile(const QString& name, const QByteArray& content)
    {
        const QString path = m_session.path(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        EXPECT_EQ(file.write(content), content.size());
        file.close();
        m_session.handOver();
        return path;
    }

    std::shared_ptr<TessalProvider> server()
    {
        // The session outlives every copy of the test.
        return std::shared_ptr<TessalProvider>(&m_session.provider(), [](TessalProvider*) {});
    }
    QVariantMap partialUploads()
    {
        return m_session.defaults().value(SFTPResumableTransfer::partialUploadsKey).toMap();
    }

    SFTPPeerSession m_session{GetParam(), test::currentTestFolderName(QStringLiteral("resume-"))};
    test::TempDir m_local;
    UserDefaults m_defaults{m_local(QStringLiteral("defaults.json"))};
    DiagnosticLog m_log{m_local(QStringLiteral("diagnostic.log")), &m_defaults};
    TransferSettings m_settings{m_defaults, m_log};
    TransferEngine m_engine{m_defaults, m_log};
    std::shared_ptr<TessalProvider> m_here = std::make_shared<LocalProvider>(QStringLiteral("/"));
};

// A resumed download fetches the last 16 MiB of its partial file again, so
// the cancelled attempt's partial file is grown with the file's own bytes
// to 20 MiB, as a longer first attempt would have left it.
TEST_P(SFTPServerFileResumeTest, ACancelledDownloadGoesOnFromItsPartialFile)
{
    const QByteArray content = patterned(24 * MiB);
    const QString remote = serverFile(QStringLiteral("big file.bin"), content);
    const QString local = m_local(QStringLiteral("big file.bin"));
    const QString partial = local + PartialFiles::partialSuffix;

    ASSERT_TRUE(cancelledPartWay(download(remote, local)));
    EXPECT_FALSE(existsHere(local));
    const qint64 kept = contentOf(partial).size();
    ASSERT_GT(kept, 0);
    ASSERT_LT(kept, 20 * MiB);
    append(partial, content.mid(kept, 20 * MiB - kept));

    const std::optional<TessalError> again = run(download(remote, local));
    ASSERT_FALSE(again) << again->errorDescription().toStdString();
    EXPECT_TRUE(contentOf(local) == content);
    EXPECT_FALSE(existsHere(partial));
    const QString resumed
        = QStringLiteral("resuming download of %1 at %2/%3").arg(remote).arg(4 * MiB).arg(content.size());
    EXPECT_TRUE(m_session.logText().contains(resumed)) << m_session.logText().toStdString();
}

// Without overwrite, a file that appears at the destination while the
// partial file grows is a conflict, and it stays as it came.
TEST_P(SFTPServerFileResumeTest, AFileThatAppearsDuringADownloadIsKept)
{
    const QString remote
        = serverFile(QStringLiteral("big.bin"), patterned(TransferSettings::resumeMinimumBytes));
    const QString local = m_local(QStringLiteral("big.bin"));

    const std::optional<TessalError> failure = runUntilPartWay(
        download(remote, local), [&] { m_local.file(QStringLiteral("big.bin"), "appeared"); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), TessalError::Kind::alreadyExists) << failure->errorDescription().toStdString();
    EXPECT_EQ(failure->path(), local);
    EXPECT_EQ(contentOf(local), "appeared");
}

TEST_P(SFTPServerFileResumeTest, ACancelledUploadGoesOnFromTheServersPartialFile)
{
    const QByteArray content = patterned(TransferSettings::resumeMinimumBytes);
    const QString local = m_local.file(QStringLiteral("up load.bin"), content);
    const QString remote = m_session.path(QStringLiteral("up load.bin"));
    const QString partial = remote + PartialFiles::partialSuffix;

    ASSERT_TRUE(cancelledPartWay(upload(local, remote)));
    EXPECT_FALSE(existsHere(remote));
    const QByteArray kept = contentOf(partial);
    ASSERT_GT(kept.size(), 0);
    ASSERT_LT(kept.size(), content.size());
    EXPECT_TRUE(kept == content.left(kept.size()));
    EXPECT_EQ(partialUploads().size(), 1);

    const std::optional<TessalError> again = run(upload(local, remote));
    ASSERT_FALSE(again) << again->errorDescription().toStdString();
    EXPECT_TRUE(contentOf(remote) == content);
    EXPECT_FALSE(existsHere(partial));
    EXPECT_TRUE(partialUploads().isEmpty());
    const QString resumed
        = QStringLiteral("resuming upload to %1 at %2/%3").arg(remote).arg(kept.size()).arg(content.size());
    EXPECT_TRUE(m_session.logText().contains(resumed)) << m_session.logText().toStdString();
}

// The uploads that go whole: nothing of a cancelled one is kept to resume.
TEST_P(SFTPServerFileResumeTest, SmallUploadsReplacementsAndUploadsWithResumeOffGoWhole)
{
    struct WholeCase
    {
        const char* name;
        qint64 size;
        bool resume;
        bool replacing;
    };
    const WholeCase cases[]
        = {{"one byte below the threshold", TransferSettings::resumeMinimumBytes - 1, true, false},
           {"resume off", TransferSettings::resumeMinimumBytes, false, false},
           {"a file on the server replaced", TransferSettings::resumeMinimumBytes, true, true}};
    for (const WholeCase& wholeCase : cases) {
        SCOPED_TRACE(wholeCase.name);
        m_settings.setResumeInterruptedTransfers(wholeCase.resume);
        const QString name = QString::fromLatin1(wholeCase.name);
        const QString local = m_local.file(name, patterned(wholeCase.size));
        const QString remote = wholeCase.replacing ? serverFile(name, "old") : m_session.path(name);

        ASSERT_TRUE(cancelledPartWay(upload(local, remote, wholeCase.replacing)));
        EXPECT_FALSE(existsHere(remote + PartialFiles::partialSuffix));
        EXPECT_TRUE(partialUploads().isEmpty());
        EXPECT_EQ(contentOf(remote), wholeCase.replacing ? QByteArray("old") : QByteArray("<missing>"));
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, SFTPServerFileResumeTest, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Shell" : "SftpOnly"); });

}  // namespace

}  // namespace sftpServerFileResumeTest
