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

    // The record of the entry `name` of the folder `folderFd` (AT_FDCWD for a
    // name that is a whole path); `path` and `itemName` are its texts. Throws
    // PlatformException when the entry's own status cannot be read.
    static FileItem make(int folderFd, const QByteArray& name, const QString& path, const QString& itemName,
                         Detail detail);

    // The record of a whole path, as FileItem::from and FileItem::fromStat read it.
    static FileItem makeFromPath(const QString& path, Detail detail);
};
