/*
 * Makes uniquely named folders below a root and later sweeps out the old ones. The two halves are
 * tied by kPrefix, which must stay the same for both, or leftovers go unrecognised.
 */
#include "Quillmast/model/commands/CompareCopies.h"

#include "Quillmast/model/opening/PrivateCopy.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/PlatformError.h"

#include <QDateTime>

#include <cerrno>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kPrefix = QByteArrayLiteral("qm-compare-");

}  // namespace

QString CompareCopies::makeFolder(const QString& root)
{
    // mkdtemp replaces the six X characters in this buffer, so the same buffer then holds the
    // finished path.
    QByteArray pattern = PathCodec::encode(root) + '/' + kPrefix + "XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw PlatformException(PlatformError::fromErrno(errno, root));
    return PathCodec::decode(pattern);
}

void CompareCopies::removeStale(const QString& root, const QDateTime& now)
{
    const QByteArray encodedRoot = PathCodec::encode(root);
    DIR* dir = ::opendir(encodedRoot.constData());
    if (!dir)
        return;
    // With now at 10000 the cut-off is 6400: a folder changed at 6399 goes, one changed at 6400
    // stays.
    const qint64 cutOff = now.toSecsSinceEpoch() - staleAfterSeconds;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        struct stat info;
        if (!name.startsWith(kPrefix) || ::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || info.st_mtim.tv_sec >= cutOff)
            continue;
        PrivateCopy::removeFolder(PathCodec::decode(encodedRoot + '/' + name));
    }
    ::closedir(dir);
}
