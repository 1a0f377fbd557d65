/*
 * Tests the folders that hold copies for comparing: which leftovers are removed, and how new ones
 * are made. The parameterised test builds one entry, sets back its modification time, runs the
 * removal and checks whether the entry is gone. A second folder outside the root shows that the
 * removal does not reach through links.
 */
#include "Quillmast/model/diff/CompareCopies.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/PlatformError.h"
#include "tests/support/TempDir.h"

#include <QDateTime>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Read once, so the age given to an entry and the time passed to the removal share the same base.
const QDateTime kNow = QDateTime::currentDateTimeUtc();

enum class Entry { copyFolder, otherUsersFolder, file, linkToFolder };

struct StaleCase
{
    const char* name;
    QString entryName;
    Entry entry;
    qint64 ageSeconds;
    bool removed;
};

// Must be called after the entry is filled, because adding a file to a folder renews its
// modification time. AT_SYMLINK_NOFOLLOW ages the link itself; otherwise its target would get the
// old time, the link would stay recent, and it would be kept for the wrong reason.
void age(const QString& path, qint64 seconds)
{
    const timespec when{kNow.toSecsSinceEpoch() - seconds, 0};
    const timespec times[2]{when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, PathCodec::encode(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

class RemoveStaleCopiesTest : public ::testing::TestWithParam<StaleCase>
{
protected:
    test::TempDir m_root;
    test::TempDir m_elsewhere;
};

TEST_P(RemoveStaleCopiesTest, removesOnlyOldCopyFoldersOfThisUser)
{
    const StaleCase& c = GetParam();
    // This is what linkToFolder points to, so it must survive in every case.
    const QString outside = m_elsewhere.file(QStringLiteral("keep/kept.txt"), "kept");
    QString entry;
    switch (c.entry) {
    case Entry::copyFolder:
    case Entry::otherUsersFolder:
        m_root.file(c.entryName + QStringLiteral("/report.txt"), "copy");
        m_root.file(c.entryName + QStringLiteral("/.meld-backup/report.txt~"), "backup");
        entry = m_root(c.entryName);
        if (c.entry == Entry::otherUsersFolder) {
            // Changing the owner needs root; without it the case is skipped, not failed.
            if (::geteuid() != 0)
                GTEST_SKIP() << "only root can give a folder to another user";
            ASSERT_EQ(::chown(PathCodec::encode(entry).constData(), 65534, 65534), 0);
        }
        break;
    case Entry::file: entry = m_root.file(c.entryName, "not a copy folder"); break;
    case Entry::linkToFolder: entry = m_root.symlink(m_elsewhere(QStringLiteral("keep")), c.entryName); break;
    }
    age(entry, c.ageSeconds);

    CompareCopies::removeStale(m_root.path(), kNow);

    // exists() follows links, so a link with a missing target would look removed; isSymLink() sees
    // the link itself.
    EXPECT_EQ(!QFileInfo(entry).exists() && !QFileInfo(entry).isSymLink(), c.removed);
    EXPECT_TRUE(QFileInfo::exists(outside));
}

// In seconds: 2 * kHours is 7200, an old entry, against 10 * 60 = 600 for the recent one. The age
// limit must lie between the two.
constexpr qint64 kHours = 60 * 60;

INSTANTIATE_TEST_SUITE_P(
    Entries, RemoveStaleCopiesTest,
    ::testing::Values(
        StaleCase{"oldCopyFolder", QStringLiteral("qm-compare-a1B2c3"), Entry::copyFolder, 2 * kHours, true},
        StaleCase{"recentCopyFolder", QStringLiteral("qm-compare-a1B2c3"), Entry::copyFolder, 10 * 60, false},
        StaleCase{"oldFolderOfAnotherCommand", QStringLiteral("Quillmast-Open"), Entry::copyFolder,
                  2 * kHours, false},
        StaleCase{"oldFolderOfAnotherUser", QStringLiteral("qm-compare-x9Y8z7"), Entry::otherUsersFolder,
                  2 * kHours, false},
        StaleCase{"oldFileNamedLikeACopyFolder", QStringLiteral("qm-compare-file"), Entry::file, 2 * kHours,
                  false},
        StaleCase{"oldLinkNamedLikeACopyFolder", QStringLiteral("qm-compare-link"), Entry::linkToFolder,
                  2 * kHours, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Two calls in a row must not share a folder, and each folder must be open to its owner alone.
TEST(CompareCopiesTest, eachCopyGetsAFreshPrivateFolderBelowTheRoot)
{
    test::TempDir root;
    const QString first = CompareCopies::makeFolder(root.path());
    const QString second = CompareCopies::makeFolder(root.path());

    EXPECT_NE(first, second);
    for (const QString& folder : {first, second}) {
        EXPECT_EQ(QFileInfo(folder).absolutePath(), root.path());
        struct stat info;
        // lstat does not follow links, so the check below also rules out a link to a folder.
        ASSERT_EQ(::lstat(PathCodec::encode(folder).constData(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700);
    }
}

// The two calls differ on purpose: with no root there is nothing to remove, but a copy cannot be
// placed.
TEST(CompareCopiesTest, aMissingRootIsNoFailure)
{
    test::TempDir root;
    EXPECT_NO_THROW(CompareCopies::removeStale(root(QStringLiteral("gone")), kNow));
    EXPECT_THROW(CompareCopies::makeFolder(root(QStringLiteral("gone"))), PlatformException);
}

}  // namespace
