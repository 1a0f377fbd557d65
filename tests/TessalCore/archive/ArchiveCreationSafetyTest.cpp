/*
 * Checks what is left on disk when an archive is created, fails, is cancelled or meets something
 * that already has its name. Some tests run the installed zip, bsdtar and 7z, others a short
 * script in place of zip that dies, hangs or races at a chosen moment. They share one expectation:
 * the tool writes a hidden partial archive beside the target, and the final name changes only
 * after success. Counting the entries of the temp folder, folders included, shows whether a
 * partial archive stayed behind.
 */
#include "TessalCore/archive/ArchiveError.h"
#include "TessalCore/archive/ArchiveOperations.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"
#include "tests/TessalCore/archive/ArchiveTestTools.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <future>

namespace {

using test::itemsAt;
using test::readBytes;
using test::RecordingTool;
using test::TempDir;

class ArchiveCreationSafety : public testing::Test
{
protected:
    mode_t modeOf(const QString& path) const
    {
        struct stat status;
        ::stat(PathCodec::encode(path).constData(), &status);
        // Drops the file type bits and keeps the permission bits with setuid, setgid and sticky,
        // so the result compares directly with 0600.
        return status.st_mode & 07777;
    }

    TempDir m_dir;
    const ArchiveOperations m_operations;
};

// Names that tools would read as options, list files or patterns are
// archived under their own names, and no option they spell takes effect.
TEST_F(ArchiveCreationSafety, HostileNamesAreArchivedAsThemselves)
{
    // Each name is also written into its file as content, so the later check shows that every name
    // still leads to its own bytes.
    const QStringList hostile{QStringLiteral("-h"), QStringLiteral("--checkpoint-action=exec=touch X"),
                              QStringLiteral("@list"), QStringLiteral("a*")};
    QStringList paths;
    for (const QString& name : hostile)
        paths.append(m_dir.file(QStringLiteral("src/") + name, name.toUtf8()));
    // Bait for a misreading: if @list were taken as a list file, or a* as a pattern, a1 would land
    // in the archive and the comparison of the trees would fail.
    m_dir.file(QStringLiteral("src/list"), "a1\n");
    m_dir.file(QStringLiteral("src/a1"), "not selected");
    const QList<FileItem> items = itemsAt(paths);
    m_dir.mkdir(QStringLiteral("out"));

    m_operations.createZip(items, m_dir("out/z"), std::nullopt);
    m_operations.createTarGz(items, m_dir("out/t"), 6);
    m_operations.create7z(items, m_dir("out/s"), std::nullopt, std::nullopt);
    for (const QString& archive :
         {QStringLiteral("z.zip"), QStringLiteral("t.tar.gz"), QStringLiteral("s.7z")}) {
        // bsdtar reads all three formats, so the result is checked without the extraction code of
        // the project. Each archive gets a folder of its own, which keeps the trees apart.
        const QString into = m_dir(QStringLiteral("unpacked/") + archive);
        ASSERT_EQ(test::runTool(QStringLiteral("bsdtar"),
                                {"-xf", m_dir("out/" + archive), "-C",
                                 m_dir.mkdir(QStringLiteral("unpacked/") + archive)}),
                  0);
        std::map<QByteArray, QByteArray> expected;
        for (const QString& name : hostile)
            expected["/" + name.toUtf8()] = name.toUtf8();
        EXPECT_EQ(test::treeOf(into), expected) << archive.toStdString();
    }
    // The command spelled in the second name would create X. It could appear in the folder of the
    // items or in the one above, so both are checked.
    EXPECT_FALSE(QFileInfo::exists(m_dir("src/X")));
    EXPECT_FALSE(QFileInfo::exists(m_dir("X")));
}

TEST_F(ArchiveCreationSafety, AFailedCreationLeavesThePreviousArchiveAsItWas)
{
    const QString archive = m_dir.file(QStringLiteral("old.zip"), "previous bytes");
    const QString present = m_dir.file(QStringLiteral("src/here.txt"), "x");
    // One item exists and one does not, so the tool has something to archive and the creation must
    // still fail.
    const QList<FileItem> items = itemsAt({present, m_dir("src/missing.txt")});
    EXPECT_THROW(m_operations.createZip(items, archive, 6), ArchiveError);
    EXPECT_THROW(m_operations.createTar(items, archive, TarCompression::none, std::nullopt), ArchiveError);
    EXPECT_EQ(readBytes(archive), QByteArray("previous bytes"));
    // The three entries are old.zip, src and src/here.txt. One more would be a partial archive or
    // a tar file left over.
    EXPECT_EQ(test::treeOf(m_dir.path()).size(), 3u);
}

TEST_F(ArchiveCreationSafety, AReplacedArchiveKeepsItsModeAndItsLink)
{
    const QString archive = m_dir.file(QStringLiteral("keep/a.zip"), "old");
    ::chmod(PathCodec::encode(archive).constData(), 0600);
    const QString link = m_dir.symlink(archive, QStringLiteral("link.zip"));
    // The target is given through the link. The new bytes have to go to the file behind it, with
    // the link still a link and the mode 0600 carried over to the replacement.
    m_operations.createZip(itemsAt({m_dir.file(QStringLiteral("src/x.txt"), "new")}), link, std::nullopt);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(modeOf(archive), 0600u);
    // "PK" opens a zip file, so the old content has really been replaced.
    EXPECT_TRUE(readBytes(archive).startsWith("PK"));
    EXPECT_EQ(test::treeOf(m_dir("keep")).size(), 1u);
}

TEST_F(ArchiveCreationSafety, AFolderNamedLikeTheArchiveIsRefusedAndKept)
{
    // Creating the file inside also creates a folder with the name of the archive.
    m_dir.file(QStringLiteral("b.7z/inside.txt"), "kept");
    const auto error = test::thrown<ArchiveError>([&] {
        m_operations.create7z(itemsAt({m_dir.file(QStringLiteral("x"))}), m_dir("b.7z"), 1, std::nullopt);
    });
    EXPECT_EQ(error,
              ArchiveError::creationFailed(QStringLiteral("A folder is in the way: ") + m_dir("b.7z")));
    EXPECT_EQ(readBytes(m_dir("b.7z/inside.txt")), QByteArray("kept"));
}

// The tool is killed after it has written its partial archive.
TEST_F(ArchiveCreationSafety, AKilledToolLeavesNothingUnderTheFinalName)
{
    // The script writes to whichever argument is the partial archive and then kills itself with
    // SIGKILL. A leftover therefore exists, and the caller has to remove it.
    RecordingTool killed(
        QStringLiteral("zip"),
        QStringLiteral("for a in \"$@\"; do case \"$a\" in */.qm-archive-*) echo part > \"$a\";; "
                       "esac; done\nkill -9 $$"));
    ArchiveTools tools;
    tools.zip = killed.program();
    const QString item = m_dir.file(QStringLiteral("src/x"));
    EXPECT_THROW(ArchiveOperations(tools).createZip(itemsAt({item}), m_dir("out.zip"), std::nullopt),
                 ArchiveError);
    // Only src and src/x remain.
    EXPECT_EQ(test::treeOf(m_dir.path()).size(), 2u);
}

// The tool has written part of the archive when the transfer is cancelled.
TEST_F(ArchiveCreationSafety, ACancelEndsTheToolAndKeepsThePreviousArchive)
{
    // Opening a FIFO blocks until both ends are open, which ties the script and the test together
    // without any waiting time.
    const QString started = m_dir.fifo(QStringLiteral("started"));
    // With exec the sleep replaces the shell and keeps its process id, so ending the tool ends the
    // sleep too. If the cancel did not work, the test would hang for 1000 seconds instead of
    // passing by chance.
    RecordingTool slow(
        QStringLiteral("zip"),
        QStringLiteral("for a in \"$@\"; do case \"$a\" in */.qm-archive-*) echo part > \"$a\";; "
                       "esac; done\necho go > '%1'\nexec sleep 1000")
            .arg(started));
    ArchiveTools tools;
    tools.zip = slow.program();
    const QString archive = m_dir.file(QStringLiteral("a.zip"), "previous");
    const QList<FileItem> items = itemsAt({m_dir.file(QStringLiteral("src/x"))});
    auto token = std::make_shared<TransferCancellationToken>();
    auto running = std::async(std::launch::async, [&] {
        // The scope is made inside the worker, on the thread that runs createZip, and carries the
        // token that the main thread cancels.
        TransferScope scope(token, nullptr);
        ArchiveOperations(tools).createZip(items, archive, std::nullopt);
    });
    // Reading the FIFO waits until the tool has written its partial archive.
    EXPECT_EQ(readBytes(started), QByteArray("go\n"));
    token->cancel();
    // get() throws the worker's exception again on this thread. A cancel must arrive as
    // operationCancelled and not as a failed creation, although the tool was ended early.
    EXPECT_EQ(test::thrown<TessalError>([&] { running.get(); }).kind(),
              TessalError::Kind::operationCancelled);
    EXPECT_EQ(readBytes(archive), QByteArray("previous"));
    // The FIFO, a.zip, src and src/x.
    EXPECT_EQ(test::treeOf(m_dir.path()).size(), 4u);
}

TEST_F(ArchiveCreationSafety, EveryRunHearsCompleteOnceAndEmptySelectionsTouchNothing)
{
    const QString archive = m_dir.file(QStringLiteral("a.zip"), "old");
    EXPECT_EQ(test::thrown<ArchiveError>([&] { m_operations.createZip({}, archive, 1); }),
              ArchiveError::noFilesSelected());
    EXPECT_EQ(readBytes(archive), QByteArray("old"));
    QList<ArchiveProgress> heard;
    const auto progress = [&](const ArchiveProgress& p) { heard.append(p); };
    // Both items are missing, so the run fails, and yet it reports "Complete" exactly once, with a
    // total of 2 and a fraction of 1. A listener cannot tell success from this report; only the
    // exception does.
    EXPECT_THROW(m_operations.createZip(itemsAt({m_dir("gone"), m_dir("gone2")}), archive, 1, progress),
                 ArchiveError);
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0].currentFile, QStringLiteral("Complete"));
    EXPECT_EQ(heard[0].totalFiles, 2);
    EXPECT_DOUBLE_EQ(heard[0].fractionCompleted(), 1.0);
}

}  // namespace

// The tool writes its partial archive, and meanwhile a file takes the final name.
TEST_F(ArchiveCreationSafety, KeepingWhatExistsLeavesAFileThatTookTheNameMeanwhile)
{
    const QString final = m_dir("new.zip");
    // The script ends with success, so the error can come only from the last step, when the
    // finished partial archive is to take a name that is now in use.
    RecordingTool racing(
        QStringLiteral("zip"),
        QStringLiteral("for a in \"$@\"; do case \"$a\" in */.qm-archive-*) echo part > \"$a\"; "
                       "echo theirs > '%1';; esac; done")
            .arg(final));
    ArchiveTools tools;
    tools.zip = racing.program();
    const QList<FileItem> items = itemsAt({m_dir.file(QStringLiteral("src/x"))});
    ArchiveCreationOptions keeping;
    keeping.keepsExisting = true;

    EXPECT_THROW(ArchiveOperations(tools).createZip(items, final, std::nullopt, {}, keeping), TessalError);
    EXPECT_EQ(readBytes(final), QByteArray("theirs\n"));
    // src, src/x and the file: no partial archive stays.
    EXPECT_EQ(test::treeOf(m_dir.path()).size(), 3u);

    // The same race without the option: the script writes "theirs" again, and the partial archive
    // then replaces it.
    ArchiveOperations(tools).createZip(items, final, std::nullopt);
    EXPECT_EQ(readBytes(final), QByteArray("part\n"));
}

TEST_F(ArchiveCreationSafety, AToolThatFailsNamesItsExitStatus)
{
    // Exits without writing anything, so the status 12 is all that the error can report about the
    // cause.
    RecordingTool failing(QStringLiteral("zip"), QStringLiteral("exit 12"));
    ArchiveTools tools;
    tools.zip = failing.program();
    const QList<FileItem> items = itemsAt({m_dir.file(QStringLiteral("src/x"))});

    const auto error = test::thrown<ArchiveError>(
        [&] { ArchiveOperations(tools).createZip(items, m_dir("out.zip"), std::nullopt); });

    EXPECT_EQ(error.kind(), ArchiveError::Kind::creationFailed);
    EXPECT_EQ(error.exitStatus(), 12);
    EXPECT_FALSE(QFileInfo::exists(m_dir("out.zip")));
}
