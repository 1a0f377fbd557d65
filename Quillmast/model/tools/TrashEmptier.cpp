/*
 * Finds the Trash folders that belong to the current user and erases what they hold. The roots are
 * gathered first, from the home Trash and the mount table, with ownership and folder checks that
 * never follow a link; emptying then works through that list root by root. A failure does not stop
 * the run: the remaining items and roots are still handled, and only the first message is kept.
 */
#include "Quillmast/model/tools/TrashEmptier.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/PlatformError.h"
#include "TessalCore/platform/PlatformException.h"
#include "TessalCore/trash/MountTable.h"
#include "TessalCore/trash/Trash.h"

#include <QSet>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isOwnFolder(const QString& path)
{
    // lstat looks at the entry itself, so a symbolic link fails the S_ISDIR test even when it
    // leads to a folder of the user's.
    struct stat status
    {
    };
    return ::lstat(PathCodec::encode(path).constData(), &status) == 0 && S_ISDIR(status.st_mode)
        && status.st_uid == ::getuid();
}

bool isStickyFolder(const QString& path)
{
    struct stat status
    {
    };
    return ::lstat(PathCodec::encode(path).constData(), &status) == 0 && S_ISDIR(status.st_mode)
        && (status.st_mode & S_ISVTX);
}

// The names in folder, read in full before anything goes.
QStringList namesIn(const QString& folder)
{
    QStringList names;
    DIR* listing = ::opendir(PathCodec::encode(folder).constData());
    if (!listing) {
        // A Trash without this folder has nothing to erase and counts as empty; other errors are
        // thrown with the path.
        if (errno == ENOENT)
            return names;
        throw PlatformException(PlatformError::fromErrno(errno, folder));
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
            names.append(PathCodec::decode(QByteArray(entry->d_name)));
    }
    ::closedir(listing);
    return names;
}

void clearSizeCache(const QString& root)
{
    const QString cache = LocalPath::child(root, QStringLiteral("directorysizes"));
    // Without O_CREAT a missing cache stays missing, and O_NOFOLLOW keeps a link from having its
    // target truncated. The result is not reported.
    const int fd = ::open(PathCodec::encode(cache).constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
}

}  // namespace

QStringList TrashEmptier::trashRootsOfUser(const MountTable& mounts)
{
    QStringList roots;
    if (isOwnFolder(AppPaths::trashDir()))
        roots.append(AppPaths::trashDir());
    const QString uid = QString::number(::getuid());
    QSet<QString> seen;
    for (const MountEntry& mount : mounts.entries()) {
        // A mount point can be listed more than once; without this its roots would be emptied
        // twice.
        if (seen.contains(mount.mountPoint))
            continue;
        seen.insert(mount.mountPoint);
        const QString shared = LocalPath::child(mount.mountPoint, QStringLiteral(".Trash"));
        const QString inShared = LocalPath::child(shared, uid);
        if (isStickyFolder(shared) && isOwnFolder(inShared))
            roots.append(inShared);
        const QString own = LocalPath::child(mount.mountPoint, QStringLiteral(".Trash-") + uid);
        if (isOwnFolder(own))
            roots.append(own);
    }
    return roots;
}

std::optional<QString> TrashEmptier::empty(const QStringList& roots)
{
    std::optional<QString> firstFailure;
    for (const QString& root : roots) {
        const QString files = LocalPath::child(root, QStringLiteral("files"));
        try {
            for (const QString& name : namesIn(files)) {
                // The inner catch lets the next name go on after a failed item; the outer one
                // covers a folder that cannot be listed.
                try {
                    Trash::erase(LocalPath::child(files, name));
                } catch (const TessalError& failure) {
                    if (!firstFailure)
                        firstFailure = failure.errorDescription();
                }
            }
        } catch (const TessalError& failure) {
            if (!firstFailure)
                firstFailure = failure.errorDescription();
        }
        clearSizeCache(root);
    }
    return firstFailure;
}
