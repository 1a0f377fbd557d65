/*
 * Converts share types to and from their stored words and builds mount ids that start with that
 * word.
 */
#include "Quillmast/model/mounts/MountInfo.h"

#include <QUuid>

QString toRaw(MountType type)
{
    switch (type) {
    case MountType::afp: return QStringLiteral("afp");
    case MountType::nfs: return QStringLiteral("nfs");
    case MountType::smb: break;
    }
    return QStringLiteral("smb");
}

std::optional<MountType> mountTypeFromRaw(const QString& raw)
{
    // Matches against toRaw(), so both directions stay in step; the comparison is case-sensitive,
    // and "SMB" gives nothing.
    for (MountType type : {MountType::smb, MountType::afp, MountType::nfs}) {
        if (toRaw(type) == raw)
            return type;
    }
    return std::nullopt;
}

QString MountInfo::newID(MountType type)
{
    return toRaw(type) + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
