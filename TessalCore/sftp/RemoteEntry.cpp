/*
 * Converts a protocol entry into a RemoteEntry, and that into a FileItem for a listing. Neither
 * step filters names: isListable() is a separate test that the caller has to make.
 */
#include "TessalCore/sftp/RemoteEntry.h"

#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/RemoteNames.h"
#include "TessalCore/sftp/SFTPPacketReader.h"

#include <QTimeZone>

std::optional<RemoteEntry> RemoteEntry::fromSFTP(const SFTPName& entry)
{
    const SFTPAttributes& attributes = entry.attributes;
    if (!attributes.permissions)
        return std::nullopt;
    RemoteEntry result;
    result.name = PathCodec::decode(entry.name);
    result.isDirectory = attributes.isDirectory();
    result.isSymlink = attributes.isSymlink();
    // The file type bits go as well: 0100755 becomes 0755.
    result.permissions = quint16(*attributes.permissions & 0777);
    // The protocol's size is unsigned; the cap keeps a huge value from turning negative.
    result.size = qint64(std::min<quint64>(attributes.size.value_or(0), quint64(INT64_MAX)));
    if (attributes.modified)
        result.modified = QDateTime::fromSecsSinceEpoch(qint64(*attributes.modified), QTimeZone::utc());
    return result;
}

bool RemoteEntry::isListable() const
{
    return RemoteNames::isSafeComponent(name);
}

FileItem RemoteEntry::toItem(const QString& parentPath) const
{
    QString parent = parentPath.trimmed();
    // "/srv//" becomes "/srv", and "/" becomes empty, so that "etc" joins to "/etc" and not to
    // "//etc".
    while (parent.endsWith(QLatin1Char('/')))
        parent.chop(1);
    const QDateTime date = modified.isValid() ? modified : QDateTime::currentDateTime();
    FileItem item;
    item.setName(name);
    item.setPath(name == QLatin1String("/") ? name : parent + QLatin1Char('/') + name);
    item.setDirectory(isDirectory);
    item.setSymlink(isSymlink);
    item.setSize(size);
    item.setModificationDate(date);
    // An entry carries one date only, so it serves as the creation date too.
    item.setCreationDate(date);
    item.setPosixPermissions(permissions);
    item.setHidden(name.startsWith(QLatin1Char('.')));
    return item;
}
