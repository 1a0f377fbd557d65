#pragma once

#include <QString>

#include <sys/types.h>

// The MIME type of what a path leads to when it is no regular file nor a
// folder: "inode/fifo", "inode/socket", "inode/chardevice" or
// "inode/blockdevice". Such an item has no content a preview could read.
class SpecialFileType
{
public:
    // The type of a file of this mode; empty for any other.
    static QString ofMode(mode_t mode);
    // The type of what path leads to, links followed; empty for a regular
    // file, a folder or nothing. Blocking.
    static QString of(const QString& path);
    // The type's description as the desktop names it ("pipe", "socket"...).
    static QString kindText(const QString& type);
};
