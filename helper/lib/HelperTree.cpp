/*
 * Removes, changes, copies and measures trees by descriptors. Items are reached by a single name
 * relative to their parent's descriptor, so renaming a folder higher up does not change which item
 * is meant; the `path` arguments serve only for messages and for the answer of findMountPoint.
 * remove, change and copy recurse in pairs: the public function handles one item, and for a folder
 * a helper lists the names and calls the public function again for each. Errors travel between the
 * helpers as errno values and become text through HelperPaths::failure.
 */
#include "helper/lib/HelperTree.h"

#include "helper/lib/HelperPath.h"
#include "helper/lib/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace {

QByteArray childPath(const QByteArray& path, const QByteArray& name)
{
    return path + '/' + name;
}

// The names in a folder, read through a descriptor of its own.
int listNames(int folderFd, QList<QByteArray>& names)
{
    // A descriptor opened with O_PATH cannot be read, so "." is opened again for reading. The
    // names are gathered whole before the caller acts on them: removals cannot disturb the
    // listing, and no listing stays open during the descent.
    const int fd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return errno;
    }
    // readdir answers null both at the end and on failure; only errno tells them apart, so it is
    // cleared first.
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    const int error = errno;
    closedir(dir);
    return error;
}

bool isMountRoot(int parentFd, const QByteArray& name, dev_t parentDevice)
{
    struct statx status
    {
    };
    if (statx(parentFd, name.constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO, &status) != 0)
        return false;
    // A different device means a different file system. A bind mount may show the same device as
    // its parent, so the mount-root attribute is asked too, and believed only where the mask says
    // the kernel reports it.
    if (makedev(status.stx_dev_major, status.stx_dev_minor) != parentDevice)
        return true;
    return (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
        && (status.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

// A folder entered by descriptor, refusing a link or another mount.
UniqueFd enter(int parentFd, const QByteArray& name, dev_t device, int& error)
{
    // Checked before opening, since opening the name would already land in the mounted file
    // system.
    if (isMountRoot(parentFd, name, device)) {
        error = EXDEV;
        return {};
    }
    UniqueFd folder(openat(parentFd, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    error = folder.isValid() ? 0 : errno;
    return folder;
}

dev_t deviceOf(int fd)
{
    struct stat status
    {
    };
    fstat(fd, &status);
    return status.st_dev;
}

// Searches depth first and answers the first mount found. One `device` serves the whole search,
// because a folder on another device is reported and not entered.
QByteArray findMountBelow(int folderFd, const QByteArray& path, dev_t device)
{
    QList<QByteArray> names;
    listNames(folderFd, names);
    for (const QByteArray& name : names) {
        struct stat status
        {
        };
        if (fstatat(folderFd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISDIR(status.st_mode))
            continue;
        if (isMountRoot(folderFd, name, device))
            return childPath(path, name);
        int error = 0;
        const UniqueFd child = enter(folderFd, name, device, error);
        if (!child.isValid())
            continue;
        const QByteArray found = findMountBelow(child.get(), childPath(path, name), device);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QString removeContents(int folderFd, const QByteArray& path)
{
    QList<QByteArray> names;
    if (const int error = listNames(folderFd, names))
        return HelperPaths::failure(path, error);
    for (const QByteArray& name : names) {
        const QString failure = HelperTree::remove(folderFd, name, childPath(path, name));
        if (!failure.isEmpty())
            return failure;
    }
    return {};
}

// Unlike removeContents, carries on after a failure and gathers them all, so one item that resists
// does not keep the rest from being changed.
void changeBelow(int folderFd, const QByteArray& path, dev_t device, const HelperTree::Change& apply,
                 QStringList& failures)
{
    QList<QByteArray> names;
    if (const int error = listNames(folderFd, names)) {
        failures.append(HelperPaths::failure(path, error));
        return;
    }
    for (const QByteArray& name : names) {
        // Another file system inside the tree is left as it is.
        if (isMountRoot(folderFd, name, device))
            continue;
        failures += HelperTree::change(folderFd, name, childPath(path, name), apply);
    }
}

int copyUserAttributes(int fromFd, int toFd)
{
    const ssize_t size = flistxattr(fromFd, nullptr, 0);
    // A file system without extended attributes answers ENOTSUP, which counts as having none to
    // copy.
    if (size <= 0)
        return size < 0 && errno != ENOTSUP ? errno : 0;
    QByteArray list(size, '\0');
    const ssize_t listed = flistxattr(fromFd, list.data(), list.size());
    if (listed < 0)
        return errno;
    // The list may have shrunk between the two calls. Each name ends in a zero byte, so "user.a"
    // and "security.x" split into those two and an empty last part, which the prefix test drops
    // along with the second.
    list.truncate(listed);
    for (const QByteArray& name : list.split('\0')) {
        if (!name.startsWith("user."))
            continue;
        const ssize_t valueSize = fgetxattr(fromFd, name.constData(), nullptr, 0);
        if (valueSize < 0)
            return errno;
        QByteArray value(valueSize, '\0');
        const ssize_t read = fgetxattr(fromFd, name.constData(), value.data(), value.size());
        if (read < 0 || fsetxattr(toFd, name.constData(), value.constData(), read, 0) != 0)
            return errno;
    }
    return 0;
}

// Mode, owner, times and user attributes of the original onto the copy,
// the mode after the owner so that set-id bits survive the chown.
int keepAttributes(int fromFd, int toFd, const struct stat& status)
{
    if (const int error = copyUserAttributes(fromFd, toFd))
        return error;
    const timespec times[2] = {status.st_atim, status.st_mtim};
    // st_mode also holds the file type: 0104755 masked with 07777 gives 04755, the set-user-id bit
    // and the permissions.
    if (fchown(toFd, status.st_uid, status.st_gid) != 0 || fchmod(toFd, status.st_mode & 07777) != 0
        || futimens(toFd, times) != 0)
        return errno;
    return 0;
}

int copyBytes(int fromFd, int toFd, const HelperTree::Cancelled& cancelled)
{
    // Large steps keep the kernel's copy fast; the client is asked between them.
    constexpr size_t chunk = 64 * 1024 * 1024;
    bool kernelCopy = true;
    QByteArray buffer;
    for (;;) {
        if (cancelled())
            return ECANCELED;
        ssize_t copied = -1;
        if (kernelCopy) {
            // With null offsets the call moves both descriptors' own positions, so the next step,
            // or the fallback to read and write, goes on where the last one ended. A 150 MiB file
            // can take steps of 64, 64 and 22 MiB; a fourth call returns 0 and ends the loop.
            copied = copy_file_range(fromFd, nullptr, toFd, nullptr, chunk, 0);
            // These errors say that the kernel cannot copy between this pair of files, not that
            // the copy is lost. The loop starts over with a buffer of 1 MiB.
            if (copied < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                kernelCopy = false;
                buffer.resize(1024 * 1024);
                continue;
            }
        } else {
            copied = read(fromFd, buffer.data(), buffer.size());
            for (ssize_t written = 0; copied > 0 && written < copied;) {
                const ssize_t step = write(toFd, buffer.constData() + written, copied - written);
                if (step < 0)
                    return errno;
                written += step;
            }
        }
        if (copied < 0)
            return errno;
        if (copied == 0)
            return 0;
    }
}

QString copyFile(int itemFd, const struct stat& status, const QByteArray& path, int toParentFd,
                 const QByteArray& to, const HelperTree::Cancelled& cancelled)
{
    // The O_PATH descriptor cannot be read. Opening through its procPath rather than by name gives
    // the very file that `status` describes, even if the name has since been given to another.
    const UniqueFd from(open(HelperPaths::procPath(itemFd).constData(), O_RDONLY | O_CLOEXEC));
    if (!from.isValid())
        return HelperPaths::failure(path, errno);
    // O_EXCL refuses a name already taken. Mode 0600 keeps the content to its owner until
    // keepAttributes sets the final mode.
    const UniqueFd copy(
        openat(toParentFd, to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!copy.isValid())
        return HelperPaths::failure(path, errno);
    int error = copyBytes(from.get(), copy.get(), cancelled);
    if (!error)
        error = keepAttributes(from.get(), copy.get(), status);
    return error ? HelperPaths::failure(path, error) : QString();
}

QString copyFolder(int itemFd, const struct stat& status, const QByteArray& path, int toParentFd,
                   const QByteArray& to, const HelperTree::Cancelled& cancelled)
{
    // Mode 0700 lets the copy be filled even where the original is read-only; its real mode comes
    // at the end.
    if (mkdirat(toParentFd, to.constData(), 0700) != 0)
        return HelperPaths::failure(path, errno);
    // Opened for reading rather than with O_PATH, because the attribute calls in keepAttributes
    // refuse O_PATH descriptors. Together with the item's own descriptor in copy, these two make
    // the 3 of copyDescriptorsPerLevel.
    const UniqueFd copy(openat(toParentFd, to.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const UniqueFd from(openat(itemFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!copy.isValid() || !from.isValid())
        return HelperPaths::failure(path, errno);
    QList<QByteArray> names;
    if (const int error = listNames(from.get(), names))
        return HelperPaths::failure(path, error);
    for (const QByteArray& name : names) {
        const QString failure
            = HelperTree::copy(from.get(), name, childPath(path, name), copy.get(), name, cancelled);
        if (!failure.isEmpty())
            return failure;
    }
    // Last, since each entry created in the copy would set its modification time anew.
    const int error = keepAttributes(from.get(), copy.get(), status);
    return error ? HelperPaths::failure(path, error) : QString();
}

QString copyLink(int parentFd, const QByteArray& name, const struct stat& status, const QByteArray& path,
                 int toParentFd, const QByteArray& to)
{
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = readlinkat(parentFd, name.constData(), target.data(), target.size());
    if (length < 0)
        return HelperPaths::failure(path, errno);
    target.truncate(length);
    const timespec times[2] = {status.st_atim, status.st_mtim};
    // The calls name the link and pass AT_SYMLINK_NOFOLLOW, so its target's owner and times stay
    // untouched.
    if (symlinkat(target.constData(), toParentFd, to.constData()) != 0
        || fchownat(toParentFd, to.constData(), status.st_uid, status.st_gid, AT_SYMLINK_NOFOLLOW) != 0
        || utimensat(toParentFd, to.constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
        return HelperPaths::failure(path, errno);
    return {};
}

// Descriptors a walk needs beside its levels: the listings, the files of a
// copy, other connections' work.
constexpr int descriptorReserve = 64;

// Counts the entries of /proc/self/fd, one for each open descriptor. The two opened for the count
// itself are among them, so the answer errs on the high side.
int openDescriptors()
{
    QList<QByteArray> names;
    const UniqueFd folder(open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC));
    listNames(folder.get(), names);
    return int(names.size());
}

// The folders among a folder's entries, by the type the listing gives.
QList<QByteArray> folderNames(int folderFd)
{
    QList<QByteArray> folders;
    const int fd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
    if (!dir) {
        if (fd >= 0)
            close(fd);
        return folders;
    }
    while (const dirent* entry = readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat status
        {
        };
        // d_type spares a stat for each entry; file systems that do not fill it in answer
        // DT_UNKNOWN, and only then is the entry examined.
        if (entry->d_type == DT_DIR
            || (entry->d_type == DT_UNKNOWN
                && fstatat(folderFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISDIR(status.st_mode)))
            folders.append(name);
    }
    closedir(dir);
    return folders;
}

// Whether the folders below `folderFd` nest no more than `levelsLeft` deep;
// the walk holds one descriptor per level, as the work would.
bool nestsWithin(int folderFd, dev_t device, int levelsLeft)
{
    for (const QByteArray& name : folderNames(folderFd)) {
        if (levelsLeft <= 0)
            return false;
        int error = 0;
        const UniqueFd child = enter(folderFd, name, device, error);
        if (error == EMFILE || error == ENFILE)
            return false;
        if (child.isValid() && !nestsWithin(child.get(), device, levelsLeft - 1))
            return false;
    }
    return true;
}

}  // namespace

bool HelperTree::fitsDescriptors(int parentFd, const QByteArray& name, int perLevel)
{
    struct stat status
    {
    };
    if (fstatat(parentFd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode))
        return true;
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // With a limit of 1024 and 20 open, 940 are free. At 3 per level that makes 313 levels; the
    // item's own folder takes one, leaving 312 for the folders below it.
    const qint64 free = qint64(limit.rlim_cur) - openDescriptors() - descriptorReserve;
    const UniqueFd folder(openat(parentFd, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return folder.isValid() && free > perLevel
        && nestsWithin(folder.get(), status.st_dev, int(std::min<qint64>(free / perLevel, INT_MAX)) - 1);
}

QByteArray HelperTree::findMountPoint(int parentFd, const QByteArray& name, const QByteArray& path)
{
    struct stat status
    {
    };
    if (fstatat(parentFd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode))
        return {};
    // The item is held against its parent's device, the folders below it against the item's own.
    if (isMountRoot(parentFd, name, deviceOf(parentFd)))
        return path;
    const UniqueFd folder(openat(parentFd, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return folder.isValid() ? findMountBelow(folder.get(), path, status.st_dev) : QByteArray();
}

QString HelperTree::remove(int parentFd, const QByteArray& name, const QByteArray& path)
{
    struct stat status
    {
    };
    if (fstatat(parentFd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return HelperPaths::failure(path, errno);
    if (S_ISDIR(status.st_mode)) {
        int error = 0;
        const UniqueFd folder = enter(parentFd, name, deviceOf(parentFd), error);
        // enter answers EXDEV for a mount point; it is reported as EBUSY, the error that rmdir
        // gives for one.
        if (!folder.isValid())
            return HelperPaths::failure(path, error == EXDEV ? EBUSY : error);
        const QString failure = removeContents(folder.get(), path);
        if (!failure.isEmpty())
            return failure;
    }
    if (unlinkat(parentFd, name.constData(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0) != 0)
        return HelperPaths::failure(path, errno);
    return {};
}

QStringList HelperTree::change(int parentFd, const QByteArray& name, const QByteArray& path,
                               const Change& apply)
{
    const UniqueFd item(openat(parentFd, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status
    {
    };
    if (!item.isValid() || fstat(item.get(), &status) != 0)
        return {HelperPaths::failure(path, errno)};
    QStringList failures;
    // The folder itself is changed before what it holds, and a failure on it does not stop the
    // descent.
    if (const int error = apply(item.get(), status))
        failures.append(HelperPaths::failure(path, error));
    if (S_ISDIR(status.st_mode))
        changeBelow(item.get(), path, status.st_dev, apply, failures);
    return failures;
}

QString HelperTree::copy(int parentFd, const QByteArray& name, const QByteArray& path, int toParentFd,
                         const QByteArray& to, const Cancelled& cancelled)
{
    if (cancelled())
        return HelperPaths::failure(path, ECANCELED);
    const UniqueFd item(openat(parentFd, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status
    {
    };
    if (!item.isValid() || fstat(item.get(), &status) != 0)
        return HelperPaths::failure(path, errno);
    if (S_ISREG(status.st_mode))
        return copyFile(item.get(), status, path, toParentFd, to, cancelled);
    if (S_ISDIR(status.st_mode))
        return copyFolder(item.get(), status, path, toParentFd, to, cancelled);
    if (S_ISLNK(status.st_mode))
        return copyLink(parentFd, name, status, path, toParentFd, to);
    return QStringLiteral("Only files, folders and links can be copied: ") + QString::fromUtf8(path);
}
