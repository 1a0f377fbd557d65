/*
 * Checks where the original path of a trashed item comes from: its ".trashinfo" record, an
 * extended attribute on the item, or the put-back records the Finder keeps in the folder's
 * ".DS_Store". Helpers write attributes and Finder records directly, so the readers also meet
 * values that TrashPutBack itself would not write. The fixture gives each test its own home,
 * temporary folder and cache; one derived fixture also mounts a second volume.
 */
#include "TessalCore/trash/TrashPutBack.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/trash/FinderPutBackCache.h"
#include "TessalCore/trash/MountTable.h"
#include "TessalCore/trash/Trash.h"
#include "tests/support/DSStoreImage.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/mount.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace trashPutBackTest {

namespace {

using test::DSStoreImage;

// Sets the attribute on the item itself, even if that is a link, and replaces a value already
// there. The value is stored without a closing NUL. A failed ASSERT leaves this helper but not the
// test that called it.
void setAttribute(const QString& path, const QByteArray& value)
{
    ASSERT_EQ(::lsetxattr(PathCodec::encode(path).constData(), TrashPutBack::attributeName.constData(),
                          value.constData(), value.size(), 0),
              0)
        << strerror(errno);
}

bool hasAttribute(const QString& path)
{
    // With no buffer and size 0 the call just reports the length of the value. An empty attribute
    // gives 0 and counts as present; a missing one gives -1.
    return ::getxattr(PathCodec::encode(path).constData(), TrashPutBack::attributeName.constData(), nullptr,
                      0)
        >= 0;
}

void writeFile(const QString& path, const QByteArray& content)
{
    // Closed when the function returns, so the content is on disk before the caller reads it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// The ".DS_Store" of folder: one leaf of put-back records, (file, folder, name).
void writeFinderRecords(const QString& folder, const QList<std::array<QString, 3>>& records)
{
    QList<QByteArray> bytes;
    for (const auto& [file, parent, name] : records) {
        // Written even when the folder is empty: an empty folder is a record of its own, unlike no
        // record at all.
        bytes.append(DSStoreImage::text(file, "ptbL", parent));
        // An empty name stands for a file without a "ptbN" record.
        if (!name.isEmpty())
            bytes.append(DSStoreImage::text(file, "ptbN", name));
    }
    DSStoreImage image;
    image.addDirectoryEntry("DSDB", image.addStoreHeader(image.addBlock(DSStoreImage::leaf(bytes))));
    writeFile(LocalPath::child(folder, ".DS_Store"), image.bytes());
}

QString volumeRootOf(const QString& path)
{
    // The mount table lists resolved paths, so links in the path are followed first; the path must
    // exist for that. The result comes from malloc and is freed once decode has made its own
    // string.
    char* resolved = ::realpath(PathCodec::encode(path).constData(), nullptr);
    const QString folder = PathCodec::decode(resolved);
    std::free(resolved);
    return MountTable::current().mountOf(folder)->mountPoint;
}

class TrashPutBackTest : public ::testing::Test
{
protected:
    test::ScopedHome m_home;
    test::TempDir m_dir;
    // GoogleTest builds a new fixture for each test, so the cache starts out empty.
    FinderPutBackCache m_cache;
};

TEST_F(TrashPutBackTest, theAttributeKeepsTheOriginalPathByItsBytes)
{
    const QString item = m_dir.file("item");
    // Mixes a lone \xe9, which is not valid UTF-8, with the two-byte form of the same letter.
    // Neither may be turned into the other on the way.
    const QString original = PathCodec::decode("/home/ann/caf\xe9/r\xc3\xa9sum\xc3\xa9.txt");
    TrashPutBack::recordOriginalPath(original, item);
    EXPECT_EQ(TrashPutBack::recordedOriginalPath(item), original);
    EXPECT_EQ(PathCodec::encode(*TrashPutBack::recordedOriginalPath(item)),
              QByteArray("/home/ann/caf\xe9/r\xc3\xa9sum\xc3\xa9.txt"));
}

TEST_F(TrashPutBackTest, aLinkInTheTrashNeverCarriesTheAttributeToItsTarget)
{
    const QString target = m_dir.file("target");
    const QString link = m_dir.symlink(target, "link");
    TrashPutBack::recordOriginalPath("/home/ann/link", link);
    // The link itself may or may not have taken the attribute; what matters is that the file
    // behind it has none.
    EXPECT_FALSE(hasAttribute(target));
}

struct AttributeCase
{
    const char* name;
    QByteArray value;
    // Empty when the value must be refused.
    std::optional<QString> expected;
};

void PrintTo(const AttributeCase& c, std::ostream* os)
{
    *os << c.name;
}

// TestWithParam would bring in a second ::testing::Test base beside the fixture's, so the
// parameter comes through the bare interface.
class RecordedPathTest : public TrashPutBackTest, public ::testing::WithParamInterface<AttributeCase>
{
};

TEST_P(RecordedPathTest, usesOnlyAPlainAbsolutePath)
{
    const QString item = m_dir.file("item");
    setAttribute(item, GetParam().value);
    EXPECT_EQ(TrashPutBack::recordedOriginalPath(item), GetParam().expected);
}

// Paths with "." or ".." are refused, not tidied up: "/home/ann/../../etc/passwd" would come out
// as "/etc/passwd", a place the text does not show plainly.
INSTANTIATE_TEST_SUITE_P(Values, RecordedPathTest,
                         ::testing::Values(AttributeCase{"plain", "/home/ann/a.txt", "/home/ann/a.txt"},
                                           AttributeCase{"empty", "", std::nullopt},
                                           AttributeCase{"relative", "ann/a.txt", std::nullopt},
                                           AttributeCase{"climbing", "/home/ann/../../etc/passwd",
                                                         std::nullopt},
                                           AttributeCase{"dotted", "/home/./ann", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrashPutBackTest, theTrashRecordComesBeforeTheAttribute)
{
    const QString original = m_dir.file("docs/a.txt", "a");
    const TrashedItem trashed = Trash::moveToTrash(original);
    // Disagrees with the trash record on purpose, so the answer tells which source was used.
    setAttribute(trashed.trashPath, "/elsewhere/a.txt");
    EXPECT_EQ(TrashPutBack::originalPath(trashed.trashPath), original);

    // Without its ".trashinfo" (trashed by a tool that keeps none), the attribute answers.
    ASSERT_EQ(::unlink(PathCodec::encode(trashed.infoPath).constData()), 0);
    EXPECT_EQ(TrashPutBack::originalPath(trashed.trashPath), QStringLiteral("/elsewhere/a.txt"));
}

TEST_F(TrashPutBackTest, theFinderRecordsNameAFolderBelowTheVolumeRoot)
{
    const QString trash = m_dir.mkdir("Trashes");
    const QString root = volumeRootOf(trash);
    const QString existing = m_dir.mkdir("kept");
    // Cuts the root off the front to get a path as the Finder records it. "/" is one character;
    // any other root also has a slash behind it, so with "/tmp" the path "/tmp/x/kept" loses 5
    // characters and leaves "x/kept".
    const QString existingBelowRoot = existing.mid(root == "/" ? 1 : root.size() + 1);
    writeFinderRecords(trash,
                       {{"a 2.txt", "/Users/ann/Documents/", "a.txt"},
                        {"b.txt", "Users/ann", ""},
                        {"c.txt", "", ""},
                        {"d.txt", "System/Volumes/Data/" + existingBelowRoot, ""},
                        {"e.txt", "System/Volumes/Data/Users/ann", ""},
                        {"up.txt", "Users/../../etc", ""},
                        {"named.txt", "Users", "../x"}});
    const auto original = [&](const QString& name) {
        return TrashPutBack::finderOriginalPath(LocalPath::child(trash, name), m_cache);
    };
    // Slashes at either end of the folder make no difference, and the recorded name replaces "a
    // 2.txt", the name in the trash.
    EXPECT_EQ(original("a 2.txt"), LocalPath::child(root, "Users/ann/Documents/a.txt"));
    EXPECT_EQ(original("b.txt"), LocalPath::child(root, "Users/ann/b.txt"));
    // An empty folder means the volume root itself, and with no recorded name the name in the
    // trash is used.
    EXPECT_EQ(original("c.txt"), LocalPath::child(root, "c.txt"));
    // The prefix "System/Volumes/Data/" is dropped here, where the rest names a folder that exists
    // below the root.
    EXPECT_EQ(original("d.txt"), LocalPath::child(existing, "d.txt"));
    // "Users/ann" is not expected to exist below the root, so the prefix stays part of the path.
    EXPECT_EQ(original("e.txt"), LocalPath::child(root, "System/Volumes/Data/Users/ann/e.txt"));
    // A ".." in the folder, or in the recorded name as in the next check, refuses the record as a
    // whole.
    EXPECT_EQ(original("up.txt"), std::nullopt);
    EXPECT_EQ(original("named.txt"), std::nullopt);
    EXPECT_EQ(original("unknown.txt"), std::nullopt);
}

TEST_F(TrashPutBackTest, theCacheReadsTheFileAgainOnlyWhenItChanged)
{
    const QString trash = m_dir.mkdir("Trashes");
    EXPECT_TRUE(m_cache.records(trash).isEmpty());

    // A file that appears after an empty answer is seen: absence is not remembered.
    writeFinderRecords(trash, {{"a", "Users", ""}});
    EXPECT_EQ(m_cache.records(trash).keys(), QStringList{"a"});

    // One more record than before, so an answer kept from the first reading would give 1.
    writeFinderRecords(trash, {{"a", "Users", ""}, {"bb", "Users", ""}});
    EXPECT_EQ(m_cache.records(trash).size(), 2);
}

TEST_F(TrashPutBackTest, theHomeTrashAndWhatItHoldsAreInTheTrash)
{
    EXPECT_TRUE(TrashPutBack::isInTrash(AppPaths::trashDir()));
    EXPECT_TRUE(TrashPutBack::isInTrash(AppPaths::trashFilesDir() + "/folder/x"));
    // A neighbour whose name merely begins like the trash folder's is outside it.
    EXPECT_FALSE(TrashPutBack::isInTrash(AppPaths::trashDir() + "2"));
    EXPECT_FALSE(TrashPutBack::isInTrash(m_dir.path()));
    // No such folder was made, so the ".Trash-1000" in the path is enough, whoever runs the test.
    EXPECT_TRUE(TrashPutBack::isInTrash(m_dir.path() + "/.Trash-1000/files"));
}

// A tmpfs of its own stands for a volume shared with the Finder.
class FinderVolumeTest : public TrashPutBackTest
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, but TearDown still runs; m_mounted
        // tells it whether there is anything to undo.
        if (::geteuid() != 0)
            GTEST_SKIP() << "Mounting a second volume needs root; the test runs as root in CI.";
        m_volume = m_dir.mkdir("volume");
        if (::mount("tmpfs", PathCodec::encode(m_volume).constData(), "tmpfs", 0, "size=4m,mode=0755") != 0)
            GTEST_SKIP() << "Could not mount a tmpfs here: " << strerror(errno);
        m_mounted = true;
    }

    void TearDown() override
    {
        // Runs before m_dir is destroyed, which could not remove a folder that is still a mount
        // point. MNT_DETACH lets go of the volume even if something on it is still open.
        if (m_mounted)
            ::umount2(PathCodec::encode(m_volume).constData(), MNT_DETACH);
    }

    QString m_volume;
    bool m_mounted = false;
};

TEST_F(FinderVolumeTest, recordsStayOnTheirVolume)
{
    // Made after the mount, so the folder lies on the tmpfs and not in the directory underneath.
    const QString trash = m_dir.mkdir("volume/.Trashes/501");
    m_dir.mkdir("volume/docs");
    // Leads back to the folder that holds the mount point, which is on another volume. "away/sub"
    // thus looks like a path below the volume root but resolves outside it, and the record is
    // refused.
    m_dir.symlink(m_dir.path(), "volume/away");
    writeFinderRecords(trash, {{"a.txt", "docs", ""}, {"b.txt", "away/sub", ""}});

    EXPECT_EQ(TrashPutBack::finderOriginalPath(trash + "/a.txt", m_cache), m_volume + "/docs/a.txt");
    EXPECT_EQ(TrashPutBack::finderOriginalPath(trash + "/b.txt", m_cache), std::nullopt);
}

}  // namespace

}  // namespace trashPutBackTest
