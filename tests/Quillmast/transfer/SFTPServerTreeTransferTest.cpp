/*
 * Sends folder trees to an SFTP server with uploadDirectoryToSFTP, fetches one back with
 * downloadDirectoryFromSFTP, and checks contents, progress, links, name forms and failure. The
 * server's folder is also reachable as a local path, so results are checked with diff, lstat and
 * plain reads instead of through the code under test. The parameter sets whether the server offers
 * a shell and whether resume is on. The fixture's run() and failureOf() turn a thrown TessalError
 * into a value; items a test puts on the server itself are handed over before the transfer.
 */
#include "Quillmast/model/transfer/SftpTreeTransfer.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "tests/TessalCore/sftp/SFTPPeerSession.h"
#include "tests/support/TempDir.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace sftpServerTreeTransferTest {

namespace {

using test::SFTPPeerSession;

// The path goes to open() as encoded bytes, which lets makeTree create a name that is not UTF-8. A
// failed ASSERT leaves only this helper, not the test that called it.
void writeFile(const QString& path, const QByteArray& content)
{
    const int fd = ::open(PathCodec::encode(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
}

// A missing file and an empty one both give an empty array, and at most 256 bytes are read, so use
// it only for short contents that are not empty.
QByteArray readFile(const QString& path)
{
    const int fd = ::open(PathCodec::encode(path).constData(), O_RDONLY);
    if (fd < 0)
        return {};
    char buffer[256];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return got > 0 ? QByteArray(buffer, got) : QByteArray();
}

// Makes one level only and fails if the folder exists, so parents have to be made first.
void makeFolder(const QString& path)
{
    ASSERT_EQ(::mkdir(PathCodec::encode(path).constData(), 0755), 0) << path.toStdString();
}

// Exit status of diff -r: 0 when both trees hold the same names and bytes.
int differences(const QString& left, const QString& right)
{
    // The quotes keep spaces and brackets from the shell, so neither path may hold a single quote.
    // The output goes to stderr to show up beside the test's failure.
    const QByteArray command
        = "diff -r '" + PathCodec::encode(left) + "' '" + PathCodec::encode(right) + "' >&2";
    // system() returns a wait status: on Linux an exit status of 1 arrives here as 256, so compare
    // the result with 0 only.
    return ::system(command.constData());
}

QByteArray patterned(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Through data(): test code is unoptimised, and [] checks for sharing each byte.
    char* const out = bytes.data();
    // The quotient shifts the repeating byte values by one every 4093 bytes: offset 4092 gives
    // 0xfc, and offset 4093 gives 0xfe where a plain count would give 0xfd. A block written 4096
    // bytes off therefore does not match.
    for (qint64 i = 0; i < size; ++i)
        out[i] = char((i / 4093 + i) & 0xff);
    return bytes;
}

struct TreeCase
{
    const char* name;
    bool shell;
    bool resume;
};

class SFTPServerTreeTransferTest : public ::testing::TestWithParam<TreeCase>
{
protected:
    void SetUp() override
    {
        if (!m_session.failure().isEmpty())
            QM_PEER_DID_NOT_START(m_session.failure());
        m_settings.setResumeInterruptedTransfers(GetParam().resume);
    }

    // The aliasing constructor with an empty owner gives a pointer that never deletes. The
    // provider stays the session's, so the session has to outlive each transfer.
    std::shared_ptr<SFTPProvider> sftp()
    {
        return std::shared_ptr<SFTPProvider>(std::shared_ptr<void>(), &m_session.provider());
    }

    // The files of the tree; the one whose name is not UTF-8 only where the
    // server's own ls lists names as bytes.
    int makeTree(const QString& top)
    {
        makeFolder(top);
        makeFolder(top + QStringLiteral("/with space"));
        makeFolder(top + QStringLiteral("/nested"));
        makeFolder(top + QStringLiteral("/nested/deeper"));
        makeFolder(top + QStringLiteral("/nested/empty"));
        makeFolder(top + QStringLiteral("/.hidden folder"));
        // The names cover what a shell or a listing may mishandle: a leading dot is hidden from a
        // plain ls, [1] is a pattern, and -x looks like an option.
        writeFile(top + QStringLiteral("/a.txt"), "alpha");
        writeFile(top + QStringLiteral("/.hidden"), "h");
        writeFile(top + QStringLiteral("/[1]"), "bracketed");
        writeFile(top + QStringLiteral("/-x"), "dash");
        writeFile(top + QStringLiteral("/empty"), {});
        writeFile(top + QStringLiteral("/with space/name with spaces.txt"), "spaced");
        writeFile(top + QStringLiteral("/nested/deeper/file.bin"), patterned(10000));
        writeFile(top + QStringLiteral("/.hidden folder/Ünï ✓"), "u");
        // Exactly the minimum size, so with resume on this file is large enough to be resumable
        // while the others are far smaller.
        writeFile(top + QStringLiteral("/big.bin"), patterned(TransferSettings::resumeMinimumBytes));
        // Counts the files written above and no folders; the tests expect this number in the last
        // progress report, so it has to change with the list.
        int files = 9;
        if (GetParam().shell) {
            // In UTF-8 the byte 0xe9 would have to start a longer sequence, but a plain t follows
            // it. The name survives only if PathCodec turns the string back into the same bytes.
            writeFile(top + QLatin1Char('/') + PathCodec::decode("latin \xe9t\xe9"), "latin-1");
            ++files;
        }
        return files;
    }

    // The task's failure, caught inside a coroutine: waitFor would not come
    // back from a task that throws.
    static std::optional<TessalError> failureOf(QCoro::Task<> task)
    {
        // The lambda captures nothing and takes the task by value, so the coroutine's frame owns
        // all it uses. Only TessalError is turned into a result.
        auto caught = [](QCoro::Task<> awaited) -> QCoro::Task<std::optional<TessalError>> {
            try {
                co_await std::move(awaited);
            } catch (const TessalError& error) {
                co_return error;
            }
            co_return std::nullopt;
        };
        return QCoro::waitFor(caught(std::move(task)));
    }
    static void run(QCoro::Task<> task)
    {
        const std::optional<TessalError> failure = failureOf(std::move(task));
        // ASSERT returns from run() alone; the calling test continues and its later checks may
        // fail as well.
        ASSERT_FALSE(failure) << failure->errorDescription().toStdString();
    }

    // Members are built in this order and destroyed in reverse: the settings and the log refer to
    // the defaults, whose file lies in m_local, and the session goes last.
    SFTPPeerSession m_session{GetParam().shell, test::currentTestFolderName(QStringLiteral("tree-"))};
    test::TempDir m_local;
    UserDefaults m_defaults{m_local(QStringLiteral("defaults.json"))};
    DiagnosticLog m_log{m_local(QStringLiteral("diagnostic.log")), &m_defaults};
    TransferSettings m_settings{m_defaults, m_log};
};

TEST_P(SFTPServerTreeTransferTest, TreeGoesUpAndComesBackTheSame)
{
    const QString source = m_local(QStringLiteral("source"));
    const int files = makeTree(source);
    const QString remote = m_session.path(QStringLiteral("up tree"));

    std::mutex mutex;
    std::vector<std::pair<double, int>> reports;
    // Reports may come from several threads at once, hence the lock around the vector.
    const TransferProgressFunction record = [&](double fraction, int done) {
        const std::lock_guard lock(mutex);
        reports.emplace_back(fraction, done);
    };
    run(uploadDirectoryToSFTP(source, remote, sftp(), m_settings, record, nullptr));
    EXPECT_EQ(differences(source, remote), 0);
    ASSERT_FALSE(reports.empty());
    // Equal neighbours pass; only a fraction or a file count that goes backwards fails.
    for (size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GE(reports[i].first, reports[i - 1].first) << i;
        EXPECT_GE(reports[i].second, reports[i - 1].second) << i;
    }
    EXPECT_EQ(reports.back(), std::make_pair(1.0, files));

    // Again, into the folders that now exist: every file is replaced.
    writeFile(source + QStringLiteral("/a.txt"), "changed");
    run(uploadDirectoryToSFTP(source, remote, sftp(), m_settings, {}, nullptr));
    EXPECT_EQ(differences(source, remote), 0);

    // The test makes neither back nor here itself, so the download starts without a destination
    // folder.
    const QString back = m_local(QStringLiteral("back/here"));
    // Without this, the upload's last report could satisfy the checks meant for the download.
    reports.clear();
    run(downloadDirectoryFromSFTP(remote, back, sftp(), m_settings, record, nullptr));
    EXPECT_EQ(differences(source, back), 0);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), std::make_pair(1.0, files));
}

TEST_P(SFTPServerTreeTransferTest, TreeOfEmptyFilesReportsNothingDone)
{
    const QString source = m_local(QStringLiteral("source"));
    makeFolder(source);
    makeFolder(source + QStringLiteral("/sub"));
    writeFile(source + QStringLiteral("/sub/zero"), {});
    std::vector<std::pair<double, int>> reports;
    run(uploadDirectoryToSFTP(
        source, m_session.path(QStringLiteral("zeros")), sftp(), m_settings,
        [&](double fraction, int done) { reports.emplace_back(fraction, done); }, nullptr));
    EXPECT_EQ(differences(source, m_session.path(QStringLiteral("zeros"))), 0);
    ASSERT_FALSE(reports.empty());
    // With 0 bytes in total the fraction stays 0.0 to the end, while the file count still reaches
    // 1. A fraction of 1.0 is thus no dependable sign of completion.
    for (const auto& [fraction, done] : reports)
        EXPECT_EQ(fraction, 0.0);
    EXPECT_EQ(reports.back().second, 1);
}

TEST_P(SFTPServerTreeTransferTest, ALinkedFolderArrivesWholeAndALinkBackUpEnds)
{
    const QString source = m_local(QStringLiteral("linked"));
    makeFolder(source);
    makeFolder(source + QStringLiteral("/real"));
    writeFile(source + QStringLiteral("/real/f"), "content");
    ASSERT_EQ(::symlink("real", PathCodec::encode(source + QStringLiteral("/alias")).constData()), 0);
    // This link leads from real back to the top folder, so following it would repeat
    // real/up/real/up without end. The upload has to leave it out, while alias, which closes no
    // loop, is followed.
    ASSERT_EQ(::symlink("..", PathCodec::encode(source + QStringLiteral("/real/up")).constData()), 0);
    const QString remote = m_session.path(QStringLiteral("linked up"));

    run(uploadDirectoryToSFTP(source, remote, sftp(), m_settings, {}, nullptr));

    for (const char* path : {"/alias/f", "/real/f"}) {
        QFile arrived(remote + QLatin1String(path));
        ASSERT_TRUE(arrived.open(QIODevice::ReadOnly)) << path;
        EXPECT_EQ(arrived.readAll(), "content") << path;
    }
    struct stat status;
    // lstat also finds a dangling link, so this proves that nothing at all was created under the
    // name.
    EXPECT_NE(::lstat(PathCodec::encode(remote + QStringLiteral("/real/up")).constData(), &status), 0);
}

// The server is asked about a folder only where a name needs it: a composed
// name meets its decomposed form left there by an earlier upload.
TEST_P(SFTPServerTreeTransferTest, ADecomposedNameOnTheServerIsReplacedUnderItsComposedForm)
{
    m_settings.setNormalizeUploadNames(true);
    // Both strings display alike but differ as bytes: e followed by U+0301 is 65 cc 81 in UTF-8,
    // and U+00E9 is c3 a9.
    const QString decomposed = QStringLiteral("Cafe\u0301.txt");
    const QString composed = QStringLiteral("Caf\u00e9.txt");
    const QString source = m_local(QStringLiteral("source"));
    makeFolder(source);
    makeFolder(source + QStringLiteral("/sub"));
    writeFile(source + QStringLiteral("/sub/") + decomposed, "new");

    // A fresh destination takes the composed name at once.
    const QString fresh = m_session.path(QStringLiteral("fresh"));
    run(uploadDirectoryToSFTP(source, fresh, sftp(), m_settings, {}, nullptr));
    struct stat status;
    EXPECT_EQ(::stat(PathCodec::encode(fresh + QStringLiteral("/sub/") + composed).constData(), &status), 0);
    // Holds only on a file system that tells the two spellings apart; one that treats them as
    // equal would find the file under either.
    EXPECT_NE(::stat(PathCodec::encode(fresh + QStringLiteral("/sub/") + decomposed).constData(), &status),
              0);

    const QString existing = m_session.path(QStringLiteral("existing"));
    makeFolder(existing);
    makeFolder(existing + QStringLiteral("/sub"));
    writeFile(existing + QStringLiteral("/sub/") + decomposed, "old");
    m_session.handOver();
    run(uploadDirectoryToSFTP(source, existing, sftp(), m_settings, {}, nullptr));
    EXPECT_NE(::stat(PathCodec::encode(existing + QStringLiteral("/sub/") + decomposed).constData(), &status),
              0);
    // The content matters as well as the name: merely renaming the old file would leave "old"
    // here.
    EXPECT_EQ(readFile(existing + QStringLiteral("/sub/") + composed), "new");
}

TEST_P(SFTPServerTreeTransferTest, MissingServerFolderFailsTheDownload)
{
    const std::optional<TessalError> failure = failureOf(
        downloadDirectoryFromSFTP(m_session.path(QStringLiteral("absent")), m_local(QStringLiteral("dest")),
                                  sftp(), m_settings, {}, nullptr));
    // Stops the test before an empty optional is dereferenced below.
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), TessalError::Kind::notFound);
}

INSTANTIATE_TEST_SUITE_P(Cases, SFTPServerTreeTransferTest,
                         ::testing::Values(TreeCase{"ShellWithResume", true, true},
                                           TreeCase{"ShellWithoutResume", true, false},
                                           TreeCase{"SftpOnlyWithResume", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace sftpServerTreeTransferTest
