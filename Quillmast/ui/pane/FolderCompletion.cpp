/*
 * Splits typed paths for completion and joins found names back onto their folder.
 */
#include "Quillmast/ui/pane/FolderCompletion.h"

#include "TessalCore/core/PathComponents.h"

std::pair<QString, QString> FolderCompletion::splitPath(const QString& path)
{
    if (path.endsWith(QLatin1Char('/')))
        return {path, QString()};
    QString folder = PathComponents::deletingLast(path);
    if (folder.isEmpty())
        folder = QStringLiteral("/");
    return {folder, PathComponents::last(path)};
}

QString FolderCompletion::appending(const QString& folder, const QString& name)
{
    // The check keeps "/" and "usr" from becoming "//usr".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}
