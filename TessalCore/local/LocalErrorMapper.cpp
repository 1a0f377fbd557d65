/*
 * Sorts errno values into TessalError cases, with one function per kind of operation because the
 * same number means different things in each: ELOOP is a missing item to a look-up but unknown to
 * a listing or a write. The permission numbers go through one shared test, except in the look-up,
 * which leaves EROFS unknown.
 */
#include "TessalCore/local/LocalErrorMapper.h"

#include <cerrno>

bool LocalErrorMapper::isPermissionFailure(qint64 errorNumber)
{
    // A read-only file system refuses like a permission does.
    return errorNumber == EACCES || errorNumber == EPERM || errorNumber == EROFS;
}

TessalError LocalErrorMapper::listingError(const PlatformError& error, const QString& path)
{
    // Codes compare only within their domain: a 2 is ENOENT in the POSIX domain and may be
    // anything in another.
    if (error.domain != PlatformError::posixDomain)
        return TessalError::unknown(error);
    if (isPermissionFailure(error.code))
        return TessalError::permissionDenied(path);
    switch (error.code) {
    case ENOENT: return TessalError::notFound(path);
    case ENOTDIR: return TessalError::notADirectory(path);
    default: return TessalError::unknown(error);
    }
}

TessalError LocalErrorMapper::lookupError(int errorNumber, const QString& path)
{
    switch (errorNumber) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP: return TessalError::notFound(path);
    case EACCES:
    case EPERM: return TessalError::permissionDenied(path);
    default: return TessalError::unknown(PlatformError::fromErrno(errorNumber, path));
    }
}

TessalError LocalErrorMapper::writeError(int errorNumber, const QString& path)
{
    if (isPermissionFailure(errorNumber))
        return TessalError::permissionDenied(path);
    switch (errorNumber) {
    case ENOSPC:
    case EDQUOT: return TessalError::quotaExceeded();
    case ENOTDIR: return TessalError::notADirectory(path);
    case ENOENT: return TessalError::notFound(path);
    case EISDIR: return TessalError::notAFile(path);
    case EEXIST: return TessalError::alreadyExists(path);
    default: return TessalError::unknown(PlatformError::fromErrno(errorNumber, path));
    }
}

TessalError LocalErrorMapper::openForWritingError(int errorNumber, const QString& path)
{
    // This test has to precede writeError, which would answer notFound for ENOENT and
    // notADirectory for ENOTDIR.
    if (errorNumber == ENOENT || errorNumber == ENOTDIR)
        return TessalError::permissionDenied(path);
    return writeError(errorNumber, path);
}
