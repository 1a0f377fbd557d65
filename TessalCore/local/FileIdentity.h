#pragma once

#include <QString>

#include <optional>

// The file system's identity of one object: its device and inode. Two paths
// with equal identities are the same object, whether they are hard links,
// a path and a link to it, or one file seen through a bind mount.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;

    // The identity of what path names, links followed; nothing when it cannot be read.
    static std::optional<FileIdentity> of(const QString& path);

    // True when both paths name the same object; false when either identity is unreadable.
    static bool isSameFile(const QString& first, const QString& second);

    bool operator==(const FileIdentity&) const = default;
};
