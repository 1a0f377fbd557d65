/*
 * Compares a recorded device and inode with what the disk holds now. The recorded path is tried
 * first with a single stat; if that does not match, renamedEntry walks the parent folder for an
 * entry with the same numbers. A different folder at the old path is accepted after that search,
 * so a renamed folder wins over a newcomer that took its name. No state is kept between calls.
 */
#include "Quillmast/model/access/FolderIdentityResolver.h"

#include "Quillmast/model/access/FolderIdentity.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/platform/PlatformError.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool matches(const struct stat& info, const FolderIdentity& identity)
{
    return S_ISDIR(info.st_mode) && static_cast<qint64>(info.st_dev) == identity.device
        && static_cast<qint64>(info.st_ino) == identity.inode;
}

// Entries that cannot be the folder, even through a link, need no stat.
bool mayBeFolder(const dirent& entry)
{
    return entry.d_type == DT_DIR || entry.d_type == DT_LNK || entry.d_type == DT_UNKNOWN;
}

bool isDotEntry(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

FolderIdentityResolver::Resolved FolderIdentityResolver::resolve(const FolderIdentity& identity)
{
    const QByteArray encoded = PathCodec::encode(identity.path);
    struct stat info
    {
    };
    const bool present = ::stat(encoded.constData(), &info) == 0;
    // Kept now, because the search below makes system calls that may overwrite errno. ENOTDIR
    // covers the case where something is at the path but is no folder.
    const int failure = present ? ENOTDIR : errno;
    if (present && matches(info, identity))
        return {identity.path, false};
    if (const std::optional<QString> renamed = renamedEntry(identity))
        return {*renamed, true};
    if (present && S_ISDIR(info.st_mode))
        return {identity.path, true};
    throw PlatformException(PlatformError::fromErrno(failure, identity.path));
}

bool FolderIdentityResolver::opensForReading(const QString& path)
{
    const int descriptor = ::open(PathCodec::encode(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    return true;
}

std::optional<QString> FolderIdentityResolver::renamedEntry(const FolderIdentity& identity)
{
    const QString parent = LocalPath::parent(identity.path);
    // Without a parent distinct from the path itself there is no folder to search.
    if (parent.isEmpty() || parent == identity.path)
        return std::nullopt;
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(PathCodec::encode(parent).constData()), ::closedir);
    if (!folder)
        return std::nullopt;
    const int descriptor = ::dirfd(folder.get());
    while (const dirent* entry = ::readdir(folder.get())) {
        if (isDotEntry(entry->d_name) || !mayBeFolder(*entry))
            continue;
        struct stat info
        {
        };
        // Flag 0 follows links, so a link beside the old path that leads to the folder matches
        // too, and the first match in directory order is the answer.
        if (::fstatat(descriptor, entry->d_name, &info, 0) == 0 && matches(info, identity))
            return LocalPath::child(parent, PathCodec::decode(entry->d_name));
    }
    return std::nullopt;
}
