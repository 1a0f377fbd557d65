#pragma once

#include <QString>

#include <optional>

struct FolderIdentity;

// Finds the folder an identity stands for, as it is on the disk now.
// Blocking: it may read the whole parent folder.
class FolderIdentityResolver
{
public:
    struct Resolved
    {
        QString path;
        // The identity no longer matches its path: the folder was renamed
        // or replaced, and a fresh identity should be made of `path`.
        bool stale = false;

        bool operator==(const Resolved&) const = default;
    };

    // The same device and inode at the path: that path, not stale. Else an
    // entry of the path's parent folder with them (renamed in place): that
    // entry, stale. Else a folder still at the path (replaced): the path,
    // stale. Else throws PlatformException with the errno text of the path.
    static Resolved resolve(const FolderIdentity& identity);

    // Whether this process may open the folder for reading.
    static bool opensForReading(const QString& path);

private:
    static std::optional<QString> renamedEntry(const FolderIdentity& identity);
};
