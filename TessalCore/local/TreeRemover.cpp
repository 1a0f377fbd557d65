/*
 * Removes an entry by unlinking it, and treats it as a folder only when that is refused.
 * removeEntry() and removeContents() call each other down the tree, working relative to open
 * parent descriptors; the byte path passed along serves error reports.
 */
#include "TessalCore/local/TreeRemover.h"

#include "TessalCore/core/CaughtError.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalLog.h"
#include "TessalCore/platform/PlatformError.h"

#include <QByteArray>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void failRemoving(int errorNumber, const QByteArray& path)
{
    throw PlatformException(PlatformError::fromErrno(errorNumber, PathCodec::decode(path)));
}

void removeEntry(int parentFd, const char* name, const QByteArray& path);

// Empties the folder open as folderFd; the caller then removes the folder itself.
void removeContents(int folderFd, const QByteArray& path)
{
    DIR* folder = ::fdopendir(folderFd);
    if (!folder) {
        // fdopendir takes over the descriptor only on success, so it is closed here, after errno
        // is saved from being overwritten.
        const int error = errno;
        ::close(folderFd);
        failRemoving(error, path);
    }
    struct Closer
    {
        DIR* folder;
        ~Closer() { ::closedir(folder); }
    } closer{folder};
    // Names removed during the walk shift the listing: read it in full first.
    QList<QByteArray> names;
    // readdir returns null both at the end and on failure; an errno cleared before each call tells
    // them apart.
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
            names.append(QByteArray(entry->d_name));
        errno = 0;
    }
    if (errno != 0)
        failRemoving(errno, path);
    for (const QByteArray& name : names)
        removeEntry(::dirfd(folder), name.constData(), path + '/' + name);
}

void removeEntry(int parentFd, const char* name, const QByteArray& path)
{
    if (::unlinkat(parentFd, name, 0) == 0 || errno == ENOENT)
        return;
    // Unlinking a folder gives EISDIR on Linux and EPERM under POSIX, but EPERM can also mean a
    // protected file, so the open below decides.
    if (errno != EISDIR && errno != EPERM)
        failRemoving(errno, path);
    const int folderFd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // ENOTDIR means it was no folder after all, so the refusal of the unlink is reported instead.
    if (folderFd < 0)
        failRemoving(errno == ENOTDIR ? EPERM : errno, path);
    // removeContents() takes ownership of folderFd and closes it on failure too.
    removeContents(folderFd, path);
    if (::unlinkat(parentFd, name, AT_REMOVEDIR) != 0 && errno != ENOENT)
        failRemoving(errno, path);
}

}  // namespace

void TreeRemover::remove(const QString& path)
{
    const QByteArray encoded = PathCodec::encode(path);
    removeEntry(AT_FDCWD, encoded.constData(), encoded);
}

void TreeRemover::removeQuietly(const QString& path) noexcept
{
    try {
        remove(path);
    } catch (...) {
        qCDebug(lcLocal) << "left in place:" << path << CaughtError::describe(std::current_exception());
    }
}
