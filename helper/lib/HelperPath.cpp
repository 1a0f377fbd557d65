/*
 * Turns a path into a folder held open and a last name, so that later calls can work from a
 * descriptor. HelperPath::open checks the form first, then asks the kernel for a lookup without
 * links; if that meets a link or is not supported, walk takes the folder name by name. walk and
 * step call each other for link targets, moving one descriptor along and sharing one budget of
 * links.
 */
#include "helper/lib/HelperPath.h"

#include <QList>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstring>

namespace {

// As many links as the kernel follows in one lookup.
constexpr int maxLinks = 40;
// A refused link is told apart from the errno values of a lookup.
constexpr int linkRefused = -1;

UniqueFd openNoSymlinks(const QByteArray& folder)
{
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    return UniqueFd(int(syscall(SYS_openat2, AT_FDCWD, folder.constData(), &how, sizeof how)));
}

int walk(UniqueFd& at, const QByteArray& path, int& linksLeft);

// Steps from the folder `at` into its entry `name`, following a link only
// root could have placed.
int step(UniqueFd& at, const QByteArray& name, int& linksLeft)
{
    // With O_PATH and O_NOFOLLOW a link is opened itself, so fstat describes the link and not its
    // target.
    UniqueFd next(openat(at.get(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!next.isValid())
        return errno;
    struct stat status
    {
    };
    if (fstat(next.get(), &status) != 0)
        return errno;
    if (S_ISDIR(status.st_mode)) {
        at = std::move(next);
        return 0;
    }
    if (!S_ISLNK(status.st_mode))
        return ENOTDIR;
    // This must come before walk moves `at` on: the folder judged is the one holding the link.
    if (status.st_uid != 0 || !HelperPaths::isRootOnlyFolder(at.get()))
        return linkRefused;
    // Forty links pass and the next gives ELOOP, which also ends links that form a circle.
    if (--linksLeft < 0)
        return ELOOP;
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = readlinkat(at.get(), name.constData(), target.data(), target.size());
    if (length < 0)
        return errno;
    target.truncate(length);
    return walk(at, target, linksLeft);
}

int walk(UniqueFd& at, const QByteArray& path, int& linksLeft)
{
    // An absolute link target starts again at the root; a relative one goes on from the link's
    // folder.
    if (path.startsWith('/'))
        at.reset(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (const QByteArray& name : path.split('/')) {
        if (name.isEmpty() || name == ".")
            continue;
        if (const int error = step(at, name, linksLeft))
            return error;
    }
    return 0;
}

}  // namespace

QString HelperPath::failure(int errorNumber) const
{
    return HelperPaths::failure(path, errorNumber);
}

bool HelperPath::isWellFormed(const QByteArray& path)
{
    if (!path.startsWith('/') || path.size() < 2 || path.contains('\0'))
        return false;
    // "/a/" and "/a//b" give an empty name here and are refused.
    const QList<QByteArray> names = path.mid(1).split('/');
    for (const QByteArray& name : names) {
        if (name.isEmpty() || name == "." || name == "..")
            return false;
    }
    return true;
}

HelperPath HelperPath::open(const QByteArray& path)
{
    HelperPath result;
    result.path = path;
    if (!isWellFormed(path)) {
        result.refusal = QStringLiteral("Invalid path: ") + result.text();
        return result;
    }
    const qsizetype slash = path.lastIndexOf('/');
    // "/etc/hosts" gives "/etc" and "hosts"; "/etc" has its last slash at 0 and gives "/" and
    // "etc".
    const QByteArray folder = slash == 0 ? QByteArray("/") : path.left(slash);
    result.name = path.mid(slash + 1);
    result.parent = openNoSymlinks(folder);
    if (result.parent.isValid())
        return result;
    // ELOOP means a link was met, ENOSYS a kernel without openat2; other errors would not change
    // by walking.
    if (errno != ELOOP && errno != ENOSYS) {
        result.error = errno;
        return result;
    }
    int linksLeft = maxLinks;
    const int error = walk(result.parent, folder, linksLeft);
    if (error == linkRefused)
        result.refusal = QStringLiteral("Path passes through a symbolic link: ") + result.text();
    else
        result.error = error;
    // A failed walk can leave the descriptor on a folder part of the way along.
    if (!result.isOpen())
        result.parent.reset();
    return result;
}

QString HelperPaths::failure(const QByteArray& path, int errorNumber)
{
    return QString::fromUtf8(path) + QStringLiteral(": ")
        + QString::fromLocal8Bit(std::strerror(errorNumber));
}

QByteArray HelperPaths::procPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

bool HelperPaths::isRootOnlyFolder(int folderFd)
{
    struct stat status
    {
    };
    if (fstat(folderFd, &status) != 0)
        return false;
    // For a folder of root's, modes 0755 and 1777 pass and 0775 does not.
    const bool othersMayWrite = status.st_mode & (S_IWGRP | S_IWOTH);
    return status.st_uid == 0 && (!othersMayWrite || (status.st_mode & S_ISVTX));
}
