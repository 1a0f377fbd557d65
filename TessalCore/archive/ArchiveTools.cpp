/*
 * Tools are looked up by name in the search folders, and one record with the default paths is
 * shared process-wide.
 */
#include "TessalCore/archive/ArchiveTools.h"

#include "TessalCore/core/PathCodec.h"

#include <sys/stat.h>

std::optional<QString> ArchiveTools::find(const QString& tool) const
{
    for (const QString& folder : searchFolders) {
        const QString path = folder + QLatin1Char('/') + tool;
        struct stat status;
        // The link itself is tested, so a dangling symlink counts as found too.
        if (::lstat(PathCodec::encode(path).constData(), &status) == 0)
            return path;
    }
    return std::nullopt;
}

const ArchiveTools& ArchiveTools::system()
{
    static const ArchiveTools tools;
    return tools;
}
