/*
 * Splits a path at its last slash, working on the text alone without consulting the file system.
 * Both functions drop trailing slashes first, so "/a/b/" is treated as "/a/b".
 */
#include "TessalCore/core/PathComponents.h"

namespace {

QString withoutTrailingSlashes(const QString& path)
{
    QString trimmed = path;
    // Stopping at one character keeps the root: "//" ends as "/", not as an empty string.
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed;
}

}  // namespace

namespace PathComponents {

QString last(const QString& path)
{
    const QString trimmed = withoutTrailingSlashes(path);
    if (trimmed == QLatin1String("/"))
        return trimmed;
    // Without a slash lastIndexOf() gives -1, so mid(0) returns the whole name.
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

QString deletingLast(const QString& path)
{
    const QString trimmed = withoutTrailingSlashes(path);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    if (slash == 0)
        return QStringLiteral("/");
    return withoutTrailingSlashes(trimmed.left(slash));
}

}  // namespace PathComponents
