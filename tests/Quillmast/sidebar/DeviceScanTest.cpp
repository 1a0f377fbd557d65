/*
 * Checks how the sidebar's device rows are worked out from a mount table, disk service data and
 * file system sizes. A Fixture holds these as plain values, environment() wraps them for
 * DeviceScan::scan(), and the tests read rows, free space notes and ejectable paths from the
 * result. Mounts and sizes are made up, while the Trash is a real folder in a temp dir, since its
 * content decides its icon. isEjectableVolume() is also tested alone, with paths that need not
 * exist.
 */
#include "Quillmast/model/sidebar/DeviceScan.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace deviceScanTest {

namespace {

// One mountinfo line of a mount at mountPoint (written as the kernel escapes it).
QByteArray line(int id, const QByteArray& mountPoint, const QByteArray& type, const QByteArray& source)
{
    // For id 1, "/", ext4 and /dev/sda1 this gives "1 1 8:1 / / rw,relatime shared:1 - ext4
    // /dev/sda1 rw". The first slash is the root within the file system, the second the mount
    // point, and the lone dash ends the optional fields, so type and source come after it.
    return QByteArray::number(id) + " 1 8:" + QByteArray::number(id) + " / " + mountPoint
        + " rw,relatime shared:1 - " + type + " " + source + " rw\n";
}

struct Fixture
{
    test::TempDir dir;
    QString media = dir.mkdir(QStringLiteral("media/me"));
    QString mnt = dir.mkdir(QStringLiteral("mnt"));
    QString trash = dir.mkdir(QStringLiteral("data/Trash/files"));
    QByteArray mountInfo;
    // Unset by default, so a test that does not fill it scans without disk service data.
    std::optional<QHash<QString, UDisks2Volume>> udisks;
    QHash<QString, FileSystemSpace> spaces;

    DeviceScanEnvironment environment() const
    {
        // The environment holds copies, so what a test sets in the fixture after this call has no
        // effect on it.
        DeviceScanEnvironment environment;
        environment.mountInfo = [info = mountInfo] { return info; };
        environment.mountRoots = [roots = QStringList{media, mnt}] { return roots; };
        environment.trashPath = trash;
        environment.udisks = [volumes = udisks] { return volumes; };
        environment.space = [spaces = spaces](const QString& path) -> std::optional<FileSystemSpace> {
            // Tells a path of unknown size apart from one with zero bytes free.
            if (!spaces.contains(path))
                return std::nullopt;
            return spaces.value(path);
        };
        return environment;
    }

    QByteArray under(const QString& root, const QByteArray& rest) const { return root.toUtf8() + "/" + rest; }
};

QStringList pathsOf(const DeviceScanResult& result)
{
    QStringList paths;
    for (const auto& item : result.items)
        paths << item.path;
    return paths;
}

// The pointer leads into result, which must outlive it; it is null when no row has the path.
const SidebarItemType::Device* rowOf(const DeviceScanResult& result, const QString& path)
{
    for (const auto& item : result.items) {
        if (item.path == path)
            return &item;
    }
    return nullptr;
}

TEST(DeviceScanTest, ListsTheRootThenMountsBelowTheRootsInTableOrderThenTheTrash)
{
    Fixture f;
    // The mount below mnt stands before those below media, though media is the first root, so the
    // expected order can only come from the table. Two lines share media/auto, and only the ext4
    // one may give a row.
    f.mountInfo = line(1, "/", "ext4", "/dev/sda1") + line(2, "/proc", "proc", "proc")
        + line(3, f.under(f.mnt, "backup"), "ext4", "/dev/sdc1") + line(4, "/home", "ext4", "/dev/sda2")
        + line(5, f.under(f.media, "My\\040Disk"), "vfat", "/dev/sdb1")
        + line(6, f.under(f.media, "auto"), "autofs", "systemd-1")
        + line(7, f.under(f.media, "auto"), "ext4", "/dev/sdd1")
        + line(8, f.under(f.media, "proc"), "proc", "proc");

    const DeviceScanResult result = DeviceScan::scan({}, f.environment());

    // The escaped blank is a blank; the pseudo file systems, the mounts
    // outside the roots and the automount's placeholder are left out.
    EXPECT_EQ(pathsOf(result),
              (QStringList{"/", f.mnt + "/backup", f.media + "/My Disk", f.media + "/auto", f.trash}));
    EXPECT_EQ(rowOf(result, "/")->name, "File System");
    EXPECT_EQ(rowOf(result, f.media + "/My Disk")->name, "My Disk");
    EXPECT_EQ(rowOf(result, f.trash)->name, "Trash");
}

struct FileSystemCase
{
    const char* type;
    bool listed;
};

class DeviceScanFileSystemTest : public ::testing::TestWithParam<FileSystemCase>
{
};

// The mount point stays the same, so the type alone decides. With no disk service data, a listed
// volume is also ejectable.
TEST_P(DeviceScanFileSystemTest, OnlyVolumesBelowTheRootsGetARow)
{
    Fixture f;
    f.mountInfo
        = line(1, "/", "ext4", "/dev/sda1") + line(2, f.under(f.mnt, "scratch"), GetParam().type, "none");
    const DeviceScanResult result = DeviceScan::scan({}, f.environment());
    EXPECT_EQ(pathsOf(result).contains(f.mnt + "/scratch"), GetParam().listed);
    EXPECT_EQ(result.ejectable.contains(f.mnt + "/scratch"), GetParam().listed);
}

INSTANTIATE_TEST_SUITE_P(Types, DeviceScanFileSystemTest,
                         ::testing::Values(FileSystemCase{"tmpfs", false}, FileSystemCase{"ramfs", false},
                                           FileSystemCase{"proc", false}, FileSystemCase{"ext4", true},
                                           FileSystemCase{"fuse.sshfs", true}),
                         [](const ::testing::TestParamInfo<FileSystemCase>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // fuse.sshfs becomes fusesshfs.
                             return QString::fromUtf8(info.param.type).remove(QLatin1Char('.')).toStdString();
                         });

TEST(DeviceScanTest, NamesAndIconsComeFromTheDiskServiceWhereItKnowsTheVolume)
{
    Fixture f;
    f.mountInfo = line(1, "/", "ext4", "/dev/sda1") + line(2, f.under(f.media, "sdb1"), "vfat", "/dev/sdb1")
        + line(3, f.under(f.media, "stick"), "vfat", "/dev/sdc1")
        + line(4, f.under(f.mnt, "data"), "ext4", "/dev/sdd1");
    // One volume brings a label and an icon, the other only says that its drive is removable, and
    // mnt/data is unknown to the service. Without a label the name is the last part of the path;
    // without an icon name the removable flag picks the icon.
    UDisks2Volume labelled;
    labelled.label = "Holidays";
    labelled.iconName = "media-flash";
    UDisks2Volume removable;
    removable.driveRemovable = true;
    f.udisks = QHash<QString, UDisks2Volume>{{f.media + "/sdb1", labelled}, {f.media + "/stick", removable}};

    const DeviceScanResult result = DeviceScan::scan({}, f.environment());

    EXPECT_EQ(rowOf(result, f.media + "/sdb1")->name, "Holidays");
    EXPECT_EQ(rowOf(result, f.media + "/sdb1")->icon, "media-flash");
    EXPECT_EQ(rowOf(result, f.media + "/stick")->name, "stick");
    EXPECT_EQ(rowOf(result, f.media + "/stick")->icon, "drive-removable-media");
    EXPECT_EQ(rowOf(result, f.mnt + "/data")->icon, "drive-harddisk");
    EXPECT_EQ(rowOf(result, "/")->icon, "drive-harddisk");
}

TEST(DeviceScanTest, HiddenPathsAreLeftOutByTheirExactText)
{
    Fixture f;
    f.mountInfo = line(1, "/", "ext4", "/dev/sda1") + line(2, f.under(f.media, "a"), "ext4", "/dev/sdb1")
        + line(3, f.under(f.media, "b"), "ext4", "/dev/sdc1");

    // The slash at the end keeps "b/" from hiding "b". The Trash can be hidden like a volume, and
    // a path that matches no row changes nothing.
    const DeviceScanResult result
        = DeviceScan::scan({f.media + "/a", f.media + "/b/", f.trash, "/nowhere"}, f.environment());

    EXPECT_EQ(pathsOf(result), (QStringList{"/", f.media + "/b"}));
}

TEST(DeviceScanTest, FreeSpaceNotes)
{
    struct Case
    {
        const char* name;
        FileSystemSpace space;
        std::optional<QString> note;
    };
    // Units go by thousands, so 1200000000 bytes read 1.2 GB. The second number, the free space,
    // is used only when the first is zero: 0 and 2500000 read 2.5 MB.
    const QList<Case> cases{
        {"space available to the user", {1200000000, 5000000000}, "1.2 GB free"},
        {"none available to the user: the free space", {0, 2500000}, "2.5 MB free"},
        {"zero free space: no note", {0, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.mountInfo
            = line(1, "/", "ext4", "/dev/sda1") + line(2, f.under(f.media, "disk"), "ext4", "/dev/sdb1");
        // The Trash gets a size as well, so its missing note below is not for lack of data.
        f.spaces = {{"/", c.space}, {f.media + "/disk", c.space}, {f.trash, c.space}};

        const DeviceScanResult result = DeviceScan::scan({}, f.environment());

        // Asks contains() first, since value() alone gives an empty text for a path with no note.
        EXPECT_EQ(result.freeSpace.contains("/") ? std::optional(result.freeSpace.value("/")) : std::nullopt,
                  c.note);
        EXPECT_EQ(result.freeSpace.value(f.media + "/disk"), c.note.value_or(QString()));
        // The Trash is a folder, not a volume.
        EXPECT_FALSE(result.freeSpace.contains(f.trash));
    }
}

TEST(DeviceScanTest, TheTrashIconFollowsItsContent)
{
    struct Case
    {
        const char* name;
        QStringList files;
        QString icon;
    };
    const QList<Case> cases{
        {"empty", {}, "user-trash"},
        {"only dot names", {".hidden", ".DS_Store"}, "user-trash"},
        {"one trashed file among dot names", {".hidden", "report.txt"}, "user-trash-full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        for (const QString& name : c.files)
            f.dir.file("data/Trash/files/" + name, "x");

        const DeviceScanResult result = DeviceScan::scan({}, f.environment());

        // An empty Trash still has a row; the ASSERT also guards the pointer used next.
        ASSERT_NE(rowOf(result, f.trash), nullptr);
        EXPECT_EQ(rowOf(result, f.trash)->icon, c.icon);
        EXPECT_FALSE(result.ejectable.contains(f.trash));
    }
}

TEST(DeviceScanTest, AMissingTrashHasNoRow)
{
    Fixture f;
    // The scan is still given the path; only the folder is gone.
    QDir(f.trash).removeRecursively();

    EXPECT_EQ(pathsOf(DeviceScan::scan({}, f.environment())), QStringList{"/"});
}

TEST(DeviceScanTest, EjectableVolumes)
{
    const QStringList roots{"/run/media/me", "/mnt"};
    auto volume = [](bool system, bool removable, bool media, bool ejectable) {
        UDisks2Volume v;
        v.hintSystem = system;
        v.driveRemovable = removable;
        v.mediaRemovable = media;
        v.driveEjectable = ejectable;
        return v;
    };
    struct Case
    {
        const char* name;
        QString path;
        std::optional<UDisks2Volume> volume;
        bool ejectable;
    };
    // A path outside the roots is refused whatever the volume data says, and /mntx/disk shows that
    // sharing the leading text "/mnt" is not enough. Below a root, only a system disk with no
    // removable or ejectable mark is refused, and a mount without data counts as ejectable.
    const QList<Case> cases{
        {"the root file system", "/", volume(false, true, true, true), false},
        {"outside the mount roots", "/home", volume(false, true, true, true), false},
        {"beside a root, not below it", "/mntx/disk", std::nullopt, false},
        {"an unmanaged mount: nothing can be read", "/mnt/share", std::nullopt, true},
        {"a system disk", "/mnt/data", volume(true, false, false, false), false},
        {"a system disk the drive calls ejectable", "/mnt/cd", volume(true, false, false, true), true},
        {"a removable drive", "/run/media/me/stick", volume(true, true, false, false), true},
        {"removable media", "/run/media/me/card", volume(true, false, true, false), true},
        {"a fixed disk not of the system", "/run/media/me/usbdisk", volume(false, false, false, false), true},
        {"the mount root itself", "/mnt", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeviceScan::isEjectableVolume(c.path, roots, c.volume), c.ejectable);
    }
}

TEST(DeviceScanTest, TheScanMarksTheEjectableRows)
{
    Fixture f;
    f.mountInfo = line(1, "/", "ext4", "/dev/sda1") + line(2, f.under(f.media, "stick"), "vfat", "/dev/sdb1")
        + line(3, f.under(f.mnt, "data"), "ext4", "/dev/sdc1");
    UDisks2Volume system;
    system.hintSystem = true;
    // Only mnt/data is described, as a system disk, which rules it out. The stick has no data and
    // so counts as ejectable, and the root file system is refused for its path.
    f.udisks = QHash<QString, UDisks2Volume>{{f.mnt + "/data", system}};

    const DeviceScanResult result = DeviceScan::scan({}, f.environment());

    EXPECT_EQ(result.ejectable, QSet<QString>{f.media + "/stick"});
}

}  // namespace

}  // namespace deviceScanTest
