/*
 * Identifies files by device and inode, read afresh with stat on each call.
 */
#include "TessalCore/local/FileIdentity.h"

#include "TessalCore/core/PathCodec.h"

#include <sys/stat.h>

std::optional<FileIdentity> FileIdentity::of(const QString& path)
{
    struct stat status;
    if (::stat(PathCodec::encode(path).constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity{quint64(status.st_dev), quint64(status.st_ino)};
}

bool FileIdentity::isSameFile(const QString& first, const QString& second)
{
    const auto firstIdentity = of(first);
    const auto secondIdentity = of(second);
    // Both must be present first, as two unreadable paths would otherwise compare as equal.
    return firstIdentity && secondIdentity && *firstIdentity == *secondIdentity;
}
