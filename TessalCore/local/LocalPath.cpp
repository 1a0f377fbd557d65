/*
 * Splits and joins paths as plain text without asking the file system, so links and ".." stay as
 * they are spelled.
 */
#include "TessalCore/local/LocalPath.h"

QString LocalPath::child(const QString& folder, const QString& name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

qsizetype LocalPath::trimmedLength(const QString& path)
{
    qsizetype end = path.size();
    while (end > 1 && path[end - 1] == QLatin1Char('/'))
        --end;
    return end;
}

QString LocalPath::lastComponent(const QString& path)
{
    const qsizetype end = trimmedLength(path);
    if (end <= 1)
        return path.left(end);
    // For "/a/b/" the trimmed length is 4, the slash is found at 2, and one character from 3 gives
    // "b". A bare name has no slash, so -1 makes the copy start at 0.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'), end - 1);
    return path.mid(slash + 1, end - slash - 1);
}

QString LocalPath::parent(const QString& path)
{
    const qsizetype end = trimmedLength(path);
    if (end <= 1)
        return path.left(end);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'), end - 1);
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}
