/*
 * Turns the text of mountinfo into a list of mounts and picks the one a path lies on. parse splits
 * a line at blanks first and unescapes fields after, so an escaped blank never splits a name;
 * mountOf then scans the kept entries in file order, using isBelow as its test. A line out of
 * shape is skipped without failing the rest. If the source cannot be opened the table is empty,
 * and mountOf returns nothing.
 */
#include "TessalCore/trash/MountTable.h"

#include "TessalCore/core/PathCodec.h"

#include <QFile>

namespace {

// "\040" and the like back to the byte they stand for.
QByteArray unescapeOctal(const QByteArray& field)
{
    // A sequence that does not parse as octal, or exceeds 255, is copied as it stands:
    // "My\040Disk" becomes "My Disk", while "\777" (511) stays.
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int value = digits.toInt(&ok, 8);
            if (ok && digits.size() == 3 && value < 256) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

// The slash is added so that "/mnt/usb" does not claim "/mnt/usb2". The root needs its own case,
// because "/" plus a slash would match no ordinary path.
bool isBelow(const QString& path, const QString& mountPoint)
{
    if (mountPoint == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == mountPoint || path.startsWith(mountPoint + QLatin1Char('/'));
}

}  // namespace

bool MountEntry::isNetwork() const
{
    static const QStringList network{QStringLiteral("nfs"),
                                     QStringLiteral("nfs4"),
                                     QStringLiteral("cifs"),
                                     QStringLiteral("smb3"),
                                     QStringLiteral("smbfs"),
                                     QStringLiteral("ncpfs"),
                                     QStringLiteral("afs"),
                                     QStringLiteral("9p"),
                                     QStringLiteral("ceph"),
                                     QStringLiteral("glusterfs"),
                                     QStringLiteral("fuse.sshfs"),
                                     QStringLiteral("fuse.rclone"),
                                     QStringLiteral("fuse.gvfsd-fuse"),
                                     QStringLiteral("davfs"),
                                     QStringLiteral("fuse.davfs2"),
                                     QStringLiteral("fuse.curlftpfs"),
                                     QStringLiteral("fuse.s3fs"),
                                     QStringLiteral("lustre"),
                                     QStringLiteral("gpfs"),
                                     QStringLiteral("beegfs")};
    return network.contains(fileSystemType);
}

MountTable MountTable::current()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

MountTable MountTable::parse(const QByteArray& mountinfo)
{
    // id parent major:minor root mount-point options [optional...] - type source super-options
    MountTable table;
    for (const QByteArray& line : mountinfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The number of optional fields varies, so type and source are found from the "-". In "36
        // 35 8:1 / /data rw shared:1 - ext4 /dev/sda1 rw" it is at 7, the type at 8 and the source
        // at 9.
        const qsizetype separator = fields.indexOf(QByteArray("-"));
        if (fields.size() < 6 || separator < 6 || separator + 1 >= fields.size())
            continue;
        // The kernel writes an absolute mount point and escapes NUL never;
        // anything else is a line out of shape that names no mount.
        const QByteArray mountPoint = unescapeOctal(fields.at(4));
        if (!mountPoint.startsWith('/') || mountPoint.contains('\0'))
            continue;
        MountEntry entry;
        entry.mountPoint = PathCodec::decode(mountPoint);
        entry.fileSystemType = QString::fromLatin1(fields.at(separator + 1));
        if (separator + 2 < fields.size())
            entry.source = PathCodec::decode(unescapeOctal(fields.at(separator + 2)));
        // Compared as whole options, so "errors=remount-ro" does not count as "ro".
        entry.readOnly = fields.at(5).split(',').contains("ro");
        table.m_entries.append(entry);
    }
    return table;
}

std::optional<MountEntry> MountTable::mountOf(const QString& path) const
{
    std::optional<MountEntry> best;
    for (const MountEntry& entry : m_entries) {
        if (!isBelow(path, entry.mountPoint))
            continue;
        // With ">" the covered mount of a stack would be returned instead of the one on top.
        if (!best || entry.mountPoint.size() >= best->mountPoint.size())
            best = entry;
    }
    return best;
}
