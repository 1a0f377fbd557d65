/*
 * Turns the mount list, the disk service's volume data and the trash folder into sidebar rows,
 * reading each of them through a DeviceScanEnvironment so that fixtures can replace the real
 * system. A scan collects the volumes, drops the hidden ones while marking those that can be
 * ejected, adds the trash row, and last works out free-space notes for the rows that remain. The
 * path tests at the top are shared by the scan, the eject rule and the free-space rule, so a
 * change there moves all three. Nothing is carried over from one scan to the next.
 */
#include "Quillmast/model/sidebar/DeviceScan.h"

#include "TessalCore/core/ByteCountFormatter.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/trash/MountTable.h"

#include <QFile>

#include <dirent.h>
#include <sys/statvfs.h>

namespace {

const QString kRoot = QStringLiteral("/");

// The slash is part of the prefix, so whole components are compared: below "/media", "/media/usb"
// matches and "/mediaserver" does not.
bool isAtOrBelow(const QString& path, const QString& folder)
{
    // The root already ends in a slash; the general test would look for "//" and miss ordinary
    // paths.
    if (folder == kRoot)
        return path.startsWith(kRoot);
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

bool isBelowAMountRoot(const QString& path, const QStringList& mountRoots)
{
    return std::any_of(mountRoots.begin(), mountRoots.end(),
                       [&path](const QString& root) { return isAtOrBelow(path, root); });
}

QString lastComponent(const QString& path)
{
    return path.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
}

QString driveIcon(const std::optional<UDisks2Volume>& volume)
{
    if (volume && !volume->iconName.isEmpty())
        return volume->iconName;
    if (volume && (volume->driveRemovable || volume->mediaRemovable || volume->driveEjectable))
        return QStringLiteral("drive-removable-media");
    return QStringLiteral("drive-harddisk");
}

// Only whether it holds anything the user trashed: the first name that is
// not a dot file settles it, however large the Trash is.
bool holdsVisibleEntry(const QString& folder)
{
    DIR* dir = ::opendir(PathCodec::encode(folder).constData());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        // readdir also returns "." and "..", so without this test an empty folder would count as
        // full.
        if (entry->d_name[0] != '.') {
            found = true;
            // Leaves the loop, not the function, so that the directory handle is still closed.
            break;
        }
    }
    ::closedir(dir);
    return found;
}

std::optional<FileSystemSpace> statFileSystem(const QString& path)
{
    struct statvfs info
    {
    };
    if (::statvfs(PathCodec::encode(path).constData(), &info) != 0)
        return std::nullopt;
    // statvfs counts blocks in units of f_frsize; the block size steps in when that is zero. With
    // a unit of 4096, 1000 available blocks make 4,096,000 bytes.
    const quint64 unit = info.f_frsize ? info.f_frsize : info.f_bsize;
    return FileSystemSpace{quint64(info.f_bavail) * unit, quint64(info.f_bfree) * unit};
}

QByteArray readMountInfo()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

}  // namespace

DeviceScanEnvironment DeviceScanEnvironment::system()
{
    // The functions are stored, not called, so each scan reads mounts and space afresh; only the
    // trash path is fixed here.
    DeviceScanEnvironment environment;
    environment.mountInfo = &readMountInfo;
    environment.mountRoots = &AppPaths::mountRoots;
    environment.trashPath = AppPaths::trashFilesDir();
    environment.udisks = &UDisks2Volumes::mounted;
    environment.space = &statFileSystem;
    return environment;
}

DeviceScanResult DeviceScan::scan(const QSet<QString>& hidden, const DeviceScanEnvironment& environment)
{
    // Calling an empty std::function throws, so a source left unset is replaced by an empty value.
    const QStringList roots = environment.mountRoots ? environment.mountRoots() : QStringList();
    const MountTable mounts
        = MountTable::parse(environment.mountInfo ? environment.mountInfo() : QByteArray());
    const auto udisks = environment.udisks ? environment.udisks() : std::nullopt;
    auto volumeAt = [&udisks](const QString& mountPoint) -> std::optional<UDisks2Volume> {
        // No service and a mount the service does not list give the same answer: the name and icon
        // fall back, and isEjectableVolume allows ejecting.
        if (!udisks || !udisks->contains(mountPoint))
            return std::nullopt;
        return udisks->value(mountPoint);
    };

    DeviceScanResult result;
    QList<SidebarItemType::Device> volumes{
        {kRoot, QStringLiteral("File System"), driveIcon(volumeAt(kRoot))}};
    // The root row is already in the list, so seeding its path here keeps the mount table's own
    // "/" entry from adding a second one.
    QSet<QString> seen{kRoot};
    for (const MountEntry& entry : mounts.entries()) {
        const QString& mountPoint = entry.mountPoint;
        // A skipped entry is not added to seen. If autofs is listed at a mount point and ext4
        // follows on the same point, the second entry still gets its row.
        if (seen.contains(mountPoint) || !isBelowAMountRoot(mountPoint, roots)
            || isPseudoFileSystem(entry.fileSystemType))
            continue;
        seen.insert(mountPoint);
        const auto volume = volumeAt(mountPoint);
        const QString name = volume && !volume->label.isEmpty() ? volume->label : lastComponent(mountPoint);
        volumes.append({mountPoint, name, driveIcon(volume)});
    }
    for (const SidebarItemType::Device& device : std::as_const(volumes)) {
        if (hidden.contains(device.path))
            continue;
        result.items.append(device);
        if (isEjectableVolume(device.path, roots, volumeAt(device.path)))
            result.ejectable.insert(device.path);
    }

    const QString& trash = environment.trashPath;
    if (!trash.isEmpty() && LocalFileInfo::isFolder(trash) && !hidden.contains(trash)) {
        const QString icon
            = holdsVisibleEntry(trash) ? QStringLiteral("user-trash-full") : QStringLiteral("user-trash");
        result.items.append({trash, QStringLiteral("Trash"), icon});
    }

    // The trash row passes through here too, but gets a note only if its folder lies at or below a
    // mount root.
    for (const SidebarItemType::Device& device : std::as_const(result.items)) {
        if (const auto note = volumeFreeSpaceString(device.path, roots, environment))
            result.freeSpace.insert(device.path, *note);
    }
    return result;
}

std::optional<QString> DeviceScan::volumeFreeSpaceString(const QString& path, const QStringList& mountRoots,
                                                         const DeviceScanEnvironment& environment)
{
    if ((path != kRoot && !isBelowAMountRoot(path, mountRoots)) || !environment.space)
        return std::nullopt;
    const auto space = environment.space(path);
    if (!space)
        return std::nullopt;
    // A file system can have free blocks that are reserved for root. With 0 bytes available and
    // 5,000,000 free, the note gives 5,000,000.
    const quint64 bytes = space->availableToUser > 0 ? space->availableToUser : space->free;
    if (bytes < 1)
        return std::nullopt;
    // The formatter is given a signed number; capping before the cast keeps a huge count from
    // turning negative.
    return formatByteCount(qint64(std::min<quint64>(bytes, quint64(std::numeric_limits<qint64>::max()))))
        + QStringLiteral(" free");
}

bool DeviceScan::isEjectableVolume(const QString& path, const QStringList& mountRoots,
                                   const std::optional<UDisks2Volume>& volume)
{
    if (path == kRoot || !isBelowAMountRoot(path, mountRoots))
        return false;
    // Nothing to read: an unmanaged mount, or no disk service.
    if (!volume)
        return true;
    // These flags win over hintSystem, so a removable drive marked as part of the system can still
    // be ejected.
    if (volume->driveEjectable || volume->driveRemovable || volume->mediaRemovable)
        return true;
    return !volume->hintSystem;
}

bool DeviceScan::isPseudoFileSystem(const QString& type)
{
    // autofs stands in for an automount until the real file system stacks on it.
    static const QSet<QString> pseudo{
        QStringLiteral("autofs"),
        QStringLiteral("proc"),
        QStringLiteral("sysfs"),
        QStringLiteral("devtmpfs"),
        QStringLiteral("devpts"),
        QStringLiteral("cgroup"),
        QStringLiteral("cgroup2"),
        QStringLiteral("securityfs"),
        QStringLiteral("debugfs"),
        QStringLiteral("tracefs"),
        QStringLiteral("configfs"),
        QStringLiteral("fusectl"),
        QStringLiteral("mqueue"),
        QStringLiteral("hugetlbfs"),
        QStringLiteral("pstore"),
        QStringLiteral("bpf"),
        QStringLiteral("binfmt_misc"),
        QStringLiteral("efivarfs"),
        QStringLiteral("rpc_pipefs"),
        QStringLiteral("nsfs"),
        // Memory, not a volume: nothing on it outlives the mount, and an
        // eject button would only throw it away.
        QStringLiteral("ramfs"),
        QStringLiteral("tmpfs"),
        QStringLiteral("selinuxfs"),
        QStringLiteral("nfsd"),
        QStringLiteral("fuse.portal"),
        QStringLiteral("fuse.gvfsd-fuse"),
    };
    // The match is exact: "fuse.portal" is left out, while a type not listed, such as
    // "fuse.sshfs", counts as a volume.
    return pseudo.contains(type);
}
