#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// SMB shares the system has mounted already (by root, from fstab), read
// from the kernel's mount table.
class SystemShareMounts
{
public:
    // The mount point of the first cifs or smb3 mount whose source is
    // //host/share, host and share each compared ignoring case; another
    // server whose name merely contains host is not it.
    static std::optional<QString> find(const QByteArray& mountinfo, const QString& host,
                                       const QString& share);
};
