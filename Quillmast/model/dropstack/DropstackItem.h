#pragma once

#include <QString>
#include <QUuid>

class FileItem;

// One item collected on the drop stack: a file or folder of the local disk.
// Two items are equal when their paths are, whatever their ids; paths
// compare as text under Unicode canonical equivalence, case-sensitively.
struct DropstackItem
{
    QUuid id;
    QString path;
    QString name;
    bool isDirectory = false;
    // As known when the item was made; a folder's own entry size, not its contents'.
    qint64 size = 0;

    static DropstackItem from(const FileItem& item);
    // For a dropped path: its kind and size as read now; a file of 0 bytes
    // when it cannot be read.
    static DropstackItem fromPath(const QString& path);

    bool operator==(const DropstackItem& other) const;
};
