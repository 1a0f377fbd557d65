#pragma once

#include "TessalCore/core/TessalError.h"

// Turns the errno values of local calls into the provider's errors. Every
// result names the path the operation was about, whatever path the failing
// call named.
class LocalErrorMapper
{
public:
    // A failed folder listing: permission (EACCES, EPERM, EROFS), missing
    // (ENOENT), not a folder (ENOTDIR); anything else is unknown holding the
    // error passed in.
    static TessalError listingError(const PlatformError& error, const QString& path);

    // A failed look-up of an item before an operation: missing (ENOENT,
    // ENOTDIR, ELOOP), permission (EACCES, EPERM); anything else is unknown.
    static TessalError lookupError(int errorNumber, const QString& path);

    // A failed creation or replacement: the listing cases plus a full disk
    // or quota, a folder in the way of a file and an existing item.
    static TessalError writeError(int errorNumber, const QString& path);

    // A failed open of a new file to write at path: permission (EACCES,
    // EPERM, EROFS) and a missing parent (ENOENT, ENOTDIR), which rights or
    // an administrator may settle, are permissionDenied; the rest (a full
    // disk, a folder or link in the way) as writeError, for which a retry
    // with more rights would change nothing.
    static TessalError openForWritingError(int errorNumber, const QString& path);

private:
    static bool isPermissionFailure(qint64 errorNumber);
};
