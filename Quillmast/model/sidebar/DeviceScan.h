#pragma once

#include "Quillmast/model/platform/UDisks2Volumes.h"
#include "Quillmast/model/sidebar/SidebarItem.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What one scan of the Devices section found: the rows in display order,
// the free-space note of each row that has one ("12.3 GB free") and the
// paths whose rows get an eject button.
struct DeviceScanResult
{
    QList<SidebarItemType::Device> items;
    QHash<QString, QString> freeSpace;
    QSet<QString> ejectable;
};

// Space of a file system as statvfs tells it, in bytes.
struct FileSystemSpace
{
    quint64 availableToUser = 0;
    quint64 free = 0;
};

// Where a scan reads the system from; the real system by default, temp
// folders and fixtures in tests.
struct DeviceScanEnvironment
{
    // The text of /proc/self/mountinfo.
    std::function<QByteArray()> mountInfo;
    // AppPaths::mountRoots().
    std::function<QStringList()> mountRoots;
    // AppPaths::trashFilesDir().
    QString trashPath;
    // What UDisks2 says, by mount point; none when it cannot be asked.
    std::function<std::optional<QHash<QString, UDisks2Volume>>()> udisks;
    // statvfs of a path; none when it fails.
    std::function<std::optional<FileSystemSpace>(const QString& path)> space;

    static DeviceScanEnvironment system();
};

// Builds the Devices rows: "/" ("File System"), then every mount at or below
// a mount root in mountinfo order (pseudo and memory file systems and a second mount on
// one point left out), named by the file system's label, else the mount
// point's last component; then the Trash, whose icon is the full one as soon
// as one name in it does not begin with "." (the listing stops there).
// Hidden paths go by exact text. Blocking and thread-safe: runs on the I/O
// pool.
class DeviceScan
{
public:
    static DeviceScanResult scan(const QSet<QString>& hidden, const DeviceScanEnvironment& environment);

    // "<size> free" for "/" and paths at or below a mount root: the space
    // available to the user, else the free space; none below one byte.
    static std::optional<QString> volumeFreeSpaceString(const QString& path, const QStringList& mountRoots,
                                                        const DeviceScanEnvironment& environment);

    // Never for "/", the Trash or anything outside the mount roots. Below a
    // root: ejectable when UDisks2 does not manage it (nothing can be read),
    // when its drive is ejectable or removable, or when it is not part of
    // the system.
    static bool isEjectableVolume(const QString& path, const QStringList& mountRoots,
                                  const std::optional<UDisks2Volume>& volume);

    // Whether a mount of this file-system type is kernel plumbing or memory, not a volume.
    static bool isPseudoFileSystem(const QString& type);
};
