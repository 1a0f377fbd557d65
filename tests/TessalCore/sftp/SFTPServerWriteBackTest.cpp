/*
 * Replaces a file on an SFTP server in several ways and checks that its content changes while its
 * mode, group and links stay. SetUp builds one file shape directly in the session's folder, calls
 * handOver(), and notes the group the file must keep. The parameterised tests then write through
 * the provider under the written name and read the holder straight from disk, so the provider does
 * not vouch for its own result. A separate test watches when the askpass file disappears. Every
 * test skips if the session reports a failure.
 */
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/sftp/PrivateTempFile.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"
#include "TessalCore/transfer/TransferThrottle.h"
#include "tests/TessalCore/sftp/SFTPPeerSession.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sftpServerWriteBackTest {

namespace {

using test::SFTPPeerSession;

QByteArray encoded(const QString& path)
{
    return PathCodec::encode(path);
}

// Opens with 0600 and sets the wanted mode by chmod, since the umask would cut bits from a mode
// given to open(): 0664 under a umask of 022 would come out as 0644. The assertions return from
// this helper alone, so the caller carries on after a failure.
void writeFile(const QString& path, const QByteArray& content, mode_t mode = 0644)
{
    const int fd = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
    ASSERT_EQ(::chmod(encoded(path).constData(), mode), 0);
}

QByteArray contentOf(const QString& path)
{
    QByteArray content;
    const int fd = ::open(encoded(path).constData(), O_RDONLY);
    // A marker instead of an empty array keeps a vanished file distinct from an empty one.
    if (fd < 0)
        return "<missing>";
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, got);
    ::close(fd);
    return content;
}

// Uses lstat, so a link is described itself and not its target, which the S_ISLNK check relies on.
// If the call fails, the zeroed struct is returned and the mode comparison does not match.
struct stat statusOf(const QString& path)
{
    struct stat status
    {
    };
    ::lstat(encoded(path).constData(), &status);
    return status;
}

template <typename Work> TessalError failureOf(Work work)
{
    try {
        work();
    } catch (const TessalError& error) {
        return error;
    }
    // Reached when work() throws nothing. The error returned below just satisfies the return type:
    // ADD_FAILURE has already failed the test, even where the caller expects operationCancelled.
    ADD_FAILURE() << "no failure";
    return TessalError::operationCancelled();
}

// A file on the server that a write replaces, as the account finds it.
struct WriteBackCase
{
    const char* name;
    // What is written to, and the file that then holds the content.
    const char* written;
    // For a link the two names differ: written is "link" while holder is "target".
    const char* holder;
    unsigned mode;
    enum class Shape { plain, link, hardLinks, othersInSharedFolder } shape;
};

struct ModeCase
{
    bool shell;
    WriteBackCase file;
};

class SFTPServerWriteBackTest : public ::testing::TestWithParam<ModeCase>
{
protected:
    void SetUp() override
    {
        if (!m_session.failure().isEmpty())
            GTEST_SKIP() << m_session.failure().toStdString();
        const WriteBackCase& file = GetParam().file;
        if (file.shape == WriteBackCase::Shape::othersInSharedFolder)
            ASSERT_EQ(::mkdir(encoded(at(QStringLiteral("shared"))).constData(), 0755), 0);
        writeFile(at(QLatin1String(file.holder)), "old content", file.mode);
        // The link text is relative, so it resolves beside the link, wherever the session's folder
        // lies.
        if (file.shape == WriteBackCase::Shape::link)
            ASSERT_EQ(::symlink("target", encoded(at(QLatin1String(file.written))).constData()), 0);
        if (file.shape == WriteBackCase::Shape::hardLinks)
            ASSERT_EQ(::link(encoded(at(QStringLiteral("one"))).constData(),
                             encoded(at(QStringLiteral("two"))).constData()),
                      0);
        m_session.handOver();
        m_group = statusOf(m_session.folder()).st_gid;
        // Ownership and modes are set after handOver(), so they are the last changes before the
        // test body runs. chmod follows chown because chown may clear set-id bits.
        if (file.shape == WriteBackCase::Shape::othersInSharedFolder) {
            // Another account's file and folder, both writable by the account's group.
            ASSERT_EQ(::chown(encoded(at(QStringLiteral("shared"))).constData(), 0, m_group), 0);
            ASSERT_EQ(::chmod(encoded(at(QStringLiteral("shared"))).constData(), 0775), 0);
            ASSERT_EQ(::chown(encoded(holder()).constData(), 0, m_group), 0);
            ASSERT_EQ(::chmod(encoded(holder()).constData(), file.mode), 0);
        }
    }

    SFTPProvider& sftp() { return m_session.provider(); }
    QString at(const QString& name) const { return m_session.path(name); }
    QString written() const { return at(QLatin1String(GetParam().file.written)); }
    QString holder() const { return at(QLatin1String(GetParam().file.holder)); }

    void expectTheFileKeptItsShape()
    {
        const WriteBackCase& file = GetParam().file;
        EXPECT_EQ(statusOf(holder()).st_mode & 07777, file.mode);
        EXPECT_EQ(statusOf(holder()).st_gid, m_group);
        if (file.shape == WriteBackCase::Shape::link) {
            EXPECT_TRUE(S_ISLNK(statusOf(written()).st_mode));
            char text[64] = {};
            // readlink() adds no terminating zero. The zeroed buffer, with one byte held back,
            // supplies it for the string comparison below.
            EXPECT_EQ(::readlink(encoded(written()).constData(), text, sizeof text - 1), 6);
            EXPECT_STREQ(text, "target");
        }
        if (file.shape == WriteBackCase::Shape::hardLinks) {
            // A new file renamed over "one" would have its own inode and leave "two" with the old
            // content, so equal inodes and a link count of 2 show that the file was written in
            // place.
            EXPECT_EQ(statusOf(at(QStringLiteral("one"))).st_ino, statusOf(at(QStringLiteral("two"))).st_ino);
            EXPECT_EQ(statusOf(holder()).st_nlink, 2u);
        }
    }

    // GetParam() works in this initializer because GoogleTest sets the parameter before it
    // constructs the fixture.
    SFTPPeerSession m_session{GetParam().shell, test::currentTestFolderName(QStringLiteral("wb-"))};
    gid_t m_group = 0;
};

TEST_P(SFTPServerWriteBackTest, ReplacedFileKeepsModeLinksAndGroup)
{
    sftp().write(written(), "new content", true);
    EXPECT_EQ(contentOf(holder()), "new content");
    expectTheFileKeptItsShape();
    if (GetParam().file.shape == WriteBackCase::Shape::hardLinks)
        EXPECT_EQ(contentOf(at(QStringLiteral("two"))), "new content");

    test::TempDir local;
    const QString streamed = local.file(QStringLiteral("streamed"), "streamed content");
    sftp().upload(streamed, written());
    EXPECT_EQ(contentOf(holder()), "streamed content");
    expectTheFileKeptItsShape();

    // A resumable upload ends the same way; in sftp-only mode it still
    // replaces a link.
    if (GetParam().shell || GetParam().file.shape != WriteBackCase::Shape::link) {
        const QString resumed = local.file(QStringLiteral("resumed"), "resumed content");
        sftp().uploadResumable(resumed, written());
        EXPECT_EQ(contentOf(holder()), "resumed content");
        expectTheFileKeptItsShape();
    }
}

TEST_P(SFTPServerWriteBackTest, WriteKilledMidwayLeavesTheOldContentWhole)
{
    test::TempDir local;
    const QString big = local.file(QStringLiteral("big"), QByteArray(8 * 1024 * 1024, 'b'));
    auto token = std::make_shared<TransferCancellationToken>();
    // Slow enough that sftp's meter reports before the end; the pipe of
    // shell mode reports after its first piece.
    const TransferScope scope(token, std::make_shared<TransferThrottle>(2 * 1024 * 1024));
    const auto cancelOnceUnderWay = [&](double fraction) {
        // The bounds are left out because a fraction of 0 shows no progress yet, and cancelling at
        // 1 could come too late to interrupt anything.
        if (fraction > 0 && fraction < 1)
            token->cancel();
    };
    EXPECT_EQ(failureOf([&] { sftp().upload(big, written(), cancelOnceUnderWay, token); }).kind(),
              TessalError::Kind::operationCancelled);
    // A file with more links is written in place: its old content is gone.
    if (GetParam().file.shape != WriteBackCase::Shape::hardLinks)
        EXPECT_EQ(contentOf(holder()), "old content");
    expectTheFileKeptItsShape();
}

// Crosses five file shapes with both modes into ten cases, shell mode first.
std::vector<ModeCase> modeCases()
{
    using Shape = WriteBackCase::Shape;
    const WriteBackCase files[] = {
        {"Private", "private", "private", 0600, Shape::plain},
        {"Script", "script.sh", "script.sh", 0755, Shape::plain},
        {"LinkToFile", "link", "target", 0640, Shape::link},
        {"TwoHardLinks", "one", "one", 0644, Shape::hardLinks},
        {"OthersInSharedFolder", "shared/notes", "shared/notes", 0664, Shape::othersInSharedFolder},
    };
    std::vector<ModeCase> cases;
    for (const bool shell : {true, false}) {
        for (const WriteBackCase& file : files)
            cases.push_back({shell, file});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, SFTPServerWriteBackTest, ::testing::ValuesIn(modeCases()),
                         [](const auto& info) {
                             // Gives names such as ShellPrivate and SftpOnlyTwoHardLinks;
                             // GoogleTest needs them unique and free of spaces and punctuation.
                             return std::string(info.param.shell ? "Shell" : "SftpOnly")
                                 + info.param.file.name;
                         });

// The secret's file goes once ssh has logged in, long before a transfer ends.
TEST(SFTPServerAskpassTest, SecretFileIsGoneOnceLoggedIn)
{
    SFTPPeerSession session(true, test::currentTestFolderName(QStringLiteral("wb-")));
    if (!session.failure().isEmpty())
        GTEST_SKIP() << session.failure().toStdString();
    const std::optional<QString> folder = PrivateTempFile::folder();
    ASSERT_TRUE(folder);
    const auto secretFiles = [&] {
        return QDir(*folder).entryList({QStringLiteral("qm_askpass_*")}, QDir::Files | QDir::Hidden);
    };
    // The placeholder makes the final comparison fail if the callback never runs; an empty list
    // would pass without the folder having been looked at.
    QStringList seenWhileRunning{QStringLiteral("<no line>")};
    const CommandResult result
        = session.provider().runRemoteCommand(QStringLiteral("echo logged-in"), std::chrono::seconds(30),
                                              [&](const QString&) { seenWhileRunning = secretFiles(); });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(seenWhileRunning, QStringList());
}

}  // namespace

}  // namespace sftpServerWriteBackTest
