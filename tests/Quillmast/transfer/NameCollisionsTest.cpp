/*
 * Tests two questions about names: which entries of a list would land on one name at the
 * destination, and whether a given folder folds case. The first is a table of plain string lists
 * that needs no disk. The second is asked of real local folders, of an FTP provider, and of a FAT
 * volume both directly and through a mounted share.
 */
#include "Quillmast/model/transfer/NameCollisions.h"

#include "TessalCore/core/MountBackedProvider.h"
#include "TessalCore/ftp/FTPProvider.h"
#include "TessalCore/local/LocalProvider.h"
#include "tests/support/FatVolume.h"
#include "tests/support/FaultyMemoryProvider.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

struct CollisionCase
{
    const char* name;
    // The two lists run in parallel: destinations holds, at the same index, the name that a source
    // would get.
    QStringList sources;
    QStringList destinations;
    bool foldsCase;
    // Groups of source names, not of destination names; an entry that meets no other is in no
    // group, as b in caseFolded.
    QList<QStringList> collisions;
};

class NameCollisionsTest : public ::testing::TestWithParam<CollisionCase>
{
};

TEST_P(NameCollisionsTest, FindsTheEntriesThatWouldMeetUnderOneName)
{
    const CollisionCase& c = GetParam();
    EXPECT_EQ(NameCollisions::find(c.sources, c.destinations, c.foldsCase), c.collisions);
}

const QString kComposed = QStringLiteral("caf\u00e9");
// Looks like kComposed but is five code units long instead of four, as the accent is a separate
// character.
const QString kDecomposed = QStringLiteral("cafe\u0301");

INSTANTIATE_TEST_SUITE_P(
    Names, NameCollisionsTest,
    ::testing::Values(CollisionCase{"distinct", {"a", "b"}, {"a", "b"}, true, {}},
                      CollisionCase{"caseKeptApart", {"A", "a"}, {"A", "a"}, false, {}},
                      CollisionCase{"caseFolded", {"A", "b", "a"}, {"A", "b", "a"}, true, {{"A", "a"}}},
                      // Uploads give both the composed form.
                      CollisionCase{"composedOnUpload",
                                    {kComposed, kDecomposed},
                                    {kComposed, kComposed},
                                    false,
                                    {{kComposed, kDecomposed}}},
                      // Kept as they are, the two forms are two names on a case-sensitive
                      // disk, and one on a case-folding one that also compares forms.
                      CollisionCase{
                          "formsKept", {kComposed, kDecomposed}, {kComposed, kDecomposed}, false, {}},
                      CollisionCase{"formsFolded",
                                    {kComposed, kDecomposed},
                                    {kComposed, kDecomposed},
                                    true,
                                    {{kComposed, kDecomposed}}}),
    [](const auto& info) { return info.param.name; });

TEST(NameCollisionsFoldingTest, ServersAndOrdinaryLocalFoldersKeepCase)
{
    test::TempDir dir;
    LocalProvider local(QStringLiteral("/"));
    FTPProvider server;

    // The test folder lies on a case-sensitive file system here.
    EXPECT_FALSE(NameCollisions::foldsCase(local, dir.path()));
    // A folder that does not exist gives false instead of a failure.
    EXPECT_FALSE(NameCollisions::foldsCase(local, dir(QStringLiteral("missing"))));
    EXPECT_FALSE(NameCollisions::foldsCase(server, QStringLiteral("/")));
}

// A share whose provider paths lie below a local mount point.
class MountedShare : public test::FaultyMemoryProvider, public MountBackedProvider
{
public:
    explicit MountedShare(QString mountPoint)
        : m_mountPoint(std::move(mountPoint))
    {
    }
    std::optional<QString> resolvedLocalPath(const QString& path) const override
    {
        // Plain joining, so the path has to begin with a slash: /mnt and /a give /mnt/a.
        return m_mountPoint + path;
    }

private:
    QString m_mountPoint;
};

TEST(NameCollisionsFoldingTest, AFatVolumeFoldsCaseDirectlyAndThroughAMountedShare)
{
    test::TempDir dir;
    // Declared after dir, so it is destroyed first, while the folder it was made in still exists.
    const test::FatVolume volume(dir.path());
    if (!volume.failure().isEmpty())
        GTEST_SKIP() << volume.failure().toStdString();
    LocalProvider local(QStringLiteral("/"));
    MountedShare onFat(volume.path());
    MountedShare onDisk(dir.path());

    EXPECT_TRUE(NameCollisions::foldsCase(local, volume.path()));
    EXPECT_TRUE(NameCollisions::foldsCase(onFat, QStringLiteral("/")));
    // Same class and same path as the share before it; only the mount point differs, so the answer
    // has to come from the local folder behind the share.
    EXPECT_FALSE(NameCollisions::foldsCase(onDisk, QStringLiteral("/")));
}

}  // namespace
