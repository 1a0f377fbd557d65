/*
 * Looks through the parsed mount table for a CIFS mount of one given share and answers with the
 * folder it is mounted on.
 */
#include "Quillmast/model/mounts/SystemShareMounts.h"

#include "TessalCore/trash/MountTable.h"

std::optional<QString> SystemShareMounts::find(const QByteArray& mountinfo, const QString& host,
                                               const QString& share)
{
    const QString wanted = QStringLiteral("//") + host + QLatin1Char('/') + share;
    const MountTable table = MountTable::parse(mountinfo);
    for (const MountEntry& entry : table.entries()) {
        if (entry.fileSystemType != QLatin1String("cifs") && entry.fileSystemType != QLatin1String("smb3"))
            continue;
        // The whole source is compared: host nas and share media match //NAS/Media, but not
        // //nas2/media.
        if (entry.source.compare(wanted, Qt::CaseInsensitive) == 0)
            return entry.mountPoint;
    }
    return std::nullopt;
}
