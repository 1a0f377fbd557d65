#pragma once

#include "TessalCore/core/FileItem.h"

#include <QByteArray>
#include <QString>

// Builds listing records of local items. An item is named relative to an
// open folder, so a listing resolves each name once and never stats twice.
class LocalItemFactory
{
public:
    enum class Detail {
        // The link status alone, dates in whole seconds.
        light,
        // Also the listing attributes (tags, last opened) and the MIME type.
        full,
    };

    // The record of the entry `entry` of the folder `folderFd`, whose texts
    // are folderPath and itemName; the records of one folder share
    // folderPath. Throws PlatformException when the entry's own status cannot
    // be read.
    static FileItem make(int folderFd, const QByteArray& entry, const QString& folderPath,
                         const QString& itemName, Detail detail);

    // The record of a whole path, as FileItem::from and FileItem::fromStat read it.
    static FileItem makeFromPath(const QString& path, Detail detail);
};
