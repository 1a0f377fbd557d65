/*
 * Runs the file operations of an SFTP provider against a live peer session, once with a shell and
 * once with SFTP alone. The session's folder can be reached from both sides: tests prepare files
 * there with plain system calls, call handOver, act through the provider, and then look at the
 * disk with system calls again. A wrong answer from the provider therefore can't hide a wrong
 * result. Failures are caught as TessalError values, so that their kind, path and text can be
 * compared. Several tests also look for temporary siblings that a transfer should have renamed or
 * removed.
 */
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"
#include "TessalCore/transfer/TransferThrottle.h"
#include "tests/TessalCore/sftp/SFTPPeerSession.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sftpServerOperationsTest {

namespace {

using test::SFTPPeerSession;

// Returns the bytes by value. Callers take constData() of the temporary, which lives only until
// the end of the full expression, so the pointer must not be stored.
QByteArray encoded(const QString& path)
{
    return PathCodec::encode(path);
}

// The ASSERT macros return from this helper only. A failure marks the test as failed, but the
// calling test runs on.
void writeFile(const QString& path, const QByteArray& content)
{
    // The mode counts only when the file is created, and the umask is taken off it: 0644 stays
    // 0644 under 022. An existing file is emptied and keeps its mode.
    const int fd = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    // One write call has to take the whole content; a short count fails the test instead of being
    // continued.
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
}

// A file that can't be opened gives "<missing>" and not an empty array, so comparing with empty
// content also proves that the file exists. Links are followed.
QByteArray contentOf(const QString& path)
{
    QByteArray content;
    const int fd = ::open(encoded(path).constData(), O_RDONLY);
    if (fd < 0)
        return "<missing>";
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, got);
    ::close(fd);
    return content;
}

// Uses lstat, so a link counts as present even when its target is gone, and a link left behind by
// a removal would be noticed.
bool existsHere(const QString& path)
{
    struct stat status;
    return ::lstat(encoded(path).constData(), &status) == 0;
}

// The mask 07777 drops the file type and keeps setuid, setgid and sticky beside the nine
// permission bits: 0100644 becomes 0644. The result 0 stands both for mode 0 and for a path that
// can't be examined.
unsigned modeOf(const QString& path)
{
    struct stat status;
    return ::lstat(encoded(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The temporary siblings of transfers left in folder.
QStringList leftovers(const QString& folder)
{
    QStringList found;
    // Option -A is needed because the names looked for begin with a dot. Only this one folder is
    // listed, not those below it, and its path must hold no single quote, which would end the
    // quoting.
    FILE* listing = ::popen(("ls -A '" + encoded(folder) + "'").constData(), "r");
    char line[1024];
    while (listing && ::fgets(line, sizeof line, listing)) {
        // fgets keeps the line break, which trimmed() removes. A name of up to 255 bytes fits into
        // the buffer in one piece.
        const QString name = QString::fromUtf8(line).trimmed();
        if (name.startsWith(QLatin1String(".qm-")))
            found << name;
    }
    if (listing)
        ::pclose(listing);
    return found;
}

// Hands the thrown error back as a value so that a test can check several of its properties.
// Exceptions of other types pass through and fail the test in the framework.
template <typename Work> TessalError failureOf(Work work)
{
    try {
        work();
    } catch (const TessalError& error) {
        return error;
    }
    // ADD_FAILURE is used because ASSERT macros can't return from a function with a result. The
    // value returned next is only a filler: the test has already failed, even where
    // operationCancelled is the expected kind.
    ADD_FAILURE() << "no failure";
    return TessalError::operationCancelled();
}

// Quotes, a backslash, blanks, brackets, a leading dash, non-ASCII and the
// longest name a folder takes.
const QStringList kNames{
    QStringLiteral("it's \"quoted\""), QStringLiteral("back\\slash"), QStringLiteral(" two  spaces"),
    QStringLiteral("a[1].txt"),        QStringLiteral("-x"),          QStringLiteral("ünïcödé ✓"),
    QString(255, QLatin1Char('n'))};

// The name ends up in the test's own name; the flag is passed to the peer session and selects the
// expectations that differ.
struct Mode
{
    const char* name;
    bool shell;
};

// A new fixture object is built for each test and mode, so the session, its connection and the
// provider's state are not carried from one test to the next.
class SFTPServerOperationsTest : public ::testing::TestWithParam<Mode>
{
protected:
    // The session has already been started by the member initialiser. Its failure text has to be
    // looked at here, before a test body uses the provider.
    void SetUp() override
    {
        if (!m_session.failure().isEmpty())
            QM_PEER_DID_NOT_START(m_session.failure());
    }

    bool shell() const { return GetParam().shell; }
    SFTPProvider& sftp() { return m_session.provider(); }
    QString at(const QString& name) const { return m_session.path(name); }

    // GetParam() may be used here because the framework sets the parameter before it constructs
    // the fixture. The prefix keeps these folders apart from those of other test classes.
    SFTPPeerSession m_session{GetParam().shell, test::currentTestFolderName(QStringLiteral("ops-"))};
};

TEST_P(SFTPServerOperationsTest, MakesAndRemovesFolders)
{
    for (const QString& name : kNames) {
        // With false only the last folder is made, which is enough because the session's folder is
        // already there.
        sftp().mkdir(at(name), false);
        EXPECT_TRUE(existsHere(at(name))) << name.toStdString();
        sftp().removeEmptyDirectory(at(name));
        EXPECT_FALSE(existsHere(at(name))) << name.toStdString();
    }
    // With true the missing parents are made as well, here deep and deep/er. Repeating the call on
    // an existing folder, or on the root, must then succeed quietly.
    sftp().mkdir(at(QStringLiteral("deep/er/est")), true);
    EXPECT_TRUE(existsHere(at(QStringLiteral("deep/er/est"))));
    sftp().mkdir(at(QStringLiteral("deep")), true);
    sftp().mkdir(QStringLiteral("/"), true);
    // Without the flag an existing folder is an error, and its kind is permissionDenied in both
    // modes, not alreadyExists.
    EXPECT_EQ(failureOf([&] { sftp().mkdir(at(QStringLiteral("deep")), false); }).kind(),
              TessalError::Kind::permissionDenied);
    // The folder still holds er, so the removal must fail, and the error must name the folder that
    // was asked for.
    EXPECT_EQ(failureOf([&] { sftp().removeEmptyDirectory(at(QStringLiteral("deep"))); }).path(),
              at(QStringLiteral("deep")));
    writeFile(at(QStringLiteral("file")), "x");
    m_session.handOver();
    // A file in the way is no folder in either mode.
    EXPECT_EQ(failureOf([&] { sftp().mkdir(at(QStringLiteral("file")), true); }).kind(),
              TessalError::Kind::permissionDenied);
}

// The link in the tree leads to a folder outside it. Removal has to take away the link itself;
// following it would delete keep.
TEST_P(SFTPServerOperationsTest, RemovesTreesWithoutFollowingLinks)
{
    const QString outside = at(QStringLiteral("outside"));
    ASSERT_EQ(::mkdir(encoded(outside).constData(), 0755), 0);
    writeFile(outside + QStringLiteral("/keep"), "k");
    const QString tree = at(QStringLiteral("tree"));
    ASSERT_EQ(::mkdir(encoded(tree).constData(), 0755), 0);
    for (const QString& name : kNames) {
        // Each difficult name serves twice, as a folder and as the file inside it, so the
        // recursion meets it at both places.
        ASSERT_EQ(::mkdir(encoded(tree + QLatin1Char('/') + name).constData(), 0755), 0);
        writeFile(tree + QLatin1Char('/') + name + QLatin1Char('/') + name, "x");
    }
    ASSERT_EQ(::symlink(encoded(outside).constData(), encoded(tree + QStringLiteral("/link")).constData()),
              0);
    m_session.handOver();

    sftp().rm(tree, true);
    EXPECT_FALSE(existsHere(tree));
    EXPECT_EQ(contentOf(outside + QStringLiteral("/keep")), "k");

    writeFile(at(QStringLiteral("-x")), "x");
    m_session.handOver();
    sftp().rm(at(QStringLiteral("-x")), false);
    EXPECT_FALSE(existsHere(at(QStringLiteral("-x"))));
}

// The modes report differently: with a shell the remote rm speaks and a missing path is accepted
// when the flag is true, while sftp-only mode answers permissionDenied to both calls. Neither may
// touch the content of the folder.
TEST_P(SFTPServerOperationsTest, RemovalFailuresPerMode)
{
    const QString folder = at(QStringLiteral("full"));
    ASSERT_EQ(::mkdir(encoded(folder).constData(), 0755), 0);
    writeFile(folder + QStringLiteral("/f"), "x");
    m_session.handOver();
    const TessalError notRecursive = failureOf([&] { sftp().rm(folder, false); });
    if (shell()) {
        // The tool's own words.
        EXPECT_EQ(notRecursive.kind(), TessalError::Kind::unknown);
        EXPECT_TRUE(notRecursive.errorDescription().contains(QLatin1String("rm:")))
            << notRecursive.errorDescription().toStdString();
        // No failureOf here: success is expected, and an exception would leave the test body and
        // fail the test.
        sftp().rm(at(QStringLiteral("missing")), true);
    } else {
        EXPECT_EQ(notRecursive.kind(), TessalError::Kind::permissionDenied);
        EXPECT_EQ(failureOf([&] { sftp().rm(at(QStringLiteral("missing")), true); }).kind(),
                  TessalError::Kind::permissionDenied);
    }
    EXPECT_EQ(contentOf(folder + QStringLiteral("/f")), "x");
}

TEST_P(SFTPServerOperationsTest, TreeWithAnUnreadableFolderIsNotTouchedInSftpOnlyMode)
{
    if (shell())
        GTEST_SKIP() << "the shell's rm -rf first gives the owner the rights it needs";
    const QString tree = at(QStringLiteral("tree"));
    ASSERT_EQ(::mkdir(encoded(tree).constData(), 0755), 0);
    writeFile(tree + QStringLiteral("/first"), "x");
    ASSERT_EQ(::mkdir(encoded(tree + QStringLiteral("/locked")).constData(), 0755), 0);
    writeFile(tree + QStringLiteral("/locked/inner"), "x");
    m_session.handOver();
    // The lock comes last because inner has to be written while the folder still admits it. The
    // rights are given back at the end, since a folder of mode 0 can't be listed or emptied.
    ASSERT_EQ(::chmod(encoded(tree + QStringLiteral("/locked")).constData(), 0), 0);
    EXPECT_EQ(failureOf([&] { sftp().rm(tree, true); }).kind(), TessalError::Kind::permissionDenied);
    // The file beside the locked folder must survive, so the removal may not delete what it can
    // reach before it finds out that a part can't be read.
    EXPECT_TRUE(existsHere(tree + QStringLiteral("/first")));
    ::chmod(encoded(tree + QStringLiteral("/locked")).constData(), 0755);
}

TEST_P(SFTPServerOperationsTest, WritesAndReadsEveryNameAndEveryByte)
{
    // Holds the values 0 to 255 once each, among them NUL, both line break characters and bytes
    // that are not valid UTF-8. A step that treated the data as text would change it.
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    for (const QString& name : kNames) {
        // The name is appended so that each file has content of its own, and a mix-up between two
        // names shows.
        sftp().write(at(name), bytes + name.toUtf8(), false);
        EXPECT_EQ(contentOf(at(name)), bytes + name.toUtf8()) << name.toStdString();
        EXPECT_EQ(sftp().read(at(name)), bytes + name.toUtf8()) << name.toStdString();
    }
    // An empty write must still create the file; were it absent, contentOf would return
    // "<missing>" and the comparison would fail.
    sftp().write(at(QStringLiteral("empty")), QByteArray(), false);
    EXPECT_EQ(contentOf(at(QStringLiteral("empty"))), QByteArray());
    EXPECT_EQ(sftp().read(at(QStringLiteral("empty"))), QByteArray());
    // Far above the command-line limit: the data never travels as an argument.
    const QByteArray large(3 * 1024 * 1024 + 7, 'L');
    // The size is 3145735 bytes, seven more than a multiple of 1024, so the data ends in a partial
    // block.
    sftp().write(at(QStringLiteral("large")), large, false);
    EXPECT_EQ(contentOf(at(QStringLiteral("large"))), large);
    EXPECT_EQ(leftovers(m_session.folder()), QStringList());
}

TEST_P(SFTPServerOperationsTest, WriteRefusesOrReplacesWhole)
{
    const QString file = at(QStringLiteral("file"));
    writeFile(file, "old");
    ASSERT_EQ(::mkdir(encoded(at(QStringLiteral("folder"))).constData(), 0755), 0);
    m_session.handOver();
    // With the last argument false an existing file is a conflict. The error carries the target's
    // path, and the old content must be untouched.
    const TessalError exists = failureOf([&] { sftp().write(file, "new", false); });
    EXPECT_EQ(exists.kind(), TessalError::Kind::alreadyExists);
    EXPECT_EQ(exists.path(), file);
    EXPECT_EQ(contentOf(file), "old");
    sftp().write(file, "new", true);
    EXPECT_EQ(contentOf(file), "new");

    // A folder in the way stays a folder.
    const TessalError folder = failureOf([&] { sftp().write(at(QStringLiteral("folder")), "x", true); });
    // Replacing was allowed in this call, so the failure must not look like a conflict that
    // permission to replace would solve.
    EXPECT_NE(folder.kind(), TessalError::Kind::alreadyExists);
    EXPECT_TRUE(existsHere(at(QStringLiteral("folder"))));
    EXPECT_EQ(leftovers(m_session.folder()), QStringList());
}

// The file was created writable, so writing into it in place could succeed. The expected failure
// shows that new content goes through a sibling, for which the folder must be writable.
TEST_P(SFTPServerOperationsTest, FailedWriteKeepsTheOldContent)
{
    // A folder the account may read but not write: no sibling can be made.
    const QString folder = at(QStringLiteral("readonly"));
    ASSERT_EQ(::mkdir(encoded(folder).constData(), 0755), 0);
    writeFile(folder + QStringLiteral("/file"), "old");
    m_session.handOver();
    // Comes after the file is written, because a folder of mode 0555 takes no new entries.
    ASSERT_EQ(::chmod(encoded(folder).constData(), 0555), 0);
    const TessalError error = failureOf([&] { sftp().write(folder + QStringLiteral("/file"), "new", true); });
    // Either kind is accepted in both modes; the strict demand is the one on the old content
    // below.
    EXPECT_TRUE(error.kind() == TessalError::Kind::permissionDenied
                || error.kind() == TessalError::Kind::connectionFailed)
        << error.errorDescription().toStdString();
    EXPECT_EQ(contentOf(folder + QStringLiteral("/file")), "old");
    ::chmod(encoded(folder).constData(), 0755);
}

TEST_P(SFTPServerOperationsTest, ChmodSetsEveryBitAndRecursesWithoutFollowingLinks)
{
    for (const QString& name : kNames) {
        writeFile(at(name), "x");
    }
    const QString tree = at(QStringLiteral("tree"));
    ASSERT_EQ(::mkdir(encoded(tree).constData(), 0755), 0);
    ASSERT_EQ(::mkdir(encoded(tree + QStringLiteral("/sub")).constData(), 0755), 0);
    writeFile(tree + QStringLiteral("/sub/inner"), "x");
    writeFile(at(QStringLiteral("target")), "x");
    ASSERT_EQ(::symlink(encoded(at(QStringLiteral("target"))).constData(),
                        encoded(tree + QStringLiteral("/link")).constData()),
              0);
    m_session.handOver();
    for (const QString& name : kNames) {
        // 04755 contains the setuid bit, which modeOf keeps, so a chmod that passed on only the
        // lower nine bits would be noticed.
        sftp().chmod(at(name), 04755, false);
        EXPECT_EQ(modeOf(at(name)), 04755u) << name.toStdString();
    }
    // The mode goes to the folder itself, the folder below it and the file inside. Files get the
    // execute bit too, as 0700 is applied as it stands.
    sftp().chmod(tree, 0700, true);
    EXPECT_EQ(modeOf(tree), 0700u);
    EXPECT_EQ(modeOf(tree + QStringLiteral("/sub")), 0700u);
    EXPECT_EQ(modeOf(tree + QStringLiteral("/sub/inner")), 0700u);
    // The target is reached only through the link in the tree. Had the recursion followed it, the
    // mode would be 0700 instead of the original 0644.
    EXPECT_EQ(modeOf(at(QStringLiteral("target"))), 0644u);
    EXPECT_EQ(failureOf([&] { sftp().chmod(at(QStringLiteral("missing")), 0644, false); }).kind(),
              TessalError::Kind::permissionDenied);
}

TEST_P(SFTPServerOperationsTest, CopiesAndMovesOnTheServer)
{
    for (const QString& name : kNames) {
        writeFile(at(name), name.toUtf8());
    }
    // As a shell pattern, a[1].txt matches a1.txt. This file must keep its content to the end,
    // which shows that the brackets were taken literally.
    writeFile(at(QStringLiteral("a1.txt")), "decoy");
    ASSERT_EQ(::mkdir(encoded(at(QStringLiteral("copies"))).constData(), 0755), 0);
    m_session.handOver();
    for (const QString& name : kNames) {
        const QString copy = at(QStringLiteral("copies/") + name);
        sftp().cp(at(name), copy, false, {});
        EXPECT_EQ(contentOf(copy), name.toUtf8()) << name.toStdString();
        // The prefix would make the name of 255 characters one too long. Cut to 200 it becomes
        // 201, while the shorter names stay whole.
        const QString moved = at(QStringLiteral("copies/m") + name.left(200));
        sftp().mv(copy, moved, false, {});
        EXPECT_EQ(contentOf(moved), name.toUtf8());
        EXPECT_FALSE(existsHere(copy));
    }
    const QString source = at(QStringLiteral("-x"));
    const QString target = at(QStringLiteral("a[1].txt"));
    // Source and target both exist here, as the loop moved only the copies. The conflict is
    // reported for the target, not the source.
    const TessalError refused = failureOf([&] { sftp().cp(source, target, false, {}); });
    EXPECT_EQ(refused.kind(), TessalError::Kind::alreadyExists);
    EXPECT_EQ(refused.path(), target);
    EXPECT_EQ(failureOf([&] { sftp().mv(source, target, false, {}); }).kind(),
              TessalError::Kind::alreadyExists);
    EXPECT_EQ(contentOf(target), "a[1].txt");
    // From here the target's content tells which operation came last: first its own name, then
    // "-x" from the copy, then the name with the backslash from the move.
    sftp().cp(source, target, true, {});
    EXPECT_EQ(contentOf(target), "-x");
    sftp().mv(at(QStringLiteral("back\\slash")), target, true, {});
    EXPECT_EQ(contentOf(target), "back\\slash");
    EXPECT_EQ(contentOf(at(QStringLiteral("a1.txt"))), "decoy");
    // When the source is missing, the error names the source, although the target doesn't exist
    // either.
    const TessalError missing
        = failureOf([&] { sftp().mv(at(QStringLiteral("missing")), at(QStringLiteral("y")), false, {}); });
    EXPECT_EQ(missing.kind(), TessalError::Kind::permissionDenied);
    EXPECT_EQ(missing.path(), at(QStringLiteral("missing")));
    EXPECT_EQ(leftovers(m_session.folder()), QStringList());
}

// Nothing in the call says that the source is a folder. With a shell it is copied with its
// content; in sftp-only mode the call fails and must leave no target behind.
TEST_P(SFTPServerOperationsTest, CopiesFoldersOnlyInShellMode)
{
    const QString folder = at(QStringLiteral("folder"));
    ASSERT_EQ(::mkdir(encoded(folder).constData(), 0755), 0);
    writeFile(folder + QStringLiteral("/inner"), "i");
    m_session.handOver();
    if (shell()) {
        sftp().cp(folder, at(QStringLiteral("copy")), false, {});
        EXPECT_EQ(contentOf(at(QStringLiteral("copy/inner"))), "i");
    } else {
        EXPECT_EQ(failureOf([&] { sftp().cp(folder, at(QStringLiteral("copy")), false, {}); }).kind(),
                  TessalError::Kind::connectionFailed);
        EXPECT_FALSE(existsHere(at(QStringLiteral("copy"))));
    }
}

TEST_P(SFTPServerOperationsTest, DownloadsAndUploadsExactNamesWithProgress)
{
    test::TempDir local;
    writeFile(at(QStringLiteral("a1.txt")), "decoy");
    for (const QString& name : kNames)
        writeFile(at(name), name.toUtf8());
    m_session.handOver();
    for (const QString& name : kNames) {
        // The same local name is used in each round, so from the second one on the download finds
        // a file and has to replace it. That is the default when the last argument is left out.
        const QString here = local(QStringLiteral("got"));
        QList<double> fractions;
        // The added line break must not become part of the remote name. The size passed counts
        // UTF-16 units, so for the non-ASCII name 9 is announced while the file has 15 bytes; the
        // last report must still be 1.0.
        sftp().download(
            at(name) + QStringLiteral("\n"), here, [&](double f) { fractions << f; }, {}, name.size());
        EXPECT_EQ(contentOf(here), name.toUtf8()) << name.toStdString();
        // Stops the test here if there was no report, because last() must not be called on an
        // empty list.
        ASSERT_FALSE(fractions.isEmpty());
        EXPECT_EQ(fractions.last(), 1.0);

        // The prefix makes the upload differ from what the server already has, so the old remote
        // file can't pass for a successful upload.
        writeFile(here, "up " + name.toUtf8());
        sftp().upload(here, at(name), {});
        EXPECT_EQ(contentOf(at(name)), "up " + name.toUtf8());
    }
    EXPECT_EQ(contentOf(at(QStringLiteral("a1.txt"))), "decoy");
    EXPECT_EQ(leftovers(m_session.folder()), QStringList());
    EXPECT_EQ(leftovers(local.path()), QStringList());
}

TEST_P(SFTPServerOperationsTest, FailedTransfersLeaveBothEndsAsTheyWere)
{
    test::TempDir local;
    const QString here = local(QStringLiteral("kept"));
    writeFile(here, "local");
    writeFile(at(QStringLiteral("remote")), "remote");
    m_session.handOver();

    // The local file exists beforehand, so the failed download must not empty or remove it.
    const TessalError download = failureOf([&] { sftp().download(at(QStringLiteral("missing")), here); });
    EXPECT_EQ(download.kind(), TessalError::Kind::connectionFailed);
    EXPECT_EQ(contentOf(here), "local");

    const TessalError upload
        = failureOf([&] { sftp().upload(local(QStringLiteral("missing")), at(QStringLiteral("remote"))); });
    EXPECT_EQ(upload.kind(), TessalError::Kind::connectionFailed);
    EXPECT_EQ(contentOf(at(QStringLiteral("remote"))), "remote");

    auto cancelled = std::make_shared<TransferCancellationToken>();
    // The token is cancelled before either transfer begins. Both have to notice that and report
    // operationCancelled, not a connection failure.
    cancelled->cancel();
    EXPECT_EQ(failureOf([&] { sftp().upload(here, at(QStringLiteral("remote")), {}, cancelled); }).kind(),
              TessalError::Kind::operationCancelled);
    EXPECT_EQ(failureOf([&] { sftp().download(at(QStringLiteral("remote")), here, {}, cancelled); }).kind(),
              TessalError::Kind::operationCancelled);
    EXPECT_EQ(contentOf(at(QStringLiteral("remote"))), "remote");
    EXPECT_EQ(contentOf(here), "local");
    EXPECT_EQ(leftovers(m_session.folder()), QStringList());
    EXPECT_EQ(leftovers(local.path()), QStringList());
}

// Opening a FIFO for reading normally waits for a writer, so an upload that simply opened its
// source could hang. The whole error is compared, including the local path, and the remote file
// must stay.
TEST_P(SFTPServerOperationsTest, AFifoOrADeviceIsNotUploaded)
{
    test::TempDir local;
    writeFile(at(QStringLiteral("remote")), "remote");
    m_session.handOver();

    for (const test::SpecialFile& special : test::specialFiles()) {
        const QString path = special.make(local);
        EXPECT_EQ(failureOf([&] { sftp().upload(path, at(QStringLiteral("remote")), {}); }),
                  TessalError::notAFile(path))
            << special.name;
        EXPECT_EQ(contentOf(at(QStringLiteral("remote"))), "remote") << special.name;
    }
    EXPECT_EQ(leftovers(m_session.folder()), QStringList());
}

TEST_P(SFTPServerOperationsTest, UploadCancelledMidwayKeepsTheOldFile)
{
    test::TempDir local;
    const QString big = local(QStringLiteral("big"));
    writeFile(big, QByteArray(8 * 1024 * 1024, 'b'));
    writeFile(at(QStringLiteral("remote")), "remote");
    m_session.handOver();
    auto token = std::make_shared<TransferCancellationToken>();
    // Slow enough that sftp's meter reports before the end.
    const TransferScope scope(token, std::make_shared<TransferThrottle>(2 * 1024 * 1024));
    // Reports of exactly 0 or 1 are ignored, so the cancellation falls in the middle of the
    // transfer. If no report in between arrived, the upload would succeed and failureOf would
    // record that as a failure.
    const auto cancelAfterAStart = [&](double fraction) {
        if (fraction > 0 && fraction < 1)
            token->cancel();
    };
    EXPECT_EQ(
        failureOf([&] { sftp().upload(big, at(QStringLiteral("remote")), cancelAfterAStart, token); }).kind(),
        TessalError::Kind::operationCancelled);
    EXPECT_EQ(contentOf(at(QStringLiteral("remote"))), "remote");
}

// The umask can be read only by setting another one, so the value found is put back at once.
TEST_P(SFTPServerOperationsTest, NewFileGetsTheServersDefaultMode)
{
    // The server inherited this process's umask.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    sftp().write(at(QStringLiteral("fresh")), "fresh", false);
    EXPECT_EQ(contentOf(at(QStringLiteral("fresh"))), "fresh");
    // Under a umask of 022 the expected mode is 0644, under 077 it is 0600. A narrower mode given
    // to a temporary sibling must therefore not remain on the finished file.
    EXPECT_EQ(modeOf(at(QStringLiteral("fresh"))), 0666u & ~mask);
    EXPECT_EQ(failureOf([&] { sftp().write(at(QStringLiteral("fresh")), "again", false); }).kind(),
              TessalError::Kind::alreadyExists);
    EXPECT_EQ(contentOf(at(QStringLiteral("fresh"))), "fresh");
}

TEST_P(SFTPServerOperationsTest, DownloadOntoANameThatAppearedMeanwhileIsAConflict)
{
    writeFile(at(QStringLiteral("remote")), QByteArray(1024 * 1024, 'r'));
    m_session.handOver();
    test::TempDir local;
    const QString here = local(QStringLiteral("here"));
    // Another program saves a file of that name while the download runs.
    const auto appearOnce = [&](double) {
        if (!existsHere(here))
            writeFile(here, "theirs");
    };
    // The final false forbids replacing. The name was free when the download began, so the
    // conflict can be found only when the finished file is put in place.
    const TessalError conflict = failureOf(
        [&] { sftp().download(at(QStringLiteral("remote")), here, appearOnce, {}, 1024 * 1024, false); });
    EXPECT_EQ(conflict.kind(), TessalError::Kind::alreadyExists);
    EXPECT_EQ(conflict.path(), here);
    EXPECT_EQ(contentOf(here), "theirs");
    EXPECT_EQ(leftovers(local.path()), QStringList());

    // The same download with true replaces the other program's file.
    sftp().download(at(QStringLiteral("remote")), here, {}, {}, 1024 * 1024, true);
    EXPECT_EQ(contentOf(here), QByteArray(1024 * 1024, 'r'));
}

TEST_P(SFTPServerOperationsTest, DisconnectedProviderRefusesEveryOperation)
{
    sftp().disconnect();
    const QString path = at(QStringLiteral("x"));
    // std::function gives the lambdas one common type and drops the results of those that return
    // something, so that one loop can run them all.
    const std::function<void()> operations[] = {
        [&] { sftp().mkdir(path, true); },
        [&] { sftp().rm(path, true); },
        [&] { sftp().read(path); },
        [&] { sftp().write(path, "x", true); },
        [&] { sftp().chmod(path, 0644, false); },
        [&] { sftp().cp(path, path, true, {}); },
        [&] { sftp().mv(path, path, true, {}); },
        [&] { sftp().download(path, path); },
        [&] { sftp().upload(path, path); },
        [&] { sftp().runRemoteCommand(QStringLiteral("true"), std::chrono::seconds(5)); },
    };
    for (const auto& operation : operations) {
        const TessalError error = failureOf(operation);
        EXPECT_EQ(error.kind(), TessalError::Kind::connectionFailed);
        EXPECT_EQ(error.reason(), QStringLiteral("Not connected"));
    }
    // Sizing is the exception: without a connection it throws nothing and returns no result.
    EXPECT_FALSE(sftp().treeSizes({path}, {}, {}));
}

// Runs each test once per mode. The returned name becomes part of the test's name, so it must be
// unique and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Modes, SFTPServerOperationsTest,
                         ::testing::Values(Mode{"Shell", true}, Mode{"SftpOnly", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace sftpServerOperationsTest
