/*
 * Checks what the SFTP provider does by running commands on the server: searching, sizing folder
 * trees, running scripts and looking for tools. Each test runs against a peer session with a shell
 * and one without. Files are made with local system calls in the session's folder and handed over
 * before the provider is asked. Without a shell, search and sizing must answer with nothing
 * instead of failing, and the tests that need commands are skipped.
 */
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "tests/TessalCore/sftp/SFTPPeerSession.h"

#include <gtest/gtest.h>

#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sftpServerRemoteCommandsTest {

namespace {

using test::SFTPPeerSession;

// Fills the file with the given number of bytes, so that a test can predict sizes exactly. The
// mode counts only on creation and is reduced by the umask.
void writeFile(const QString& path, qint64 size, mode_t mode = 0644)
{
    const int fd = ::open(PathCodec::encode(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    ASSERT_GE(fd, 0) << path.toStdString();
    const QByteArray content(size, 'x');
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
}

// Makes one level only and fails if the folder exists, so callers have to create parents first.
void makeFolder(const QString& path)
{
    ASSERT_EQ(::mkdir(PathCodec::encode(path).constData(), 0755), 0) << path.toStdString();
}

struct Mode
{
    const char* name;
    bool shell;
};

class SFTPServerRemoteCommandsTest : public ::testing::TestWithParam<Mode>
{
protected:
    void SetUp() override
    {
        if (!m_session.failure().isEmpty())
            QM_PEER_DID_NOT_START(m_session.failure());
    }

    bool shell() const { return GetParam().shell; }
    SFTPProvider& sftp() { return m_session.provider(); }
    QString at(const QString& name) const { return m_session.path(name); }

    // Reads the stream until next() returns nothing. The paths are sorted so that the expectations
    // don't depend on the order in which the server finds them. The default limit is far above the
    // number of files made here.
    QStringList search(const QString& query, const QString& in, bool recursive, bool caseSensitive = false,
                       int maxResults = 100)
    {
        SearchOptions options;
        options.recursive = recursive;
        options.caseSensitive = caseSensitive;
        options.maxResults = maxResults;
        QStringList paths;
        AsyncStream<FileItem> hits = sftp().search(query, in, options);
        while (std::optional<FileItem> hit = hits.next())
            paths << hit->path();
        paths.sort();
        return paths;
    }

    // Started before SetUp, which looks at its failure text. The test for the "~/" form builds the
    // same folder name again, so the prefix must be the same in both places.
    SFTPPeerSession m_session{GetParam().shell, test::currentTestFolderName(QStringLiteral("cmd-"))};
};

TEST_P(SFTPServerRemoteCommandsTest, SearchesNamesLiterallyBelowTheFolderOnly)
{
    makeFolder(at(QStringLiteral("sub")));
    for (const QString& name : {QStringLiteral("Report a[1].txt"), QStringLiteral("report a1.txt"),
                                QStringLiteral("sub/inner REPORT a[1]"), QStringLiteral("-report a[1]")})
        writeFile(at(name), 1);
    m_session.handOver();
    // Without a shell a search ends at once with no hits and throws nothing, even though matching
    // files exist.
    if (!shell()) {
        EXPECT_EQ(search(QStringLiteral("a[1]"), m_session.folder(), true), QStringList());
        return;
    }
    // Brackets are text, not a pattern; case ignored unless asked.
    EXPECT_EQ(search(QStringLiteral("report a[1]"), m_session.folder(), false),
              (QStringList{at(QStringLiteral("-report a[1]")), at(QStringLiteral("Report a[1].txt"))}));
    // The recursive search adds the file in sub to the two hits above. The file report a1.txt
    // stays out, though it would match if the brackets were a pattern.
    EXPECT_EQ(search(QStringLiteral("report a[1]"), m_session.folder(), true).size(), 3);
    EXPECT_EQ(search(QStringLiteral("Report a[1]"), m_session.folder(), true, true),
              QStringList{at(QStringLiteral("Report a[1].txt"))});
    // All four file names contain the word when case is ignored, so it is the limit that cuts the
    // result to 2.
    EXPECT_EQ(search(QStringLiteral("report"), m_session.folder(), true, false, 2).size(), 2);
    // A limit of 0 means no results, not an unlimited number.
    EXPECT_EQ(search(QStringLiteral("report"), m_session.folder(), true, false, 0), QStringList());
    // The folder keeps the caller's form; a missing one finds nothing.
    const QString relative = test::currentTestFolderName(QStringLiteral("cmd-"));
    EXPECT_EQ(search(QStringLiteral("inner"), QStringLiteral("~/") + relative, true),
              QStringList{QStringLiteral("~/") + relative + QStringLiteral("/sub/inner REPORT a[1]")});
    EXPECT_EQ(search(QStringLiteral("x"), at(QStringLiteral("missing")), true), QStringList());
}

TEST_P(SFTPServerRemoteCommandsTest, SearchHitsAreFullItems)
{
    writeFile(at(QStringLiteral("needle")), 42);
    m_session.handOver();
    if (!shell())
        GTEST_SKIP() << "no search in sftp-only mode";
    SearchOptions options;
    options.maxResults = 5;
    AsyncStream<FileItem> hits = sftp().search(QStringLiteral("needle"), m_session.folder(), options);
    const std::optional<FileItem> hit = hits.next();
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->name(), QStringLiteral("needle"));
    // The size can't be derived from the name, so the hit must carry the file's own details.
    EXPECT_EQ(hit->size(), 42);
    EXPECT_FALSE(hits.next());
}

TEST_P(SFTPServerRemoteCommandsTest, SizesManyFoldersInOnePass)
{
    makeFolder(at(QStringLiteral("first")));
    makeFolder(at(QStringLiteral("first/deeper")));
    makeFolder(at(QStringLiteral("empty")));
    writeFile(at(QStringLiteral("first/ten")), 10);
    writeFile(at(QStringLiteral("first/with  blanks")), 20);
    writeFile(at(QStringLiteral("first/deeper/thirty")), 30);
    // The link is relative and points to the file of 10 bytes beside it. Followed, it would raise
    // the total from 60 to 70 and the count from 3 to 4.
    ASSERT_EQ(::symlink("ten", PathCodec::encode(at(QStringLiteral("first/link"))).constData()), 0);
    m_session.handOver();
    // The first path is padded with blanks. They must not prevent the folder from being found, yet
    // the result is looked up under the padded text just as the caller gave it.
    const QStringList folders{QStringLiteral(" ") + at(QStringLiteral("first")) + QStringLiteral(" "),
                              at(QStringLiteral("empty")), at(QStringLiteral("missing"))};
    const auto sizes = sftp().treeSizes(folders, {}, {});
    if (!shell()) {
        EXPECT_FALSE(sizes);
        return;
    }
    ASSERT_TRUE(sizes);
    // 10 + 20 + 30 bytes in three files, one of them a level deeper; the folders and the link add
    // nothing.
    EXPECT_EQ(sizes->value(folders[0]), (BatchTreeSizing::TreeSize{60, 3}));
    EXPECT_EQ(sizes->value(folders[1]), (BatchTreeSizing::TreeSize{0, 0}));
    EXPECT_EQ(sizes->value(folders[2]), (BatchTreeSizing::TreeSize{0, 0}));
    // With no folders to size there is no result at all, even with a shell.
    EXPECT_FALSE(sftp().treeSizes({}, {}, {}));
}

TEST_P(SFTPServerRemoteCommandsTest, ScriptsRunUnchangedAndToolAnswersAreRemembered)
{
    if (!shell())
        GTEST_SKIP() << "an sftp-only account runs no commands";
    // After the C++ escapes the script sets x to it's, echoes it with a quoted q and a literal
    // $HOME, and prints the result of 6*7. A lost or doubled level of quoting on the way would
    // change the output or break the script.
    const QString script
        = QStringLiteral("x='it'\"'\"'s'\necho \"$x \\\"q\\\" \\$HOME\"\nprintf '%s\\n' \"$((6*7))\"");
    QStringList lines;
    const SFTPProvider::RemoteResult result = sftp().runRemoteScript(
        script, std::chrono::seconds(30), [&](const QString& line) { lines << line; });
    EXPECT_EQ(result.status, 0) << result.error.value_or(QString()).toStdString();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("it's \"q\" $HOME"), QStringLiteral("42")}));
    // A command that ends with a non-zero status is not an exception; the status is handed back to
    // the caller.
    EXPECT_EQ(sftp().runRemoteCommand(QStringLiteral("exit 3"), std::chrono::seconds(30)).status, 3);

    // An executable named by its path: present, then gone, still remembered.
    const QString tool = at(QStringLiteral("qm tool"));
    // The execute bits let the file count as a tool, and the blank in its name requires the path
    // to be quoted.
    writeFile(tool, 1, 0755);
    m_session.handOver();
    EXPECT_TRUE(sftp().remoteToolAvailable(tool));
    // The first question has to come before this removal, since it is that answer which is
    // remembered. The same question afterwards must still give true.
    ASSERT_EQ(::unlink(PathCodec::encode(tool).constData()), 0);
    EXPECT_TRUE(sftp().remoteToolAvailable(tool));
    EXPECT_FALSE(sftp().remoteToolAvailable(QStringLiteral("qm-no-such-tool")));
    EXPECT_TRUE(sftp().remoteToolAvailable(QStringLiteral("sh")));
    // A second session asks for the same path in the first one's folder. It has to find the tool
    // gone, which shows that remembered answers belong to one session and are not shared.
    SFTPPeerSession fresh(true, test::currentTestFolderName(QStringLiteral("cmd2-")));
    ASSERT_EQ(fresh.failure(), QString());
    EXPECT_FALSE(fresh.provider().remoteToolAvailable(tool));
}

// Both modes run each test, and the mode's name is appended to the test's name, so it may hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Modes, SFTPServerRemoteCommandsTest,
                         ::testing::Values(Mode{"Shell", true}, Mode{"SftpOnly", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace sftpServerRemoteCommandsTest
