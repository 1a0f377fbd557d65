/*
 * Pairs the names DirectoryReader lists with their file type bits, asking for a status only where
 * the listing gave no type.
 */
#include "TessalCore/local/TypedDirectoryReader.h"

#include "TessalCore/local/DirectoryReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Some file systems (older XFS, some FUSE ones) leave the kind out of the listing.
mode_t typeOf(int folderFd, const QByteArray& name, unsigned char listedType)
{
    if (listedType != DT_UNKNOWN)
        return DTTOIF(listedType);
    struct stat status
    {
    };
    // Without following links, a link to a folder is reported as a link, so a walk does not take
    // it for a folder.
    if (::fstatat(folderFd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    return status.st_mode & S_IFMT;
}

}  // namespace

std::vector<TypedDirectoryReader::Entry>
TypedDirectoryReader::entries(int folderFd, const QString& folderPath, bool includeHidden)
{
    DirectoryReader::Entries listed = DirectoryReader::entries(folderFd, folderPath, includeHidden);
    std::vector<Entry> result;
    result.reserve(listed.names.size());
    for (std::size_t i = 0; i < listed.names.size(); ++i) {
        const mode_t type = typeOf(folderFd, listed.names[i], listed.types[i]);
        // The type is looked up before this line because the move empties the listed name.
        result.push_back({std::move(listed.names[i]), type});
    }
    return result;
}
