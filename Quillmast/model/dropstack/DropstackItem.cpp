/*
 * Makes stack items with a fresh id, either from a FileItem or by reading the disk for a bare
 * path, and compares them by path.
 */
#include "Quillmast/model/dropstack/DropstackItem.h"

#include "TessalCore/core/FileItem.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/local/LocalPath.h"

DropstackItem DropstackItem::from(const FileItem& item)
{
    return {QUuid::createUuid(), item.path(), item.name(), item.isDirectory(), item.size()};
}

DropstackItem DropstackItem::fromPath(const QString& path)
{
    DropstackItem item{QUuid::createUuid(), path, LocalPath::lastComponent(path), false, 0};
    if (const std::optional<LocalFileInfo::Status> status = LocalFileInfo::status(path)) {
        item.isDirectory = status->isFolder;
        item.size = status->size;
    }
    return item;
}

bool DropstackItem::operator==(const DropstackItem& other) const
{
    // The plain comparison comes first and spares normalizing. Otherwise "é" as one character
    // equals "e" followed by a combining accent.
    return path == other.path
        || path.normalized(QString::NormalizationForm_D)
        == other.path.normalized(QString::NormalizationForm_D);
}
