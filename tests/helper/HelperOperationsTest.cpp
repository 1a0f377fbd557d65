/*
 * Runs the helper's file operations inside the test process, with no socket and no authoriser
 * between. Each test hands an operation and its arguments to run, which lets the prepare step
 * either answer at once or give back work to carry out, and compares the resulting CBOR array with
 * the one expected. Many tests then look at the disk as well, since a right reply may still hide a
 * wrong effect. The files lie in the fixture's own temp folder, and several tests change owners or
 * mount volumes, which needs root.
 */
#include "helper/lib/HelperOperations.h"
#include "helper/lib/HelperProtocol.h"
#include "helper/lib/HelperRequestReader.h"

#include "tests/support/TempDir.h"
#include "tests/support/TmpfsVolume.h"

#include <QCborMap>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/acl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

namespace {

// Serves as both uid and gid wherever an item must belong to someone other than root.
constexpr uid_t nobody = 65534;

// Replies carry the system's text for an error rather than its number, so the expected text comes
// from strerror in this same process and locale.
QString text(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Reply of a change that went well and has nothing to add. Recursive chown and chmod answer with
// an empty string in the second place instead of Null, so their tests write the array out.
QCborArray ok()
{
    return {true, QCborValue(QCborValue::Null)};
}

// Reply of a change that failed: the flag first, then the message. Operations that read turn this
// round, with the value first (Null on failure) and the message second.
QCborArray failed(const QString& message)
{
    return {false, message};
}

// The operations take paths as byte strings, because a file name on Linux need not be valid text.
QByteArray bytes(const QString& path)
{
    return QFile::encodeName(path);
}

// Uses lstat, so a link reports its own owner and mode and not those of its target. Tests that
// check both ends of a link rely on this.
struct stat statOf(const QString& path)
{
    struct stat status
    {
    };
    lstat(bytes(path).constData(), &status);
    return status;
}

// The marker keeps a file that cannot be opened apart from an empty one, so comparing with the
// expected content fails in a readable way.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The fixture has the same name as the code it tests. Inside it the plain name means the fixture,
// which is why run needs the leading :: to reach the real one.
class HelperOperations : public ::testing::Test
{
protected:
    test::TempDir m_dir;

    // A request takes one of two ways: prepare has already settled the reply and there is no work
    // to call, or the work runs here, on the test's own thread. The callback lets the work ask
    // whether the client has gone; by default it says no.
    QCborArray run(
        HelperOp op, const QCborArray& arguments,
        const HelperTree::Cancelled& cancelled = [] { return false; })
    {
        const HelperPreparedRequest prepared = ::HelperOperations::prepare(HelperRequest{1, op, arguments});
        return prepared.reply ? *prepared.reply : prepared.work(cancelled);
    }
    QByteArray at(const QString& relative) { return bytes(m_dir(relative)); }
    // The temp folder as only root may change it, so that root's links in it count.
    void makeRootOnly() { ::chmod(bytes(m_dir.path()).constData(), 0755); }
};

// Covers a relative path, an empty one, the root itself, dot and dot-dot parts, a doubled slash
// and a trailing slash. They are refused, not tidied up: a/../b is not taken to mean b.
TEST_F(HelperOperations, RefusesPathsThatAreNotPlainAbsolutePaths)
{
    for (const QByteArray& path :
         {QByteArray("relative/name"), QByteArray(""), QByteArray("/"), at(QStringLiteral("a/../b")),
          at(QStringLiteral("a/./b")), at(QStringLiteral("a//b")), at(QStringLiteral("a/"))}) {
        // The message repeats the path just as it was sent, which shows that nothing rewrote it
        // first.
        const QString expected = QStringLiteral("Invalid path: ") + QString::fromUtf8(path);
        EXPECT_EQ(run(HelperOp::removeItem, {path, true}), failed(expected)) << path.constData();
        EXPECT_EQ(run(HelperOp::createDirectory, {path, 0, true}), failed(expected));
        // The same message sits in the second place here, since a read puts its data first.
        EXPECT_EQ(run(HelperOp::readFile, {path}), (QCborArray{QCborValue(QCborValue::Null), expected}));
    }
}

// The link stands in the middle of the path, so following it would lead out to outside/keep. Who
// owns such a link decides whether it counts.
TEST_F(HelperOperations, RefusesAParentLinkThatAnotherUserOwns)
{
    const QString outside = m_dir.mkdir(QStringLiteral("outside"));
    m_dir.file(QStringLiteral("outside/keep"), "kept");
    const QString link = m_dir.symlink(outside, QStringLiteral("link"));
    // lchown changes the link and leaves the folder it names alone. Together with makeRootOnly
    // this makes the link's owner the one reason left to refuse.
    ASSERT_EQ(lchown(bytes(link).constData(), nobody, nobody), 0);
    makeRootOnly();
    const QByteArray through = at(QStringLiteral("link/keep"));
    EXPECT_EQ(run(HelperOp::removeItem, {through, false}),
              failed(QStringLiteral("Path passes through a symbolic link: ") + QString::fromUtf8(through)));
    EXPECT_EQ(run(HelperOp::chmod, {through, 0777, false}),
              failed(QStringLiteral("Path passes through a symbolic link: ") + QString::fromUtf8(through)));
    // Content is checked after both requests, so neither the removal nor the mode change may have
    // gone through to the file.
    EXPECT_EQ(contentOf(m_dir(QStringLiteral("outside/keep"))), "kept");
}

// Here the link keeps its owner, but mode 0777 on the folder lets any user replace it, so its
// owner proves nothing about who chose the target.
TEST_F(HelperOperations, RefusesRootsLinkInAFolderOthersMayChange)
{
    const QString outside = m_dir.mkdir(QStringLiteral("outside"));
    m_dir.file(QStringLiteral("outside/keep"), "kept");
    m_dir.symlink(outside, QStringLiteral("link"));
    ::chmod(bytes(m_dir.path()).constData(), 0777);
    // Compares the flag alone and leaves the wording of the message open.
    EXPECT_EQ(run(HelperOp::removeItem, {at(QStringLiteral("link/keep")), false}).at(0), false);
    EXPECT_TRUE(QFileInfo::exists(m_dir(QStringLiteral("outside/keep"))));
}

// The counterpart of the two refusals above: the link is the test user's own and the folder has
// mode 0755, so the path may lead through it.
TEST_F(HelperOperations, FollowsRootsLinkInAFolderOnlyRootMayChange)
{
    const QString real = m_dir.mkdir(QStringLiteral("real"));
    m_dir.file(QStringLiteral("real/file"), "x");
    // The link text is relative, so it must be resolved against the folder that holds the link,
    // not against the working directory.
    m_dir.symlink(QStringLiteral("real"), QStringLiteral("link"));
    makeRootOnly();
    EXPECT_EQ(run(HelperOp::removeItem, {at(QStringLiteral("link/file")), false}), ok());
    EXPECT_FALSE(QFileInfo::exists(real + QStringLiteral("/file")));
}

// Now the link is the last part of the path. Operations that would need the target's content,
// mode, attributes or ACL fail with ELOOP, while chown and removal work on the link itself.
TEST_F(HelperOperations, ActsOnALinkItselfAndNeverOnWhatItNames)
{
    const QString target = m_dir.file(QStringLiteral("target"), "secret");
    ::chmod(bytes(target).constData(), 0600);
    const QString link = m_dir.symlink(target, QStringLiteral("link"));
    const QByteArray path = bytes(link);
    const QString loop = text(ELOOP);
    // chmod, the attribute and ACL calls give the bare error text; reading and writing put the
    // path in front of it.
    EXPECT_EQ(run(HelperOp::chmod, {path, 0777, false}), failed(loop));
    EXPECT_EQ(run(HelperOp::readFile, {path}),
              (QCborArray{QCborValue(QCborValue::Null), link + QStringLiteral(": ") + loop}));
    EXPECT_EQ(run(HelperOp::writeFile, {path, QByteArray("new"), 0}),
              failed(link + QStringLiteral(": ") + loop));
    EXPECT_EQ(run(HelperOp::setExtendedAttribute, {path, QStringLiteral("k"), QByteArray("v")}),
              failed(loop));
    EXPECT_EQ(run(HelperOp::getACL, {path}), (QCborArray{QCborValue(QCborValue::Null), loop}));
    // The link now belongs to another user, and the removal below still succeeds: the rule about
    // owners concerns links on the way to an item, not the item itself.
    EXPECT_EQ(run(HelperOp::chown, {path, nobody, nobody, false}), ok());
    EXPECT_EQ(statOf(link).st_uid, nobody);
    // The target must still have root as its owner, mode 0600 and its old content after all the
    // requests above.
    EXPECT_EQ(statOf(target).st_uid, 0u);
    EXPECT_EQ(statOf(target).st_mode & 07777, 0600u);
    EXPECT_EQ(contentOf(target), "secret");
    EXPECT_EQ(run(HelperOp::removeItem, {path, false}), ok());
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contentOf(target), "secret");
}

// Whether an item exists is judged through the link, so a link to nothing counts as not found even
// though the link itself is there. That holds for removal too, and the link stays in place.
TEST_F(HelperOperations, KeepsThePrechecksOfALinkWhoseTargetIsMissing)
{
    const QString link = m_dir.symlink(m_dir(QStringLiteral("gone")), QStringLiteral("dangling"));
    const QString notFound = QStringLiteral("File not found: ") + link;
    EXPECT_EQ(run(HelperOp::removeItem, {bytes(link), true}), failed(notFound));
    EXPECT_EQ(run(HelperOp::chown, {bytes(link), 0, 0, false}), failed(notFound));
    EXPECT_EQ(run(HelperOp::chmod, {bytes(link), 0644, true}), failed(notFound));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// A recursive change must reach each entry of the tree, links included, without going through a
// link to what lies outside.
TEST_F(HelperOperations, ChangesOwnerAndModeOfOneItemOrATree)
{
    m_dir.file(QStringLiteral("tree/a/file"), "x");
    // A link out of the tree to a file that everyone would miss. Its owner and mode are noted
    // beforehand and compared after both recursive changes.
    m_dir.symlink(QStringLiteral("/etc/passwd"), QStringLiteral("tree/a/outside"));
    const struct stat passwd = statOf(QStringLiteral("/etc/passwd"));
    EXPECT_EQ(run(HelperOp::chown, {at(QStringLiteral("tree")), nobody, nobody, true}),
              (QCborArray{true, QString()}));
    EXPECT_EQ(statOf(m_dir(QStringLiteral("tree/a/file"))).st_uid, nobody);
    // statOf does not follow, so this is the link's own new owner.
    EXPECT_EQ(statOf(m_dir(QStringLiteral("tree/a/outside"))).st_uid, nobody);
    EXPECT_EQ(run(HelperOp::chmod, {at(QStringLiteral("tree")), 0700, true}), (QCborArray{true, QString()}));
    // The mode is set as given on files and folders alike: the file gets the execute bit from 0700
    // too.
    EXPECT_EQ(statOf(m_dir(QStringLiteral("tree/a/file"))).st_mode & 07777, 0700u);
    EXPECT_EQ(statOf(QStringLiteral("/etc/passwd")).st_uid, passwd.st_uid);
    EXPECT_EQ(statOf(QStringLiteral("/etc/passwd")).st_mode, passwd.st_mode);
    // Without the recursive flag the second place of the reply is Null again.
    EXPECT_EQ(run(HelperOp::chmod, {at(QStringLiteral("tree/a/file")), 0640, false}), ok());
    EXPECT_EQ(statOf(m_dir(QStringLiteral("tree/a/file"))).st_mode & 07777, 0640u);
    EXPECT_EQ(run(HelperOp::chown, {at(QStringLiteral("missing")), 0, 0, true}),
              failed(QStringLiteral("File not found: ") + m_dir(QStringLiteral("missing"))));
}

// The copy must carry over content, mode, modification time and user attributes, and must copy a
// link as a link.
TEST_F(HelperOperations, CopiesWithModeTimesAndUserAttributes)
{
    const QString source = m_dir.file(QStringLiteral("tree/file"), "content");
    m_dir.symlink(QStringLiteral("file"), QStringLiteral("tree/link"));
    ::chmod(bytes(source).constData(), 0640);
    ::setxattr(bytes(source).constData(), "user.note", "n", 1, 0);
    // The first entry is the access time and the second the modification time, so the copy is
    // expected to show 2000, a time it could not get by being written now.
    const timespec old[2] = {{1000, 0}, {2000, 0}};
    ::utimensat(AT_FDCWD, bytes(source).constData(), old, 0);
    EXPECT_EQ(run(HelperOp::copyItem, {at(QStringLiteral("tree")), at(QStringLiteral("copy")), false}), ok());
    const QString copy = m_dir(QStringLiteral("copy/file"));
    EXPECT_EQ(contentOf(copy), "content");
    EXPECT_EQ(statOf(copy).st_mode & 07777, 0640u);
    EXPECT_EQ(statOf(copy).st_mtim.tv_sec, 2000);
    char note[4] = {};
    // getxattr returns the length of the value, which is 1 for "n".
    EXPECT_EQ(::getxattr(bytes(copy).constData(), "user.note", note, sizeof note), 1);
    // The link's text is the relative name "file", so the copied link must lead to the copied
    // file. A link rewritten to an absolute path would still point into the source tree.
    EXPECT_EQ(QFileInfo(m_dir(QStringLiteral("copy/link"))).symLinkTarget(), copy);
    EXPECT_EQ(contentOf(source), "content");
}

// Without overwrite an existing destination gives EEXIST and keeps its content; with it the
// destination is replaced, whatever kind of item it was.
TEST_F(HelperOperations, CopiesOntoAnExistingItemOnlyWithOverwrite)
{
    const QString source = m_dir.file(QStringLiteral("source"), "new");
    const QString destination = m_dir.file(QStringLiteral("destination"), "old");
    EXPECT_EQ(run(HelperOp::copyItem, {bytes(source), bytes(destination), false}),
              failed(destination + QStringLiteral(": ") + text(EEXIST)));
    EXPECT_EQ(contentOf(destination), "old");
    EXPECT_EQ(run(HelperOp::copyItem, {bytes(source), bytes(destination), true}), ok());
    EXPECT_EQ(contentOf(destination), "new");
    m_dir.file(QStringLiteral("folder/inside"), "old");
    // A file takes the place of a whole folder that is not empty, so afterwards "folder" is a
    // regular file.
    EXPECT_EQ(run(HelperOp::copyItem, {bytes(source), at(QStringLiteral("folder")), true}), ok());
    EXPECT_EQ(contentOf(m_dir(QStringLiteral("folder"))), "new");
    // Hidden names are listed as well, so a temporary copy or a set-aside old item left behind
    // would show up as a fourth entry.
    EXPECT_EQ(
        QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList{QStringLiteral("destination"), QStringLiteral("folder"), QStringLiteral("source")}));
}

// With overwrite on, replacing an item by itself could lose the one copy there is, so both
// operations must notice it first.
TEST_F(HelperOperations, RefusesToCopyOrMoveAnItemOntoItself)
{
    const QString file = m_dir.file(QStringLiteral("file"), "kept");
    const QString hardLink = m_dir(QStringLiteral("hard"));
    // A second name for the same inode. Comparing the two paths as text would not find that they
    // are one file, and rename(2) on two such names reports success without doing anything.
    ASSERT_EQ(::link(bytes(file).constData(), bytes(hardLink).constData()), 0);
    // The message names the source, so the same text fits both destinations.
    const QString same = QStringLiteral("Source and destination are the same item: ") + file;
    for (const HelperOp op : {HelperOp::copyItem, HelperOp::moveItem}) {
        EXPECT_EQ(run(op, {bytes(file), bytes(file), true}), failed(same));
        EXPECT_EQ(run(op, {bytes(file), bytes(hardLink), true}), failed(same));
    }
    EXPECT_EQ(contentOf(file), "kept");
    m_dir.mkdir(QStringLiteral("folder"));
    // A folder copied into itself would keep meeting its own copy. The reply is EINVAL with the
    // destination's path, the error rename(2) gives for the same request.
    EXPECT_EQ(
        run(HelperOp::copyItem, {at(QStringLiteral("folder")), at(QStringLiteral("folder/inner")), false}),
        failed(m_dir(QStringLiteral("folder/inner")) + QStringLiteral(": ") + text(EINVAL)));
}

// The kind of item has to be settled before any data is moved: opening a fifo can block until
// someone opens its other end, and reading /dev/zero never comes to an end.
TEST_F(HelperOperations, CopiesOnlyFilesFoldersAndLinks)
{
    const QString fifo = m_dir.fifo(QStringLiteral("fifo"));
    EXPECT_EQ(run(HelperOp::copyItem, {bytes(fifo), at(QStringLiteral("copy")), false}),
              failed(QStringLiteral("Only files, folders and links can be copied: ") + fifo));
    EXPECT_EQ(run(HelperOp::copyItem, {QByteArray("/dev/zero"), at(QStringLiteral("zero")), false}),
              failed(QStringLiteral("Only files, folders and links can be copied: /dev/zero")));
    EXPECT_EQ(run(HelperOp::readFile, {bytes(fifo)}),
              (QCborArray{QCborValue(QCborValue::Null), QStringLiteral("Only files can be read: ") + fifo}));
    EXPECT_EQ(
        run(HelperOp::readFile, {QByteArray("/dev/zero")}),
        (QCborArray{QCborValue(QCborValue::Null), QStringLiteral("Only files can be read: /dev/zero")}));
    EXPECT_EQ(run(HelperOp::writeFile, {bytes(fifo), QByteArray("x"), 0}),
              failed(QStringLiteral("Only files can be written: ") + fifo));
    // QDir::System is needed to have a fifo listed at all. With it the list shows that neither
    // "copy" nor "zero" was begun.
    EXPECT_EQ(
        QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("fifo")});
}

// The client's leaving is played by the callback, which makes the moment of the break the same on
// each run.
TEST_F(HelperOperations, LeavesNoTemporaryCopyWhenTheClientLeavesMidway)
{
    for (int i = 0; i < 50; ++i)
        m_dir.file(QStringLiteral("tree/file%1").arg(i), "x");
    int asked = 0;
    // The first 20 questions are answered no and the 21st onward yes. With 50 files in the tree,
    // that falls in the middle of the copy.
    const QCborArray reply
        = run(HelperOp::copyItem, {at(QStringLiteral("tree")), at(QStringLiteral("copy")), false},
              [&asked] { return ++asked > 20; });
    EXPECT_FALSE(reply.at(0).toBool());
    // Neither the destination nor a hidden partial copy may remain beside the source.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("tree")});
}

// Source and destination lie in the same folder. The refused move must leave the source in place,
// since the next request moves it.
TEST_F(HelperOperations, MovesByRenameAndRefusesToReplaceWithoutOverwrite)
{
    const QString source = m_dir.file(QStringLiteral("source"), "moved");
    const QString destination = m_dir.file(QStringLiteral("destination"), "old");
    EXPECT_EQ(run(HelperOp::moveItem, {bytes(source), bytes(destination), false}).at(0), false);
    EXPECT_EQ(run(HelperOp::moveItem, {bytes(source), bytes(destination), true}), ok());
    EXPECT_EQ(contentOf(destination), "moved");
    EXPECT_FALSE(QFileInfo::exists(source));
    // The source went with the move before, so this one fails on it. A move says "Source not
    // found" where removal and chown say "File not found".
    EXPECT_EQ(run(HelperOp::moveItem, {bytes(source), bytes(destination), true}),
              failed(QStringLiteral("Source not found: ") + source));
}

// The link to the outside folder is an entry to delete, not a folder to go into, so the file
// behind it must survive.
TEST_F(HelperOperations, RemovesATreeWithoutFollowingItsLinks)
{
    const QString outside = m_dir.file(QStringLiteral("outside/keep"), "kept");
    m_dir.file(QStringLiteral("tree/a/b/file"), "x");
    m_dir.symlink(m_dir(QStringLiteral("outside")), QStringLiteral("tree/a/link"));
    EXPECT_EQ(run(HelperOp::removeItem, {at(QStringLiteral("tree")), false}), ok());
    EXPECT_FALSE(QFileInfo::exists(m_dir(QStringLiteral("tree"))));
    EXPECT_EQ(contentOf(outside), "kept");
    // Removing what is no longer there is an error, not a quiet success.
    EXPECT_EQ(run(HelperOp::removeItem, {at(QStringLiteral("tree")), false}),
              failed(QStringLiteral("File not found: ") + m_dir(QStringLiteral("tree"))));
}

// The recursive flag does two things here: it makes the parents that do not exist yet, and it
// accepts a folder that already exists.
TEST_F(HelperOperations, CreatesFoldersWithTheModeAskedAndLinksToAnyText)
{
    EXPECT_EQ(run(HelperOp::createDirectory, {at(QStringLiteral("a/b/c")), 0, false}),
              failed(m_dir(QStringLiteral("a/b/c")) + QStringLiteral(": ") + text(ENOENT)));
    // The last folder must get precisely 0707. Under a usual umask of 022 a plain mkdir would
    // leave it with 0705.
    EXPECT_EQ(run(HelperOp::createDirectory, {at(QStringLiteral("a/b/c")), 0707, true}), ok());
    EXPECT_EQ(statOf(m_dir(QStringLiteral("a/b/c"))).st_mode & 07777, 0707u);
    EXPECT_EQ(run(HelperOp::createDirectory, {at(QStringLiteral("a/b/c")), 0, true}), ok());
    // The same request without the flag reports the existing folder as EEXIST.
    EXPECT_EQ(run(HelperOp::createDirectory, {at(QStringLiteral("a/b/c")), 0, false}),
              failed(m_dir(QStringLiteral("a/b/c")) + QStringLiteral(": ") + text(EEXIST)));
    // The text of a link is free: a relative "../nowhere" is accepted, though a path of this form
    // would be refused as the place to act on. The target need not exist.
    EXPECT_EQ(run(HelperOp::createSymlink, {QByteArray("../nowhere"), at(QStringLiteral("a/link"))}), ok());
    // Seen from folder "a", "../nowhere" is "nowhere" in the temp folder.
    EXPECT_EQ(QFile::symLinkTarget(m_dir(QStringLiteral("a/link"))), m_dir(QStringLiteral("nowhere")));
    EXPECT_EQ(run(HelperOp::createSymlink, {QByteArray("x"), at(QStringLiteral("a/link"))}),
              failed(m_dir(QStringLiteral("a/link")) + QStringLiteral(": ") + text(EEXIST)));
}

// Writing to an existing file must keep the file itself, so that its inode and mode, and with them
// its other hard links, stay as they were.
TEST_F(HelperOperations, ReadsAndWritesFilesInPlace)
{
    const QString file = m_dir.file(QStringLiteral("file"), "old content");
    ::chmod(bytes(file).constData(), 0604);
    const ino_t inode = statOf(file).st_ino;
    // The new content has 3 bytes and the old had 11, so the read below also proves that the rest
    // was cut off. The permissions argument 0 leaves the mode at 0604.
    EXPECT_EQ(run(HelperOp::writeFile, {bytes(file), QByteArray("new"), 0}), ok());
    EXPECT_EQ(statOf(file).st_ino, inode);
    EXPECT_EQ(statOf(file).st_mode & 07777, 0604u);
    EXPECT_EQ(run(HelperOp::readFile, {bytes(file)}),
              (QCborArray{QByteArray("new"), QCborValue(QCborValue::Null)}));
    // Here the file does not exist, so the permissions argument does count and gives the new file
    // its mode.
    EXPECT_EQ(run(HelperOp::writeFile, {at(QStringLiteral("made")), QByteArray(), 0600}), ok());
    EXPECT_EQ(statOf(m_dir(QStringLiteral("made"))).st_mode & 07777, 0600u);
    // An empty file reads as empty bytes. Null in that place would mean that the read failed.
    EXPECT_EQ(run(HelperOp::readFile, {at(QStringLiteral("made"))}),
              (QCborArray{QByteArray(""), QCborValue(QCborValue::Null)}));
}

// The size must be refused before the content is loaded, because a reply has to fit into one
// message.
TEST_F(HelperOperations, RefusesToReadAFileTooLargeForOneReply)
{
    const QString large = m_dir.file(QStringLiteral("large"));
    // Growing the file with truncate gives it a size of 17825792 bytes without writing any data.
    ASSERT_EQ(::truncate(bytes(large).constData(), 17 * 1024 * 1024), 0);
    EXPECT_EQ(run(HelperOp::readFile, {bytes(large)}),
              (QCborArray{QCborValue(QCborValue::Null),
                          QStringLiteral("File too large for the helper: ") + large}));
}

// An attribute with an empty value and an attribute that does not exist must stay distinct: the
// first reads as empty bytes, the second as ENODATA.
TEST_F(HelperOperations, ReadsAndChangesUserAttributes)
{
    const QByteArray file = bytes(m_dir.file(QStringLiteral("file"), "x"));
    EXPECT_EQ(run(HelperOp::setExtendedAttribute, {file, QStringLiteral("empty"), QByteArray()}), ok());
    EXPECT_EQ(run(HelperOp::getExtendedAttribute, {file, QStringLiteral("empty")}),
              (QCborArray{QByteArray(""), QCborValue(QCborValue::Null)}));
    // Clients give the bare name and the helper keeps it in the "user." namespace. A result of 0
    // is the length of the value; an absent attribute would give -1.
    EXPECT_EQ(::getxattr(file.constData(), "user.empty", nullptr, 0), 0);
    EXPECT_EQ(run(HelperOp::removeExtendedAttribute, {file, QStringLiteral("empty")}), ok());
    EXPECT_EQ(run(HelperOp::getExtendedAttribute, {file, QStringLiteral("empty")}),
              (QCborArray{QCborValue(QCborValue::Null), text(ENODATA)}));
}

// The ACL goes in as short text and comes back in the long form.
TEST_F(HelperOperations, ReadsAndSetsTheAccessAcl)
{
    const QByteArray file = bytes(m_dir.file(QStringLiteral("file"), "x"));
    EXPECT_EQ(run(HelperOp::setACL, {file, QStringLiteral("u::rw-,u:65534:r--,g::---,m::r--,o::---")}), ok());
    const QCborArray acl = run(HelperOp::getACL, {file});
    // The named entry is printed with the user's name if the system knows uid 65534, else with the
    // number, so both forms are accepted.
    EXPECT_TRUE(acl.at(0).toString().contains(QStringLiteral("user:nobody:r--"))
                || acl.at(0).toString().contains(QStringLiteral("user:65534:r--")))
        << acl.at(0).toString().toStdString();
    // Both arguments are wrong here. The reply speaks of the ACL, so its text is checked before
    // the missing file is noticed.
    EXPECT_EQ(run(HelperOp::setACL, {at(QStringLiteral("missing")), QStringLiteral("not an acl")}),
              failed(QStringLiteral("Invalid ACL string")));
}

// Finding the mount halfway through the removal would be too late, since part of the tree would be
// gone by then.
TEST_F(HelperOperations, RefusesToRemoveATreeHoldingAMountAndRemovesNothing)
{
    m_dir.file(QStringLiteral("tree/file"), "x");
    m_dir.mkdir(QStringLiteral("tree/inner"));
    // Declared as a local, so it is destroyed before the fixture's temp folder, which holds it.
    test::TmpfsVolume volume(m_dir(QStringLiteral("tree/inner")), 1024 * 1024);
    if (!volume.isUsable())
        return;
    QFile(volume.path() + QStringLiteral("/on-volume")).open(QIODevice::WriteOnly);
    // The message names the volume that stands in the way, not the tree that was asked for.
    EXPECT_EQ(run(HelperOp::removeItem, {at(QStringLiteral("tree")), true}),
              failed(volume.path() + QStringLiteral(": ") + text(EBUSY)));
    // This file lies beside the mount and could have been deleted, so its survival shows that the
    // tree is searched before anything goes.
    EXPECT_TRUE(QFileInfo::exists(m_dir(QStringLiteral("tree/file"))));
    EXPECT_TRUE(QFileInfo::exists(volume.path() + QStringLiteral("/on-volume")));
    // A recursive chmod treats the mount differently: it stays off the volume but still reports
    // success. The file there keeps 0644, its mode under a umask of 022.
    EXPECT_EQ(run(HelperOp::chmod, {at(QStringLiteral("tree")), 0700, true}), (QCborArray{true, QString()}));
    EXPECT_EQ(statOf(volume.path() + QStringLiteral("/on-volume")).st_mode & 0777, 0644u);
}

// A bind mount from the same file system has the same device number on both sides, so a comparison
// of device numbers would not reveal it.
TEST_F(HelperOperations, RefusesToRemoveABindMountedFolder)
{
    m_dir.file(QStringLiteral("elsewhere/keep"), "kept");
    m_dir.mkdir(QStringLiteral("tree/bound"));
    if (::mount(bytes(m_dir(QStringLiteral("elsewhere"))).constData(),
                at(QStringLiteral("tree/bound")).constData(), nullptr, MS_BIND, nullptr)
        != 0)
        GTEST_SKIP() << "cannot bind-mount (needs root): " << std::strerror(errno);
    // The reply is kept and the mount taken away before any check, so a failing expectation cannot
    // leave it in place while the temp folder is cleaned up.
    const QCborArray reply = run(HelperOp::removeItem, {at(QStringLiteral("tree")), true});
    ::umount2(at(QStringLiteral("tree/bound")).constData(), MNT_DETACH);
    EXPECT_EQ(reply, failed(m_dir(QStringLiteral("tree/bound")) + QStringLiteral(": ") + text(EBUSY)));
    EXPECT_EQ(contentOf(m_dir(QStringLiteral("elsewhere/keep"))), "kept");
}

// The volume holds 64 KiB and the source 256 KiB, so the copy must run out of space after it has
// begun.
TEST_F(HelperOperations, KeepsTheOldDestinationWhenAnOverwritingCopyFails)
{
    test::TmpfsVolume volume(m_dir.path(), 64 * 1024);
    if (!volume.isUsable())
        return;
    const QString destination = volume.path() + QStringLiteral("/destination");
    QFile old(destination);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    // Closing writes out Qt's buffer, so the old content is on the volume before the copy starts.
    old.close();
    const QString source = m_dir.file(QStringLiteral("large"), QByteArray(256 * 1024, 'x'));
    const QCborArray reply = run(HelperOp::copyItem, {bytes(source), bytes(destination), true});
    EXPECT_FALSE(reply.at(0).toBool());
    // Looks for the error text within the message, leaving open which path stands in front of it.
    EXPECT_TRUE(reply.at(1).toString().contains(text(ENOSPC))) << reply.at(1).toString().toStdString();
    EXPECT_EQ(contentOf(destination), "old");
    // The partly written copy has to go as well, or it would go on filling the volume.
    EXPECT_EQ(QDir(volume.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("destination")});
}

// rename(2) cannot cross file systems and fails with EXDEV, so the tree has to be copied and the
// source removed afterwards. Content at the new place and nothing at the old one shows that both
// halves ran.
TEST_F(HelperOperations, MovesAcrossFileSystemsByCopyThenRemoval)
{
    test::TmpfsVolume volume(m_dir.path(), 1024 * 1024);
    if (!volume.isUsable())
        return;
    m_dir.file(QStringLiteral("tree/file"), "moved");
    const QString destination = volume.path() + QStringLiteral("/tree");
    EXPECT_EQ(run(HelperOp::moveItem, {at(QStringLiteral("tree")), bytes(destination), false}), ok());
    EXPECT_EQ(contentOf(destination + QStringLiteral("/file")), "moved");
    EXPECT_FALSE(QFileInfo::exists(m_dir(QStringLiteral("tree"))));
}

// Races the operations against a thread that keeps changing what "inside" is. Checking the path
// first and opening it by name later would sooner or later land in the outside folder.
TEST_F(HelperOperations, NeverReachesOutsideWhileAFolderOnThePathIsSwappedForALink)
{
    const QString outside = m_dir.file(QStringLiteral("outside/keep"), "kept");
    ::chmod(bytes(outside).constData(), 0600);
    m_dir.file(QStringLiteral("inside/keep"), "x");
    m_dir.symlink(m_dir(QStringLiteral("outside")), QStringLiteral("swap"));
    std::atomic<bool> done = false;
    // RENAME_EXCHANGE swaps the two names in one step, so "inside" is by turns the real folder and
    // the link to outside, with no moment at which it does not exist.
    std::thread swapper([&] {
        while (!done)
            ::renameat2(AT_FDCWD, at(QStringLiteral("inside")).constData(), AT_FDCWD,
                        at(QStringLiteral("swap")).constData(), RENAME_EXCHANGE);
    });
    // Replies are ignored on purpose: whether a round succeeds or is refused depends on the
    // timing. What counts is the state of the outside folder at the end.
    for (int i = 0; i < 1000; ++i) {
        run(HelperOp::chmod, {at(QStringLiteral("inside/keep")), 0666, false});
        run(HelperOp::writeFile, {at(QStringLiteral("inside/keep")), QByteArray("changed"), 0});
        run(HelperOp::writeFile, {at(QStringLiteral("inside/new")), QByteArray("new"), 0});
        run(HelperOp::removeItem, {at(QStringLiteral("inside/new")), false});
    }
    // The flag must be set before the join, as the thread loops until it sees it. The join comes
    // before the checks so that nothing moves under them.
    done = true;
    swapper.join();
    // Each request would leave its own trace outside: changed content, mode 0666 in place of 0600,
    // or an extra file "new".
    EXPECT_EQ(contentOf(outside), "kept");
    EXPECT_EQ(statOf(outside).st_mode & 07777, 0600u);
    EXPECT_EQ(QDir(m_dir(QStringLiteral("outside"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("keep")});
}

}  // namespace
