/*
 * Takes one lstat of the path as the base of the snapshot, then adds what the mode and owner
 * cannot tell through further calls: the immutable flag, the link's target, the special type and
 * the attribute names. When the lstat fails, the defaults go back untouched. When one of the later
 * calls fails, its own part stays false or empty and the rest is kept.
 */
#include "Quillmast/model/preview/ItemAttributes.h"

#include "Quillmast/model/columns/AccountNames.h"
#include "Quillmast/model/preview/SpecialFileType.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/ExtendedAttributes.h"
#include "TessalCore/platform/PlatformException.h"

#include <QTimeZone>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isImmutable(const QByteArray& path)
{
    struct statx info
    {
    };
    if (statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &info) != 0)
        return false;
    // The mask says whether the file system reports the flag at all. A flag it does not report
    // counts as not set.
    return (info.stx_attributes_mask & STATX_ATTR_IMMUTABLE) && (info.stx_attributes & STATX_ATTR_IMMUTABLE);
}

std::optional<QString> linkTarget(const QByteArray& path)
{
    // readlink adds no closing NUL and returns the length, so the uninitialized tail has to be cut
    // off below.
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(path.constData(), target.data(), std::size_t(target.size()));
    if (length < 0)
        return std::nullopt;
    target.truncate(length);
    return PathCodec::decode(target);
}

}  // namespace

ItemAttributes ItemAttributes::read(const QString& path)
{
    ItemAttributes attributes;
    const QByteArray encoded = PathCodec::encode(path);
    struct stat info
    {
    };
    if (::lstat(encoded.constData(), &info) != 0)
        return attributes;
    // The mask keeps the set-user-ID, set-group-ID and sticky bits besides the nine permission
    // bits: a regular file of mode 0100644 gives "0644".
    attributes.permissionOctal = QString::asprintf("%04o", unsigned(info.st_mode & 07777));
    attributes.permissionString = permissionText(info.st_mode, S_ISDIR(info.st_mode));
    attributes.owner = AccountNames::userName(info.st_uid);
    attributes.group = AccountNames::groupName(info.st_gid);
    attributes.dateAccessed = QDateTime::fromMSecsSinceEpoch(
        qint64(info.st_atim.tv_sec) * 1000 + info.st_atim.tv_nsec / 1'000'000, Qt::UTC);
    attributes.isLocked = isImmutable(encoded);
    attributes.isHidden = path.section(QLatin1Char('/'), -1).startsWith(QLatin1Char('.'));
    attributes.isSymlink = S_ISLNK(info.st_mode);
    attributes.isAlias = attributes.isSymlink;
    if (attributes.isSymlink)
        attributes.symlinkTarget = linkTarget(encoded);
    // The lstat mode already describes anything but a link. A link's target needs the second stat,
    // which follows it.
    attributes.specialType
        = attributes.isSymlink ? SpecialFileType::of(path) : SpecialFileType::ofMode(info.st_mode);
    try {
        attributes.xattrs = ExtendedAttributes(path, ExtendedAttributes::Links::follow).names();
    } catch (const PlatformException&) {
        attributes.xattrs.clear();
    }
    return attributes;
}

QString ItemAttributes::permissionText(quint32 mode, bool isDirectory)
{
    QString text = isDirectory ? QStringLiteral("d") : QStringLiteral("-");
    static constexpr char letters[] = {'r', 'w', 'x'};
    // Bit 8 is the owner's read bit and bit 0 the others' execute bit, so (8 - bit) % 3 runs
    // through r, w and x three times. Mode 0640 gives "rw-r-----" after the type letter.
    for (int bit = 8; bit >= 0; --bit)
        text += (mode & (1u << bit)) ? QLatin1Char(letters[(8 - bit) % 3]) : QLatin1Char('-');
    return text;
}
