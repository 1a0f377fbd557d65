/*
 * Clears out old private folders directly under one folder: directories of the effective user that
 * carry the prefix and were last modified before the cut-off. Failures to open or inspect are
 * passed over silently.
 */
#include "Quillmast/model/opening/StaleCopyFolders.h"

#include "Quillmast/model/opening/PrivateCopy.h"
#include "TessalCore/core/PathCodec.h"

#include <QDateTime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void StaleCopyFolders::removeIn(const QString& folder, const QByteArray& prefix, const QDateTime& now)
{
    const QByteArray encodedFolder = PathCodec::encode(folder);
    const int folderFd = ::open(encodedFolder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return;
    struct stat own;
    // fdopendir takes over the descriptor when it succeeds, so closedir closes it.
    DIR* dir = ::fstat(folderFd, &own) == 0 && own.st_uid == ::geteuid() ? ::fdopendir(folderFd) : nullptr;
    if (!dir) {
        ::close(folderFd);
        return;
    }
    const qint64 cutOff = now.toSecsSinceEpoch() - staleAfterSeconds;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        struct stat info;
        if (name == "." || name == ".." || !name.startsWith(prefix)
            || ::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // The status is that of a link itself, not its target, so links fail the directory test.
        if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || info.st_mtim.tv_sec >= cutOff)
            continue;
        PrivateCopy::removeFolder(PathCodec::decode(encodedFolder + '/' + name));
    }
    ::closedir(dir);
}
