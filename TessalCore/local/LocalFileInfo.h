#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>

// What QFileInfo answers about a local path, asked with the exact bytes of
// its name: QFileInfo re-encodes the text and so misses a name that is not
// UTF-8. Plain system calls, safe from any thread; a failure reads as false.
class LocalFileInfo
{
public:
    // What the system reports of one item.
    struct Status
    {
        bool isFolder = false;
        bool isRegularFile = false;
        bool isSymLink = false;
        bool isSocket = false;
        qint64 size = 0;
        // Nanoseconds since the epoch.
        qint64 modifiedNs = 0;
        dev_t device = 0;
        ino_t inode = 0;
        // The permission bits, 07777.
        mode_t permissions = 0;
        uid_t owner = 0;
        gid_t group = 0;
    };

    // Links followed; nothing when the path or its link's target is missing
    // or cannot be reached.
    static std::optional<Status> status(const QString& path);
    // The item itself, links not followed: a dangling link has a status.
    static std::optional<Status> itemStatus(const QString& path);
    // Whether anything is at path, links not followed: a dangling link is
    // an item there, and what replaces it must not overwrite it unasked.
    static bool itemExists(const QString& path);

    // Links followed: a dangling link does not exist.
    static bool exists(const QString& path);
    static bool isFolder(const QString& path);
    // A regular file (links followed) that this process may run.
    static bool isExecutableFile(const QString& path);
    // The item itself, links not followed.
    static bool isSymLink(const QString& path);
    // The link's target made absolute against the link's own folder, or
    // nothing when path is not a link.
    static std::optional<QString> symLinkTarget(const QString& path);
};
