#pragma once

#include <QString>

#include <optional>

// What QFileInfo answers about a local path, asked with the exact bytes of
// its name: QFileInfo re-encodes the text and so misses a name that is not
// UTF-8. Plain system calls, safe from any thread; a failure reads as false.
class LocalFileInfo
{
public:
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
