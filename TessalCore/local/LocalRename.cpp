#include "TessalCore/local/LocalRename.h"

#include "TessalCore/core/PathCodec.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<PlatformError> LocalRename::withoutReplacing(const QString& from, const QString& to)
{
    const QByteArray encodedFrom = PathCodec::encode(from);
    const QByteArray encodedTo = PathCodec::encode(to);
    if (::renameat2(AT_FDCWD, encodedFrom.constData(), AT_FDCWD, encodedTo.constData(), RENAME_NOREPLACE)
        == 0)
        return std::nullopt;
    if (errno != EINVAL)
        return PlatformError::fromErrno(errno, errno == EEXIST ? to : from);
    struct stat status;
    if (::lstat(encodedTo.constData(), &status) == 0)
        return PlatformError::fromErrno(EEXIST, to);
    return replacing(from, to);
}

std::optional<PlatformError> LocalRename::newFileWithoutReplacing(const QString& from, const QString& to)
{
    const QByteArray encodedFrom = PathCodec::encode(from);
    const QByteArray encodedTo = PathCodec::encode(to);
    if (::renameat2(AT_FDCWD, encodedFrom.constData(), AT_FDCWD, encodedTo.constData(), RENAME_NOREPLACE)
        == 0)
        return std::nullopt;
    if (errno != EINVAL)
        return PlatformError::fromErrno(errno, errno == EEXIST ? to : from);
    if (::link(encodedFrom.constData(), encodedTo.constData()) == 0) {
        ::unlink(encodedFrom.constData());
        return std::nullopt;
    }
    // GVfs's and rclone's shares answer EIO or EPERM as often as ENOTSUP.
    if (errno == EEXIST)
        return PlatformError::fromErrno(EEXIST, to);
    return withoutReplacing(from, to);
}

std::optional<PlatformError> LocalRename::replacing(const QString& from, const QString& to)
{
    if (::rename(PathCodec::encode(from).constData(), PathCodec::encode(to).constData()) == 0)
        return std::nullopt;
    return PlatformError::fromErrno(errno, from);
}

std::optional<PlatformError> LocalRename::exchanging(const QString& first, const QString& second)
{
    if (::renameat2(AT_FDCWD, PathCodec::encode(first).constData(), AT_FDCWD,
                    PathCodec::encode(second).constData(), RENAME_EXCHANGE)
        == 0)
        return std::nullopt;
    return PlatformError::fromErrno(errno, first);
}
