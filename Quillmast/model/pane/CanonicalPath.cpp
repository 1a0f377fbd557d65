/*
 * Brings folder paths into a standard form, through realpath() where the disk has to decide and by
 * text alone where it cannot.
 */
#include "Quillmast/model/pane/CanonicalPath.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/AppPaths.h"

#include <QDir>
#include <QString>

#include <algorithm>
#include <climits>
#include <cstdlib>

QString standardizedPath(const QString& path)
{
    QString expanded = path;
    // Only the user's own "~" is expanded: "~/docs" keeps its slash through mid(1), while "~name"
    // stays as it is.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        expanded = AppPaths::homeDir() + path.mid(1);
    return QDir::cleanPath(expanded);
}

QString canonicalPath(const QString& path)
{
    // A full-size buffer: a deep folder's path must not be cut short.
    char resolved[PATH_MAX];
    if (::realpath(PathCodec::encode(path).constData(), resolved))
        return PathCodec::decode(resolved);
    return standardizedPath(path);
}

QString resolvedOutsidePath(const QString& path)
{
    const QStringList components = path.split(QLatin1Char('/'));
    // The first part is skipped because the leading slash of "/a/b" leaves an empty one there. A
    // trailing slash leaves an empty last part and does count.
    const bool needsResolving = std::any_of(components.cbegin() + 1, components.cend(), [](const QString& part) {
        return part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..");
    });
    // "/" splits into two empty parts, so it would otherwise count as a doubled slash.
    if (!needsResolving || path == QLatin1String("/"))
        return path;
    return canonicalPath(path);
}
