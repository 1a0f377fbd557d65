#include "Quillmast/ui/pane/ListIcons.h"

#include "TessalCore/core/FileItem.h"

#include <QApplication>
#include <QHash>
#include <QMimeDatabase>
#include <QStyle>

namespace ListIcons {

namespace {

QMimeType mimeType(const FileItem& item)
{
    static const QMimeDatabase database;
    if (item.uniformType()) {
        const QMimeType type = database.mimeTypeForName(*item.uniformType());
        if (type.isValid())
            return type;
    }
    return database.mimeTypeForFile(item.name(), QMimeDatabase::MatchExtension);
}

QIcon folderIcon()
{
    static const QIcon icon
        = QIcon::fromTheme(QStringLiteral("folder"), QApplication::style()->standardIcon(QStyle::SP_DirIcon));
    return icon;
}

QIcon typeIcon(const QMimeType& type)
{
    static QHash<QString, QIcon> cache;
    const auto found = cache.constFind(type.name());
    if (found != cache.cend())
        return *found;
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    cache.insert(type.name(), icon);
    return icon;
}

}  // namespace

QIcon icon(const FileItem& item)
{
    if (item.isDirectory() || item.isParentDirectoryEntry())
        return folderIcon();
    return typeIcon(mimeType(item));
}

}  // namespace ListIcons
