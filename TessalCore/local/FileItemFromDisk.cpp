// FileItem's factories that read the local disk; the rest of FileItem lives
// in TessalCore/core/FileItem.cpp.
#include "TessalCore/core/FileItem.h"

#include "TessalCore/local/LocalItemFactory.h"
#include "TessalCore/platform/PlatformError.h"

FileItem FileItem::from(const QString& path)
{
    return LocalItemFactory::makeFromPath(path, LocalItemFactory::Detail::full);
}

std::optional<FileItem> FileItem::fromStat(const QString& path)
{
    try {
        return LocalItemFactory::makeFromPath(path, LocalItemFactory::Detail::light);
    } catch (const PlatformException&) {
        return std::nullopt;
    }
}
