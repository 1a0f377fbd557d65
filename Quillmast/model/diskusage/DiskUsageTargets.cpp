/*
 * Turns a mount table into the volumes to offer, finds which target folder a path belongs to, and
 * tells whether a path is itself a mount point. volumes() gets its label and capacity lookups as
 * functions; currentVolumes() passes in the two that ask the running system. Nothing is kept
 * between calls.
 */
#include "Quillmast/model/diskusage/DiskUsageTargets.h"

#include "TessalCore/core/ByteCountFormatter.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/trash/MountTable.h"

#include <QDir>
#include <QFileInfo>

#include <sys/statvfs.h>

namespace {

const QString kLabels = QStringLiteral("/dev/disk/by-label");

// udev writes blanks and other unsafe bytes of a label as "\x20".
QString decodedLabel(const QString& name)
{
    QByteArray bytes = PathCodec::encode(name);
    QByteArray decoded;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        bool ok = false;
        // An escape needs four bytes, so "My\x20Disk" becomes "My Disk". One that is cut short or
        // has no valid hex digits is copied as it stands.
        if (bytes.at(i) == '\\' && i + 3 < bytes.size() && bytes.at(i + 1) == 'x') {
            const int value = bytes.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                decoded.append(char(value));
                // Together with the loop's own step this passes all four bytes of the escape.
                i += 3;
                continue;
            }
        }
        decoded.append(bytes.at(i));
    }
    return QString::fromUtf8(decoded);
}

std::optional<QString> systemLabel(const QString& source)
{
    // Sources such as "tmpfs" are no device path and have no label to find.
    if (!source.startsWith(u'/'))
        return std::nullopt;
    const QString device = QFileInfo(source).canonicalFilePath();
    const QDir labels(kLabels);
    // The entries are links to device nodes, which QDir lists only with the System filter. Both
    // sides are resolved, so different names of one device still meet.
    for (const QString& name : labels.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (QFileInfo(labels.filePath(name)).canonicalFilePath() == device)
            return decodedLabel(name);
    }
    return std::nullopt;
}

std::optional<quint64> systemCapacity(const QString& mountPoint)
{
    struct statvfs info;
    if (::statvfs(PathCodec::encode(mountPoint).constData(), &info) != 0)
        return std::nullopt;
    // f_blocks is counted in units of f_frsize, not of f_bsize.
    return quint64(info.f_blocks) * quint64(info.f_frsize);
}

bool isBelow(const QString& path, const QString& folder)
{
    // The closing slash keeps "/media/ab" from passing as below "/media/a". A folder is not below
    // itself.
    return path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

}  // namespace

QList<DiskUsageVolume> DiskUsageTargets::volumes(const MountTable& mounts, const QStringList& mountRoots,
                                                 const LabelOf& labelOf, const CapacityOf& capacityOf)
{
    QList<DiskUsageVolume> found;
    QStringList seen;
    for (const MountEntry& mount : mounts.entries()) {
        const QString& point = mount.mountPoint;
        const bool root = point == QStringLiteral("/");
        bool underRoot = false;
        for (const QString& mountRoot : mountRoots)
            underRoot = underRoot || isBelow(point, mountRoot);
        // The table can name a mount point more than once; the first entry decides its source and
        // label.
        if ((!root && !underRoot) || seen.contains(point))
            continue;
        seen.append(point);
        QString name = labelOf ? labelOf(mount.source).value_or(QString()) : QString();
        if (name.isEmpty())
            name = root ? QStringLiteral("File System") : point.section(u'/', -1);
        const std::optional<quint64> capacity = capacityOf ? capacityOf(point) : std::nullopt;
        if (capacity)
            name += QStringLiteral(" (") + formatByteCount(qint64(*capacity)) + u')';
        found.append({name, point});
    }
    return found;
}

QList<DiskUsageVolume> DiskUsageTargets::currentVolumes()
{
    return volumes(MountTable::current(), AppPaths::mountRoots(), &systemLabel, &systemCapacity);
}

std::optional<qsizetype> DiskUsageTargets::selectedTarget(const QStringList& targets, const QString& path)
{
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const QString& target = targets.at(i);
        if (target.isEmpty())
            continue;
        // For the target "/" the prefix is "//", so only the exact comparison can match it. An
        // empty target would give "/" and match every absolute path, hence the skip above.
        if (path == target || path.startsWith(target + u'/'))
            return i;
    }
    return std::nullopt;
}

bool DiskUsageTargets::staysOnFileSystem(const MountTable& mounts, const QString& path)
{
    // Drops a trailing slash and "." or ".." parts, so "/media/x/" matches "/media/x". Links are
    // not resolved.
    const QString cleaned = QDir::cleanPath(path);
    for (const MountEntry& mount : mounts.entries()) {
        if (mount.mountPoint == cleaned)
            return true;
    }
    return false;
}
