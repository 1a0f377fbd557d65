#pragma once

#include "Quillmast/model/preview/ItemAttributes.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The bounded reads of local items behind the preview. Blocking: they run
// on the preview pool.
class PreviewReads
{
public:
    struct Head
    {
        // What was read before the end of the file, the limit or a failure.
        QByteArray bytes;
        // Why the open or a read failed: "Not a file: " + path for anything
        // but a regular file, the system's description of a failed read.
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
