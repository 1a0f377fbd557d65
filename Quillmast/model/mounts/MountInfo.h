#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

enum class MountType { smb, afp, nfs };

QString toRaw(MountType type);
std::optional<MountType> mountTypeFromRaw(const QString& raw);

// One share the mount manager mounted or adopted.
struct MountInfo
{
    // "smb-", "afp-" or "nfs-" and a fresh upper-case UUID.
    QString id;
    MountType type = MountType::smb;
    // The folder GVfs shows the share in, or an adopted mount's point.
    QString mountPoint;
    // The share's address for display, never with a password.
    QString displayURL;
    QDateTime createdAt = QDateTime::currentDateTimeUtc();
    // The location handed to gio, which unmounts it again.
    QString address;
    // Mounted by someone else (root, or the desktop's own GVfs): used, never
    // unmounted by us.
    bool adopted = false;

    // A new id of type's form.
    static QString newID(MountType type);
};
