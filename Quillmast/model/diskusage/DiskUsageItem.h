#pragma once

#include <QString>
#include <QtGlobal>

// One entry of an analysed folder and what it takes on disk.
struct DiskUsageItem
{
    QString path;
    QString name;
    // Allocated bytes of the entry, or of everything below it for a folder.
    quint64 size = 0;
    // Folders and links to folders.
    bool isDirectory = false;
    // The entry itself is a symbolic link.
    bool isSymlink = false;
};
