/*
 * Moves real files to the trash and back, and checks the item, its ".trashinfo" record and what is
 * left at the old place. The first fixture stays with the trash below a home of its own; the
 * second mounts a tmpfs to see which trash folder a separate volume gets. A test usually keeps the
 * TrashedItem from moveToTrash and hands its trashPath to originalPath, restore or erase.
 */
#include "TessalCore/trash/Trash.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/platform/AppPaths.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trashTest {

namespace {

// A file that cannot be opened reads as empty, so the tests compare against content that is not
// empty.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// TempDir writes through QFile, which cannot name a file that is not UTF-8.
QString exactFile(const QString& path, const QByteArray& content)
{
    // O_EXCL makes the call fail if the file is already there, so a leftover cannot pass for the
    // new file.
    const int fd = ::open(PathCodec::encode(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    EXPECT_GE(fd, 0) << strerror(errno);
    EXPECT_EQ(::write(fd, content.constData(), content.size()), content.size());
    ::close(fd);
    return path;
}

// Uses the path's exact bytes, like exactFile. One read of at most 4096 bytes is enough for the
// short texts here, and the marker keeps a missing file apart from an empty one.
QByteArray exactContent(const QString& path)
{
    const int fd = ::open(PathCodec::encode(path).constData(), O_RDONLY);
    QByteArray content(4096, '\0');
    const auto count = fd >= 0 ? ::read(fd, content.data(), content.size()) : -1;
    ::close(fd);
    return count < 0 ? QByteArray("<missing>") : content.left(count);
}

bool itemExists(const QString& path)
{
    struct stat status
    {
    };
    // lstat looks at the item itself, so a link whose target is gone still exists.
    return ::lstat(PathCodec::encode(path).constData(), &status) == 0;
}

class HomeTrashTest : public ::testing::Test
{
protected:
    test::ScopedHome m_home;
    test::TempDir m_dir;
};

TEST_F(HomeTrashTest, trashesWithARecordAndPutsBackExactly)
{
    // A name that is not UTF-8 and holds a blank.
    const QString name = PathCodec::decode(QByteArray("r\xe9sum\xe9 1.txt"));
    const QString original = exactFile(m_dir(name), "cv");

    const TrashedItem trashed = Trash::moveToTrash(original);

    EXPECT_FALSE(itemExists(original));
    // With no other item of that name in the trash, the name is kept byte for byte.
    EXPECT_EQ(trashed.trashPath, LocalPath::child(AppPaths::trashFilesDir(), name));
    EXPECT_EQ(exactContent(trashed.trashPath), QByteArray("cv"));
    const QByteArray record = exactContent(trashed.infoPath);
    EXPECT_TRUE(record.startsWith("[Trash Info]\nPath=/")) << record.constData();
    // \xe9 is written as %E9, the blank as %20. Turning the name into valid UTF-8 first would have
    // given other bytes.
    EXPECT_TRUE(record.contains("/r%E9sum%E9%201.txt\n")) << record.constData();
    EXPECT_TRUE(record.contains("\nDeletionDate=")) << record.constData();
    EXPECT_EQ(Trash::originalPath(trashed.trashPath), original);

    Trash::restore(trashed.trashPath, original);

    EXPECT_EQ(exactContent(original), QByteArray("cv"));
    // Restoring clears both halves; a record left behind would describe an item that is no longer
    // there.
    EXPECT_FALSE(itemExists(trashed.trashPath));
    EXPECT_FALSE(itemExists(trashed.infoPath));
    ::unlink(PathCodec::encode(original).constData());  // QTemporaryDir cannot remove it.
}

TEST_F(HomeTrashTest, aTakenNameGetsANumberAndTheFirstStaysPut)
{
    const QString first = m_dir.file("a/notes.txt", "1");
    const QString second = m_dir.file("b/notes.txt", "2");

    const TrashedItem one = Trash::moveToTrash(first);
    const TrashedItem two = Trash::moveToTrash(second);

    // The number goes before the extension, so the file keeps its type, and the record takes the
    // full new name plus ".trashinfo".
    EXPECT_EQ(LocalPath::lastComponent(two.trashPath), QStringLiteral("notes.2.txt"));
    EXPECT_EQ(LocalPath::lastComponent(two.infoPath), QStringLiteral("notes.2.txt.trashinfo"));
    EXPECT_EQ(readAll(one.trashPath), QByteArray("1"));
    // The record holds the old path, so the number added in the trash does not come back on
    // restoring.
    EXPECT_EQ(Trash::originalPath(two.trashPath), second);
}

TEST_F(HomeTrashTest, aLinkGoesToTheTrashItselfNotWhatItLeadsTo)
{
    const QString target = m_dir.file("target.txt", "t");
    const QString link = m_dir.symlink(target, "link");

    const TrashedItem trashed = Trash::moveToTrash(link);

    EXPECT_TRUE(LocalFileInfo::isSymLink(trashed.trashPath));
    // Read at its old place: moving the link left the target where it was.
    EXPECT_EQ(readAll(target), QByteArray("t"));
}

TEST_F(HomeTrashTest, restoringNeverReplacesAndRemakesAMissingFolder)
{
    const QString original = m_dir.file("gone/deeper/f.txt", "old");
    const TrashedItem trashed = Trash::moveToTrash(original);
    // Puts a new file where the trashed one came from, so that restoring meets a taken place.
    m_dir.file("gone/deeper/f.txt", "new");

    EXPECT_THROW(Trash::restore(trashed.trashPath, original), TessalError);
    EXPECT_EQ(readAll(original), QByteArray("new"));
    // The failed attempt must leave the record, and the item with it, or the second restore below
    // could not work.
    EXPECT_TRUE(itemExists(trashed.infoPath));

    // Neither "made" nor "here" exists yet; restore has to create both.
    const QString elsewhere = m_dir("made/here/f.txt");
    Trash::restore(trashed.trashPath, elsewhere);
    EXPECT_EQ(readAll(elsewhere), QByteArray("old"));
}

TEST_F(HomeTrashTest, eraseRemovesTheItemAndItsRecord)
{
    m_dir.file("tree/x/y.txt", "y");
    // A folder with content, so erase has to remove a whole tree and not a single file.
    const TrashedItem trashed = Trash::moveToTrash(m_dir("tree"));

    Trash::erase(trashed.trashPath);

    EXPECT_FALSE(itemExists(trashed.trashPath));
    EXPECT_FALSE(itemExists(trashed.infoPath));
}

TEST_F(HomeTrashTest, aMissingItemIsNotFound)
{
    // Caught by hand because EXPECT_THROW would not give access to the kind and the path. FAIL
    // returns from the test, so a call that does not throw cannot pass.
    try {
        Trash::moveToTrash(m_dir("absent"));
        FAIL() << "trashed a missing item";
    } catch (const TessalError& error) {
        EXPECT_EQ(error.kind(), TessalError::Kind::notFound);
        EXPECT_EQ(error.path(), m_dir("absent"));
    }
    EXPECT_TRUE(Trash::volumeSupportsTrash(m_dir.path()));
}

// A tmpfs of its own stands for a second volume (a USB stick, another disk).
class VolumeTrashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // TearDown runs even after a skip, which is why it asks m_mounted before it unmounts.
        if (::geteuid() != 0)
            GTEST_SKIP() << "Mounting a second volume needs root; the test runs as root in CI.";
        m_volume = m_dir.mkdir("volume");
        if (::mount("tmpfs", PathCodec::encode(m_volume).constData(), "tmpfs", 0, "size=4m,mode=0755") != 0)
            GTEST_SKIP() << "Could not mount a tmpfs here: " << strerror(errno);
        m_mounted = true;
    }

    void TearDown() override
    {
        // Must happen while m_dir still exists: its cleanup cannot remove a mount point. The lazy
        // unmount also works if a file is still open.
        if (m_mounted)
            ::umount2(PathCodec::encode(m_volume).constData(), MNT_DETACH);
    }

    QString onVolume(const QString& relative) const { return LocalPath::child(m_volume, relative); }

    test::ScopedHome m_home;
    test::TempDir m_dir;
    QString m_volume;
    bool m_mounted = false;
};

TEST_F(VolumeTrashTest, itemsStayOnTheirVolumeWithARelativeRecord)
{
    // Reaches the tmpfs through its mount point, so the file is on the second volume although
    // m_dir is not.
    const QString original = m_dir.file("volume/docs/a b.txt", "data");
    const QString own = onVolume(".Trash-" + QString::number(::getuid()));

    const TrashedItem trashed = Trash::moveToTrash(original);

    EXPECT_EQ(trashed.trashPath, own + "/files/a b.txt");
    struct stat status
    {
    };
    ASSERT_EQ(::lstat(PathCodec::encode(own).constData(), &status), 0);
    // The mask leaves the permission bits alone. On a volume others can reach, just the owner may
    // look into this trash.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // Relative to the volume's root, so the record still holds when the volume is mounted
    // elsewhere; originalPath below puts the mount point back in front.
    EXPECT_TRUE(readAll(trashed.infoPath).contains("\nPath=docs/a%20b.txt\n"))
        << readAll(trashed.infoPath).constData();
    EXPECT_FALSE(itemExists(AppPaths::trashFilesDir() + "/a b.txt"));
    EXPECT_EQ(Trash::originalPath(trashed.trashPath), original);

    Trash::restore(trashed.trashPath, original);
    EXPECT_EQ(readAll(original), QByteArray("data"));
    EXPECT_FALSE(itemExists(trashed.infoPath));
}

TEST_F(VolumeTrashTest, aStickySharedTrashTakesAFolderPerUser)
{
    const QString shared = onVolume(".Trash");
    ASSERT_EQ(::mkdir(PathCodec::encode(shared).constData(), 0777), 0);
    // mkdir applies the umask to its mode, so the exact bits are set here: 0777 lets every user
    // write, and the leading 1 is the sticky bit.
    ASSERT_EQ(::chmod(PathCodec::encode(shared).constData(), 01777), 0);
    const QString original = m_dir.file("volume/f", "f");

    const TrashedItem trashed = Trash::moveToTrash(original);

    // Inside the shared folder the user's number is a folder of its own, in place of the ".Trash-"
    // form at the top.
    EXPECT_EQ(trashed.trashPath, shared + "/" + QString::number(::getuid()) + "/files/f");
    EXPECT_EQ(Trash::originalPath(trashed.trashPath), original);
}

TEST_F(VolumeTrashTest, aSharedTrashThatIsNotStickyIsPassedOver)
{
    // No chmod follows, so the sticky bit is missing. Without it users could remove or rename each
    // other's folders, and the trash falls back to ".Trash-" with the user's number.
    ASSERT_EQ(::mkdir(PathCodec::encode(onVolume(".Trash")).constData(), 0777), 0);
    const QString original = m_dir.file("volume/f", "f");

    const TrashedItem trashed = Trash::moveToTrash(original);

    EXPECT_EQ(trashed.trashPath, onVolume(".Trash-" + QString::number(::getuid()) + "/files/f"));
}

TEST_F(VolumeTrashTest, aReadOnlyVolumeKeepsNoTrash)
{
    // Has to be written before the remount, after which the volume takes no more changes.
    m_dir.file("volume/f", "f");
    // A remount changes the flags of the mount already there, so it needs neither source nor type.
    ASSERT_EQ(
        ::mount(nullptr, PathCodec::encode(m_volume).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr),
        0);

    EXPECT_FALSE(Trash::volumeSupportsTrash(onVolume("f")));
    // Refuses instead of moving the item to the home trash; the file stays where it was.
    EXPECT_THROW(Trash::moveToTrash(onVolume("f")), TessalError);
    EXPECT_TRUE(itemExists(onVolume("f")));
}

}  // namespace

}  // namespace trashTest
