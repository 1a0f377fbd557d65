#include "Quillmast/model/dropstack/DropstackItem.h"

#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalPath.h"

#include <sys/stat.h>

DropstackItem DropstackItem::from(const FileItem& item)
{
    return {QUuid::createUuid(), item.path(), item.name(), item.isDirectory(), item.size()};
}

DropstackItem DropstackItem::fromPath(const QString& path)
{
    DropstackItem item{QUuid::createUuid(), path, LocalPath::lastComponent(path), false, 0};
    struct stat status
    {
    };
    if (::stat(PathCodec::encode(path).constData(), &status) == 0) {
        item.isDirectory = S_ISDIR(status.st_mode);
        item.size = status.st_size;
    }
    return item;
}

bool DropstackItem::operator==(const DropstackItem& other) const
{
    return path == other.path
        || path.normalized(QString::NormalizationForm_D)
        == other.path.normalized(QString::NormalizationForm_D);
}
