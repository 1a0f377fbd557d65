/*
 * Creates a folder by trying the full path first and climbing to the parent only when mkdir
 * reports ENOENT, so the recursion stops at the deepest folder that exists and builds downwards
 * from there.
 */
#include "TessalCore/local/FolderMaker.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/platform/PlatformError.h"

#include <cerrno>
#include <sys/stat.h>

namespace {

bool isFolder(const QByteArray& path)
{
    struct stat status;
    return ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

void FolderMaker::make(const QString& path, bool withParents)
{
    const QByteArray encoded = PathCodec::encode(path);
    if (::mkdir(encoded.constData(), 0777) == 0)
        return;
    int error = errno;
    if (withParents && error == ENOENT) {
        const QString parent = LocalPath::parent(path);
        // Without a distinct parent there is nothing further up to create, so the original ENOENT
        // is thrown below.
        if (!parent.isEmpty() && parent != path) {
            make(parent, true);
            if (::mkdir(encoded.constData(), 0777) == 0)
                return;
            error = errno;
        }
    }
    // Another thread or process may have made it meanwhile.
    if (withParents && error == EEXIST && isFolder(encoded))
        return;
    throw PlatformException(PlatformError::fromErrno(error, path));
}
