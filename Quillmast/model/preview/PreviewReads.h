#pragma once

#include "Quillmast/model/preview/ItemAttributes.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The bounded reads of local items behind the preview. Blocking: they run
// on the I/O pool.
class PreviewReads
{
public:
    struct Head
    {
        // What was read before the end of the file, the limit or a failure.
        QByteArray bytes;
        // The system's description of a failed open or read.
        std::optional<QString> error;
    };

    struct FolderCount
    {
        ItemAttributes attributes;
        // Names not starting with "."; none when the folder cannot be listed.
        std::optional<int> visible;
        int total = 0;
        QString error;
    };

    // Up to size bytes from the start of the file.
    static Head head(const QString& path, qint64 size);
    // The folder's attributes and its entries one level deep, by name only.
    static FolderCount countFolder(const QString& path);
};
