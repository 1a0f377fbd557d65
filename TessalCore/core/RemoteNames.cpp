/*
 * Checks names a server sent, builds local paths from them and cuts them out of listing lines.
 * trailingField() does not judge the name it returns; localChild() applies isSafeComponent()
 * before it joins, so a name like ".." throws instead of leaving the folder.
 */
#include "TessalCore/core/RemoteNames.h"

#include "TessalCore/core/TessalError.h"

#include <algorithm>

namespace {

constexpr QChar kBlank = QLatin1Char(' ');

bool isUnsafeCharacter(QChar c)
{
    return c.unicode() < 0x20 || c == QLatin1Char('/') || c.unicode() == 0x7F;
}

}  // namespace

bool RemoteNames::isSafeComponent(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return std::none_of(name.cbegin(), name.cend(), isUnsafeCharacter);
}

QString RemoteNames::localChild(const QString& folder, const QString& name)
{
    if (!isSafeComponent(name))
        throw TessalError::invalidPath(name);
    if (folder.isEmpty())
        return name;
    QString base = folder;
    // Stops at one character so the root "/" survives: "/srv//" becomes "/srv", "//" becomes "/".
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base != QLatin1String("/"))
        base += QLatin1Char('/');
    return base + name;
}

std::optional<QString> RemoteNames::trailingField(const QString& line, int fields)
{
    const qsizetype end = line.size();
    qsizetype position = 0;
    for (int field = 0; field < fields; ++field) {
        while (position < end && line[position] == kBlank)
            ++position;
        if (position == end)
            return std::nullopt;
        while (position < end && line[position] != kBlank)
            ++position;
        // A line that ends right after a field has no separator, hence no name.
        if (position == end)
            return std::nullopt;
    }
    // The one blank that separates the last field from the name; further
    // blanks belong to the name.
    if (fields > 0)
        ++position;
    if (position == end)
        return std::nullopt;
    // With fields = 2, "10 bob  a.txt" gives " a.txt": the second blank stays in the name.
    QString rest = line.mid(position);
    while (rest.endsWith(QLatin1Char('\r')) || rest.endsWith(QLatin1Char('\n')))
        rest.chop(1);
    return rest;
}
