/*
 * Finds a Trash folder that shares its device with an item, so that the item can later be renamed
 * into it. forItem compares the item's device with that of the home Trash first, and turns to the
 * mount table only when they differ. A candidate folder is created where missing and then
 * examined, so a successful call leaves "files" and "info" in place. isAvailable runs the same
 * search and may create the same folders. The top folder kept in the result decides how
 * recordedPath later writes the item's origin.
 */
#include "TessalCore/trash/TrashLocation.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/FolderMaker.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/trash/MountTable.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Uses lstat, so a link describes itself and never passes for the folder it leads to. Any failure
// gives nothing, not only a missing path.
std::optional<struct stat> linkStatus(const QString& path)
{
    struct stat status
    {
    };
    if (::lstat(PathCodec::encode(path).constData(), &status) != 0)
        return std::nullopt;
    return status;
}

// The device of the nearest existing folder at or above path.
std::optional<dev_t> deviceOfNearest(QString path)
{
    // The home Trash may not exist yet, so the walk climbs until stat succeeds: with only /home/u
    // present, /home/u/x/Trash is judged by the device of /home/u. The root is tried once and then
    // ends the loop.
    while (!path.isEmpty()) {
        struct stat status
        {
        };
        if (::stat(PathCodec::encode(path).constData(), &status) == 0)
            return status.st_dev;
        if (path == QLatin1String("/"))
            break;
        path = LocalPath::parent(path);
    }
    return std::nullopt;
}

// The item's path with the links of its folders resolved; the item itself
// stays as it is, since a link is trashed, not what it leads to.
QString resolvedItemPath(const QString& path)
{
    // Only the parent goes through realpath; the last component is put back unresolved. When the
    // parent cannot be resolved, the path comes back unchanged.
    const QString parent = LocalPath::parent(path);
    char* resolved
        = ::realpath(PathCodec::encode(parent.isEmpty() ? QStringLiteral("/") : parent).constData(), nullptr);
    if (!resolved)
        return path;
    const QString folder = PathCodec::decode(resolved);
    std::free(resolved);
    return LocalPath::child(folder, LocalPath::lastComponent(path));
}

// A folder of this user, no link, on device, made with mode 0700 when missing.
bool isOwnFolder(const QString& path, dev_t device, bool create)
{
    // The result of mkdir is ignored because the folder usually exists already; the lstat below
    // judges whatever stands there. Only the last component is made, so the parent must exist.
    if (create)
        ::mkdir(PathCodec::encode(path).constData(), 0700);
    const auto status = linkStatus(path);
    // The device is compared because another file system may be mounted on the folder, and a
    // rename into it would then fail.
    return status && S_ISDIR(status->st_mode) && status->st_uid == ::getuid() && status->st_dev == device;
}

bool makeSubfolders(const QString& root, dev_t device)
{
    // The root has to come first, since the two subfolders are made inside it; the first failure
    // stops the rest.
    return isOwnFolder(root, device, true)
        && isOwnFolder(LocalPath::child(root, QStringLiteral("files")), device, true)
        && isOwnFolder(LocalPath::child(root, QStringLiteral("info")), device, true);
}

[[noreturn]] void noTrash(const QString& path, int errorNumber)
{
    throw TessalError::unknown({PlatformError::posixDomain, errorNumber,
                                QStringLiteral("There is no usable Trash on the volume of this item"), path});
}

}  // namespace

TrashLocation::TrashLocation(QString root, QString topDir)
    : m_root(std::move(root))
    , m_topDir(std::move(topDir))
{
}

TrashLocation TrashLocation::forItem(const QString& path, const MountTable& mounts)
{
    const auto item = linkStatus(path);
    if (!item)
        throw TessalError::notFound(path);
    const dev_t device = item->st_dev;

    const QString homeTrash = AppPaths::trashDir();
    // Devices are compared, not paths, because a rename works only within one file system.
    if (deviceOfNearest(homeTrash) == device) {
        try {
            FolderMaker::make(homeTrash, true);
        } catch (const PlatformException& failure) {
            // The error number of the failed creation is kept, while the path reported is the
            // item's and not the Trash's.
            noTrash(path, int(failure.error().code));
        }
        if (!makeSubfolders(homeTrash, device))
            noTrash(path, EACCES);
        // The empty top folder marks the home Trash and makes recordedPath return absolute paths.
        return TrashLocation(homeTrash, QString());
    }

    // Links among the item's folders are resolved first, so the lookup finds the mount that really
    // holds the item.
    const auto mount = mounts.mountOf(resolvedItemPath(path));
    // A read-only mount reports EROFS even if it is also a network one; a missing mount or a
    // writable network mount reports EXDEV.
    if (!mount || mount->isNetwork() || mount->readOnly)
        noTrash(path, mount && mount->readOnly ? EROFS : EXDEV);
    const QString topDir = mount->mountPoint;
    const QString uid = QString::number(::getuid());

    const QString shared = LocalPath::child(topDir, QStringLiteral(".Trash"));
    const auto sharedStatus = linkStatus(shared);
    // The sticky bit keeps users from renaming or removing each other's entries in a folder they
    // share. Because linkStatus does not follow links, a link named .Trash fails the folder test.
    if (sharedStatus && S_ISDIR(sharedStatus->st_mode) && (sharedStatus->st_mode & S_ISVTX)
        && sharedStatus->st_dev == device) {
        const QString own = LocalPath::child(shared, uid);
        // A failure here is not final: for uid 1000 on /mnt/usb, /mnt/usb/.Trash/1000 is tried
        // first and /mnt/usb/.Trash-1000 after it.
        if (makeSubfolders(own, device))
            return TrashLocation(own, topDir);
    }
    const QString own = LocalPath::child(topDir, QStringLiteral(".Trash-") + uid);
    if (makeSubfolders(own, device))
        return TrashLocation(own, topDir);
    noTrash(path, EACCES);
}

bool TrashLocation::isAvailable(const QString& path, const MountTable& mounts)
{
    // The mount is tested before any folder is touched, so nothing gets created on a network or
    // read-only volume. An unknown mount does not refuse yet; forItem decides.
    const auto mount = mounts.mountOf(resolvedItemPath(path));
    if (mount && (mount->isNetwork() || mount->readOnly))
        return false;
    if (!linkStatus(path))
        return true;  // Nothing to test yet; the volume itself did not say no.
    try {
        forItem(path, mounts);
        return true;
    } catch (const TessalError&) {
        return false;
    }
}

QString TrashLocation::filesDir() const
{
    return LocalPath::child(m_root, QStringLiteral("files"));
}

QString TrashLocation::infoDir() const
{
    return LocalPath::child(m_root, QStringLiteral("info"));
}

QString TrashLocation::recordedPath(const QString& original) const
{
    if (m_topDir.isEmpty())
        return original;
    const QString resolved = resolvedItemPath(original);
    // The root is already a slash, so one character is cut here: "/a/b" gives "a/b". Below,
    // "/mnt/usb/a/b" with top folder "/mnt/usb" loses 8 + 1 characters and also gives "a/b".
    if (m_topDir == QLatin1String("/"))
        return resolved.mid(1);
    return resolved.mid(m_topDir.size() + 1);
}
