#include "TessalCore/local/LocalItemFactory.h"

#include "TessalCore/core/ListingXattrReader.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/MimeTypeByName.h"
#include "TessalCore/platform/ExtendedAttributes.h"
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

// Fills the record whose name and path are set; `entry` names it in folderFd.
void readInto(FileItem& item, int folderFd, const QByteArray& entry, LocalItemFactory::Detail detail)
{
    struct statx status;
    if (::statx(folderFd, entry.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_BASIC_STATS | STATX_BTIME, &status)
        != 0) {
        throw PlatformException(PlatformError::fromErrno(errno, item.path()));
    }
    const bool isFolder = S_ISDIR(status.stx_mode);
    const bool isLink = S_ISLNK(status.stx_mode);

    item.setDirectory(isFolder || (isLink && linkLeadsToFolder(folderFd, entry)));
    item.setModificationDate(toDate(status.stx_mtime, detail));
    item.setCreationDate(toDate(creationTime(status), detail));
    item.setPosixPermissions(status.stx_mode & 07777);
    item.setOwnerUID(status.stx_uid);
    item.setOwnerGID(status.stx_gid);
    item.setSymlink(isLink);
    item.setHidden(item.name().startsWith(QLatin1Char('.')));
    if (detail == LocalItemFactory::Detail::light) {
        item.setSize(qint64(status.stx_size));
        return;
    }
    item.setSize(isFolder ? 0 : qint64(status.stx_size));
    item.setUniformType(item.isDirectory() ? kFolderType : MimeTypeByName::shared().nameFor(item.name()));
    // The kernel keeps user attributes on regular files and folders only:
    // for anything else there is nothing to ask.
    FileItem::ListingXattrs attributes;
    if (isFolder || S_ISREG(status.stx_mode))
        attributes
            = ListingXattrReader::read(ExtendedAttributes(folderFd, entry, [&item] { return item.path(); }));
    item.setTags(attributes.tags);
    item.setDateLastOpened(attributes.lastOpened);
}

}  // namespace

FileItem LocalItemFactory::make(int folderFd, const QByteArray& entry, const QString& folderPath,
                                const QString& itemName, Detail detail)
{
    FileItem item;
    item.setNameInFolder(folderPath, itemName);
    readInto(item, folderFd, entry, detail);
    return item;
}

FileItem LocalItemFactory::makeFromPath(const QString& path, Detail detail)
{
    FileItem item;
    item.setName(LocalPath::lastComponent(path));
    item.setPath(path);
    readInto(item, AT_FDCWD, PathCodec::encode(path), detail);
    return item;
}
