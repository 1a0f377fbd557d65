#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

// The stored form of the folder-access bookmarks: compact UTF-8 JSON, one
// object whose member names are the folders' paths and whose member values
// are their bookmark data in standard Base64 with padding.
class StoredFolderBookmarks
{
public:
    // Bookmark data by exact path.
    using Entries = QMap<QString, QByteArray>;

    static QByteArray encode(const Entries& entries);
    // None unless the value is such an object and every member value is
    // Base64 with its padding; a name that is not valid Unicode fails it too, since it
    // could never be written back.
    static std::optional<Entries> decode(const QByteArray& stored);
};
