/*
 * Parses mount lists in the form of Linux's mountinfo from fixed text and checks which mount holds
 * a given path. Each test builds its own MountTable with parse and then asks mountOf, so the
 * mounts of the machine play no part.
 */
#include "TessalCore/trash/MountTable.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// "\\040" puts the text \040 into the line, the octal escape for a blank. "/mnt/stack" is mounted
// twice, and the last line has too few fields to be a mount.
const QByteArray kMountinfo = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                              "30 22 0:25 / /media/usb\\040stick rw,nosuid - vfat /dev/sdb1 rw\n"
                              "31 22 0:26 / /srv/share rw - nfs4 server:/export rw\n"
                              "32 22 0:27 / /mnt/cd ro,relatime - iso9660 /dev/sr0 ro\n"
                              "33 22 0:28 / /mnt/stack rw - ext4 /dev/sdc1 rw\n"
                              "34 33 0:29 / /mnt/stack rw - tmpfs tmpfs rw\n"
                              "broken line\n";

TEST(MountTableTest, findsTheMountThatHoldsAPath)
{
    const MountTable table = MountTable::parse(kMountinfo);

    // The result is used without a check because the "/" entry holds every absolute path.
    EXPECT_EQ(table.mountOf("/home/u/a")->mountPoint, QStringLiteral("/"));
    EXPECT_EQ(table.mountOf("/media/usb stick/f")->mountPoint, QStringLiteral("/media/usb stick"));
    // Shares its first letters with "/media/usb stick" but is another folder: a mount point must
    // match whole path components.
    EXPECT_EQ(table.mountOf("/media/usb stickers")->mountPoint, QStringLiteral("/"));
    // Of two mounts on one point the later covers the earlier, so tmpfs answers and not ext4.
    EXPECT_EQ(table.mountOf("/mnt/stack/x")->fileSystemType, QStringLiteral("tmpfs"));
    // Seven lines less the broken one.
    EXPECT_EQ(table.entries().size(), 6);
}

TEST(MountTableTest, tellsNetworkAndReadOnlyMounts)
{
    const MountTable table = MountTable::parse(kMountinfo);

    EXPECT_TRUE(table.mountOf("/srv/share/a")->isNetwork());
    EXPECT_FALSE(table.mountOf("/media/usb stick")->isNetwork());
    EXPECT_TRUE(table.mountOf("/mnt/cd/a")->readOnly);
    EXPECT_FALSE(table.mountOf("/home")->readOnly);
}

struct MisshapenLine
{
    const char* name;
    QByteArray line;
};

class MountTableMisshapenLine : public testing::TestWithParam<MisshapenLine>
{
};

// A line the kernel never writes names no mount: a mount point that is not
// absolute (an empty one would hold every path) or that holds a NUL.
TEST_P(MountTableMisshapenLine, NamesNoMount)
{
    // The sound line comes second, which shows that a refused line does not end the parsing.
    const MountTable table
        = MountTable::parse(GetParam().line + "\n33 22 0:28 / /mnt/ok rw - ext4 /dev/sdc1 rw\n");

    // An ASSERT, because at(0) below needs an entry.
    ASSERT_EQ(table.entries().size(), 1);
    EXPECT_EQ(table.entries().at(0).mountPoint, QStringLiteral("/mnt/ok"));
    EXPECT_FALSE(table.mountOf("/home/u").has_value());
}

// The mount point is the fifth field. Two blanks in a row make it empty; the doubled numbers of
// the second case shift "0:47" into its place; \000 would decode to a NUL.
INSTANTIATE_TEST_SUITE_P(
    MountTableTest, MountTableMisshapenLine,
    testing::Values(MisshapenLine{"EmptyMountPoint", "30 22 0:25 /  rw - ext4 /dev/sdb1 rw"},
                    MisshapenLine{"RelativeMountPoint",
                                  "44 27 0:44 27 0:47 / /run/user rw - fuse.gvfsd-fuse gvfsd rw"},
                    MisshapenLine{"EscapedNul", "30 22 0:25 / /\\000x rw - ext4 /dev/sdb1 rw"}),
    [](const testing::TestParamInfo<MisshapenLine>& info) { return std::string(info.param.name); });

}  // namespace
