#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class FileItem;
struct SFTPName;

// One entry of a server folder as an exact listing gives it (find's
// records in shell mode, the SFTP protocol otherwise), before it becomes a
// FileItem. Pure values, callable from any thread.
struct RemoteEntry
{
    QString name;
    bool isDirectory = false;
    bool isSymlink = false;
    // The rwx bits only: set-id and sticky bits of a server are not carried.
    quint16 permissions = 0644;
    qint64 size = 0;
    QDateTime modified;

    // An SFTP NAME entry, its name through the path codec; nothing without a
    // mode, which tells what the entry is.
    static std::optional<RemoteEntry> fromSFTP(const SFTPName& entry);

    // Whether a folder listing shows it: a name that cannot climb or split
    // ("." and ".." and names holding a control character are left out).
    bool isListable() const;
    // The item in parentPath (trimmed, one slash between); "/" names itself.
    // A missing date is now.
    FileItem toItem(const QString& parentPath) const;
};
