#include "TessalCore/local/LocalItemFactory.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/MimeTypeByName.h"
#include "TessalCore/platform/PlatformError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

const QString kFolderType = QStringLiteral("inode/directory");

QDateTime toDate(const struct statx_timestamp& time, LocalItemFactory::Detail detail)
{
    qint64 msecs = qint64(time.tv_sec) * 1000;
    if (detail == LocalItemFactory::Detail::full)
        msecs += time.tv_nsec / 1000000;
    // UTC keeps building a row cheap; views convert to local time.
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

bool isEarlier(const struct statx_timestamp& a, const struct statx_timestamp& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Linux keeps a birth time only on some file systems; elsewhere the earliest
// time known, since the item cannot have been created after either.
const struct statx_timestamp& creationTime(const struct statx& status)
{
    if (status.stx_mask & STATX_BTIME)
        return status.stx_btime;
    return isEarlier(status.stx_ctime, status.stx_mtime) ? status.stx_ctime : status.stx_mtime;
}

bool linkLeadsToFolder(int folderFd, const QByteArray& name)
{
    struct stat target;
    return ::fstatat(folderFd, name.constData(), &target, 0) == 0 && S_ISDIR(target.st_mode);
}

}  // namespace

FileItem LocalItemFactory::make(int folderFd, const QByteArray& name, const QString& path,
                                const QString& itemName, Detail detail)
{
    struct statx status;
    if (::statx(folderFd, name.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_BASIC_STATS | STATX_BTIME, &status)
        != 0) {
        throw PlatformException(PlatformError::fromErrno(errno, path));
    }
    const bool isFolder = S_ISDIR(status.stx_mode);
    const bool isLink = S_ISLNK(status.stx_mode);

    FileItem item;
    item.id = QUuid::createUuid();
    item.name = itemName;
    item.path = path;
    item.isDirectory = isFolder || (isLink && linkLeadsToFolder(folderFd, name));
    item.modificationDate = toDate(status.stx_mtime, detail);
    item.creationDate = toDate(creationTime(status), detail);
    item.posixPermissions = status.stx_mode & 07777;
    item.ownerUID = status.stx_uid;
    item.ownerGID = status.stx_gid;
    item.isSymlink = isLink;
    item.isHidden = itemName.startsWith(QLatin1Char('.'));
    if (detail == Detail::light) {
        item.size = qint64(status.stx_size);
        return item;
    }
    item.size = isFolder ? 0 : qint64(status.stx_size);
    item.uniformType = item.isDirectory ? kFolderType : MimeTypeByName::shared().nameFor(itemName);
    FileItem::ListingXattrs attributes = FileItem::readListingXattrs(path);
    item.tags = std::move(attributes.tags);
    item.dateLastOpened = attributes.lastOpened;
    return item;
}

FileItem LocalItemFactory::makeFromPath(const QString& path, Detail detail)
{
    return make(AT_FDCWD, PathCodec::encode(path), path, LocalPath::lastComponent(path), detail);
}
