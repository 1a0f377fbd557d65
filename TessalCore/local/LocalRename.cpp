/*
 * Wraps Linux's rename calls and returns failures as values: an empty optional means the rename
 * was done. The two functions that must not replace first let the kernel refuse a taken name in
 * one step, and turn to other means only when it answers EINVAL.
 */
#include "TessalCore/local/LocalRename.h"

#include "TessalCore/core/PathCodec.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 0, the errno of the failed rename, or EINVAL where the file system has no
// RENAME_NOREPLACE.
int renameWithoutReplacing(const QByteArray& from, const QByteArray& to)
{
    return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0 ? 0
                                                                                                    : errno;
}

// Without RENAME_NOREPLACE: a rename once nothing stands at to.
std::optional<PlatformError> renameUnlessTaken(const QString& from, const QString& to)
{
    struct stat status;
    // lstat does not follow links, so a dangling link at the destination counts as taken.
    if (::lstat(PathCodec::encode(to).constData(), &status) == 0)
        return PlatformError::fromErrno(EEXIST, to);
    return LocalRename::replacing(from, to);
}

}  // namespace

std::optional<PlatformError> LocalRename::withoutReplacing(const QString& from, const QString& to)
{
    const int error = renameWithoutReplacing(PathCodec::encode(from), PathCodec::encode(to));
    if (error == 0)
        return std::nullopt;
    // EEXIST is about the destination, so the error names it; other codes name the source. The
    // code is kept as it is, since LocalMover looks for EXDEV to switch to copying.
    if (error != EINVAL)
        return PlatformError::fromErrno(error, error == EEXIST ? to : from);
    // EINVAL also comes from moving a folder into itself; the plain rename then fails with the
    // same code, so the caller still learns of it.
    return renameUnlessTaken(from, to);
}

std::optional<PlatformError> LocalRename::newFileWithoutReplacing(const QString& from, const QString& to)
{
    const QByteArray encodedFrom = PathCodec::encode(from);
    const QByteArray encodedTo = PathCodec::encode(to);
    const int error = renameWithoutReplacing(encodedFrom, encodedTo);
    if (error == 0)
        return std::nullopt;
    if (error != EINVAL)
        return PlatformError::fromErrno(error, error == EEXIST ? to : from);
    // link() refuses a taken name in the same step that creates the new one. The old name goes
    // only afterwards, so the file has a name throughout. Linux does not hard-link folders, so
    // this route serves files only.
    if (::link(encodedFrom.constData(), encodedTo.constData()) == 0) {
        ::unlink(encodedFrom.constData());
        return std::nullopt;
    }
    // GVfs's and rclone's shares answer EIO or EPERM as often as ENOTSUP.
    if (errno == EEXIST)
        return PlatformError::fromErrno(EEXIST, to);
    return renameUnlessTaken(from, to);
}

std::optional<PlatformError> LocalRename::replacing(const QString& from, const QString& to)
{
    // When both paths are hard links to one file, rename() reports success and leaves both names;
    // LocalMover handles that case before it gets here.
    if (::rename(PathCodec::encode(from).constData(), PathCodec::encode(to).constData()) == 0)
        return std::nullopt;
    return PlatformError::fromErrno(errno, from);
}

std::optional<PlatformError> LocalRename::exchanging(const QString& first, const QString& second)
{
    // Both items must exist. They trade names in one step, so neither name is ever empty.
    if (::renameat2(AT_FDCWD, PathCodec::encode(first).constData(), AT_FDCWD,
                    PathCodec::encode(second).constData(), RENAME_EXCHANGE)
        == 0)
        return std::nullopt;
    return PlatformError::fromErrno(errno, first);
}
