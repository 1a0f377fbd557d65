/*
 * Checks how PrivateCopy writes a provider's file into a folder of its own and how old copies are
 * swept away. make picks a base folder by purpose, creates a fresh subfolder there and reports
 * path, size and digest; a bad name, an oversized file or a failed read must leave no copy. The
 * sweep tests plant a copy or a symbolic link, set its age and then call removeStale with the same
 * fixed time. The parameterized suites build on PrivateCopyTest for its temporary root and fake
 * server.
 */
#include "Quillmast/model/opening/PrivateCopy.h"

#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "tests/support/FaultyMemoryProvider.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>

#include <fcntl.h>
#include <sys/stat.h>

namespace privateCopyTest {

namespace {

// Keeps the special bits as well as the permissions, so a stray setgid or sticky bit would fail
// the comparison with 0700. EXPECT is used because ASSERT can't return from a function that has a
// result.
mode_t modeOf(const QString& path)
{
    struct stat info;
    EXPECT_EQ(stat(PathCodec::encode(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

// Includes hidden entries, so a leftover dot file can't slip past the checks for an empty folder.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

class PrivateCopyTest : public ::testing::Test
{
protected:
    // Tests for null and not for empty: the parameter "" becomes an empty but non-null string and
    // does replace the name, while leaving the argument out keeps the listed one.
    FileItem item(const QString& path, const QString& name = {})
    {
        FileItem item = m_server.stat(path);
        if (!name.isNull())
            item.setName(name);
        return item;
    }

    test::TempDir m_root;
    test::FaultyMemoryProvider m_server;
};

TEST_F(PrivateCopyTest, CopiesIntoAFreshPrivateFolderUnderTheItemsName)
{
    m_server.addFolder(QStringLiteral("/srv"));
    m_server.addFile(QStringLiteral("/srv/report final.txt"), "content");
    const PrivateCopy first = PrivateCopy::make(m_server, item(QStringLiteral("/srv/report final.txt")),
                                                CopyPurpose::open, std::nullopt, m_root.path());
    const PrivateCopy second = PrivateCopy::make(m_server, item(QStringLiteral("/srv/report final.txt")),
                                                 CopyPurpose::open, std::nullopt, m_root.path());

    const QString base = m_root(QStringLiteral("Quillmast-Open"));
    EXPECT_EQ(first.path, first.folder + QStringLiteral("/report final.txt"));
    EXPECT_EQ(QFileInfo(first.folder).path(), base);
    EXPECT_NE(first.folder, second.folder);
    // 36 characters is a UUID in text form without braces: 32 digits and 4 hyphens.
    EXPECT_EQ(QFileInfo(first.folder).fileName().size(), 36);
    // Both levels are closed to other users: the base folder hides which copies exist, and the
    // copy's own folder protects the file.
    EXPECT_EQ(modeOf(base), 0700u);
    EXPECT_EQ(modeOf(first.folder), 0700u);
    QFile copy(first.path);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "content");
    EXPECT_EQ(first.size, 7);
    EXPECT_EQ(first.digest.size(), 32);
    // Equal content gives an equal digest although the folders differ, so the digest doesn't
    // depend on the path.
    EXPECT_EQ(first.digest, second.digest);
}

class UnsafeCopyNameTest : public PrivateCopyTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(UnsafeCopyNameTest, IsRefusedBeforeAnythingIsMade)
{
    m_server.addFolder(QStringLiteral("/srv"));
    m_server.addFile(QStringLiteral("/srv/x"), "content");
    try {
        PrivateCopy::make(m_server, item(QStringLiteral("/srv/x"), QString::fromUtf8(GetParam())),
                          CopyPurpose::remoteEdit, std::nullopt, m_root.path());
        // Reached only if make accepted the name. FAIL returns from the test here, so the handler
        // below sees errors from make alone.
        FAIL() << "no error";
    } catch (const TessalError& error) {
        EXPECT_EQ(error.kind(), TessalError::Kind::invalidPath);
    }
    // Looks at the root itself: not even the base folder for the purpose may exist, so the name is
    // checked before anything is created.
    EXPECT_TRUE(entriesOf(m_root.path()).isEmpty());
}

// The names are empty, refer to a folder, contain a separator that would lead out of or deeper
// into the folder, or contain a line break.
INSTANTIATE_TEST_SUITE_P(Names, UnsafeCopyNameTest,
                         ::testing::Values("", ".", "..", "../escape", "a/b", "line\nbreak"));

TEST_F(PrivateCopyTest, AFileLargerThanItsCapOrFailingToReadLeavesNothing)
{
    m_server.addFolder(QStringLiteral("/srv"));
    m_server.addFile(QStringLiteral("/srv/big.bin"), QByteArray(100, 'x'));
    // Sends the 100 bytes in pieces of 10, so the limit can be crossed in the middle of a
    // transfer.
    m_server.setPieceBytes(10);
    FileItem listed = item(QStringLiteral("/srv/big.bin"));
    // The listing said less than the server sends.
    listed.setSize(50);
    // The listed 50 bytes are within the cap of 99, so the refusal has to come from counting what
    // arrives: nine pieces make 90, the tenth makes 100. With a cap of exactly 100 the same file
    // passes.
    EXPECT_THROW(PrivateCopy::make(m_server, listed, CopyPurpose::open, 99, m_root.path()), CopyTooLarge);
    EXPECT_TRUE(entriesOf(m_root(QStringLiteral("Quillmast-Open"))).isEmpty());
    EXPECT_NO_THROW(PrivateCopy::make(m_server, listed, CopyPurpose::open, 100, m_root.path()));

    // Keeps the details of the listed file but points to a path the server doesn't have, so the
    // read fails.
    FileItem gone = listed;
    gone.setPath(QStringLiteral("/srv/gone.bin"));
    gone.setName(QStringLiteral("gone.bin"));
    EXPECT_THROW(PrivateCopy::make(m_server, gone, CopyPurpose::view, std::nullopt, m_root.path()),
                 TessalError);
    EXPECT_TRUE(entriesOf(m_root(QStringLiteral("Quillmast-View"))).isEmpty());
}

TEST_F(PrivateCopyTest, RemovingAFolderTakesWhatAnEditorAddedToIt)
{
    m_server.addFolder(QStringLiteral("/srv"));
    m_server.addFile(QStringLiteral("/srv/a.txt"), "a");
    const PrivateCopy copy = PrivateCopy::make(m_server, item(QStringLiteral("/srv/a.txt")),
                                               CopyPurpose::remoteEdit, std::nullopt, m_root.path());
    // A hidden folder with a hidden file inside: removal has to go through subfolders and can't
    // rely on a plain listing.
    QDir(copy.folder).mkdir(QStringLiteral(".backup"));
    QFile swap(copy.folder + QStringLiteral("/.backup/.a.txt.swp"));
    ASSERT_TRUE(swap.open(QIODevice::WriteOnly));
    swap.close();
    PrivateCopy::removeFolder(copy.folder);
    EXPECT_FALSE(QFileInfo::exists(copy.folder));
}

// What stands where the sweep looks: a genuine copy, a link in place of a whole purpose folder, or
// a link in place of a single copy within a real purpose folder.
enum class Planted { copy, linkAsCommandFolder, linkAsCopyFolder };

struct SweepCase
{
    const char* name;
    CopyPurpose purpose;
    Planted planted;
    qint64 ageSeconds;
    bool removed;
};

// Fixed once and used both for setting ages and as the sweep's present, so an entry's age is exact
// however long the tests take.
const QDateTime kNow = QDateTime::currentDateTimeUtc();
constexpr qint64 kHour = 60 * 60;

// Changes the time of a link itself and not of its target, since otherwise a planted link would
// still look new and be spared for the wrong reason.
void age(const QString& path, qint64 seconds)
{
    const timespec when{kNow.toSecsSinceEpoch() - seconds, 0};
    const timespec times[2]{when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, PathCodec::encode(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

class StaleCopySweepTest : public PrivateCopyTest, public ::testing::WithParamInterface<SweepCase>
{
};

// An old folder elsewhere, reachable through a planted link, must survive.
TEST_P(StaleCopySweepTest, RemovesOnlyOldOpenAndViewCopiesAndFollowsNoLink)
{
    const SweepCase& c = GetParam();
    test::TempDir elsewhere;
    const QString outside = elsewhere.file(QStringLiteral("old/kept.txt"), "kept");
    // Done after the file was created, because adding an entry renews the folder's modification
    // time.
    age(elsewhere(QStringLiteral("old")), 2 * kHour);
    const QString commandFolder = PrivateCopy::purposeFolder(c.purpose);
    QString entry;
    switch (c.planted) {
    case Planted::copy: {
        m_server.addFolder(QStringLiteral("/srv"));
        m_server.addFile(QStringLiteral("/srv/a.txt"), "a");
        entry = PrivateCopy::make(m_server, item(QStringLiteral("/srv/a.txt")), c.purpose, std::nullopt,
                                  m_root.path())
                    .folder;
        break;
    }
    // The link leads to a folder whose subfolder "old" is two hours old. A sweep that followed it
    // would take that subfolder for a stale copy.
    case Planted::linkAsCommandFolder: entry = m_root.symlink(elsewhere.path(), commandFolder); break;
    case Planted::linkAsCopyFolder:
        // The parent has to be a real folder here, so that the sweep enters it and meets the link
        // among the copies.
        ASSERT_TRUE(QDir().mkpath(m_root(commandFolder)));
        entry = m_root.symlink(elsewhere(QStringLiteral("old")),
                               commandFolder + QStringLiteral("/0B5E9C1A-0000-4000-8000-000000000000"));
        break;
    }
    // Set last, as creating the copy or the link gave the entry a current time.
    age(entry, c.ageSeconds);

    PrivateCopy::removeStale(m_root.path(), kNow);

    // exists follows a link and reports false when the target is gone, so isSymLink is needed to
    // tell a removed link from a dangling one.
    EXPECT_EQ(!QFileInfo(entry).exists() && !QFileInfo(entry).isSymLink(), c.removed);
    EXPECT_TRUE(QFileInfo::exists(outside));
}

// The ages lie on either side of the limit: 10 minutes is kept and 2 hours is removed. Both link
// rows are old enough to be swept, so it is their being links that spares them.
INSTANTIATE_TEST_SUITE_P(
    Entries, StaleCopySweepTest,
    ::testing::Values(
        SweepCase{"oldOpenCopy", CopyPurpose::open, Planted::copy, 2 * kHour, true},
        SweepCase{"oldViewCopy", CopyPurpose::view, Planted::copy, 2 * kHour, true},
        SweepCase{"recentOpenCopy", CopyPurpose::open, Planted::copy, 10 * 60, false},
        // A remote edit's copy lives as long as its session.
        SweepCase{"oldRemoteEditCopy", CopyPurpose::remoteEdit, Planted::copy, 2 * kHour, false},
        SweepCase{"linkInPlaceOfTheOpenFolder", CopyPurpose::open, Planted::linkAsCommandFolder, 2 * kHour,
                  false},
        SweepCase{"linkInPlaceOfAViewCopy", CopyPurpose::view, Planted::linkAsCopyFolder, 2 * kHour, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace privateCopyTest
