#include "TessalCore/local/TypedDirectoryReader.h"

#include "TessalCore/platform/PlatformError.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr size_t kBufferSize = 64 * 1024;

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Some file systems (older XFS, some FUSE ones) leave the kind out of the listing.
mode_t typeOf(int folderFd, const struct dirent64& entry)
{
    if (entry.d_type != DT_UNKNOWN)
        return DTTOIF(entry.d_type);
    struct stat status
    {
    };
    if (::fstatat(folderFd, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    return status.st_mode & S_IFMT;
}

}  // namespace

std::vector<TypedDirectoryReader::Entry>
TypedDirectoryReader::entries(int folderFd, const QString& folderPath, bool includeHidden)
{
    // getdents64 straight into one buffer, as DirectoryReader does: no DIR
    // allocation and no duplicated descriptor for every folder of a walk.
    std::vector<char> buffer(kBufferSize);
    std::vector<Entry> result;
    for (;;) {
        const ssize_t filled = ::getdents64(folderFd, buffer.data(), buffer.size());
        if (filled < 0) {
            if (errno == EINTR)
                continue;
            throw PlatformException(PlatformError::fromErrno(errno, folderPath));
        }
        if (filled == 0)
            return result;
        for (ssize_t offset = 0; offset < filled;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer.data() + offset);
            offset += entry->d_reclen;
            if (isDotOrDotDot(entry->d_name) || (!includeHidden && entry->d_name[0] == '.'))
                continue;
            result.push_back(
                {QByteArray(entry->d_name, qsizetype(std::strlen(entry->d_name))), typeOf(folderFd, *entry)});
        }
    }
}
