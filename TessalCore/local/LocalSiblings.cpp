/*
 * Builds and recognises the names of hidden sibling items, purely as text. siblingPath() writes
 * the prefix, a tag, eight characters of a UUID and the item's name, and parse() takes that layout
 * apart again. The two must change together, or siblings already on disk are no longer recognised.
 */
#include "TessalCore/local/LocalSiblings.h"

#include <QUuid>

namespace {

const QString kPrefix = QStringLiteral(".qm-");
constexpr qsizetype kUniqueLength = 8;

bool isUpperHex(QStringView text)
{
    for (const QChar character : text) {
        if (!character.isDigit() && (character < QLatin1Char('A') || character > QLatin1Char('F')))
            return false;
    }
    return true;
}

}  // namespace

// For "/a/b/" and the tag "old" this gives something like "/a/.qm-old-1A2B3C4D-b". Without the
// trimming the name part would be empty, which parse() rejects.
QString LocalSiblings::siblingPath(const QString& path, const QString& tag)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    const QString folder = trimmed.left(slash + 1);
    const QString name = trimmed.mid(slash + 1);
    const QString unique = QUuid::createUuid().toString(QUuid::WithoutBraces).left(kUniqueLength).toUpper();
    return folder + kPrefix + tag + QLatin1Char('-') + unique + QLatin1Char('-') + name;
}

std::optional<LocalSiblings::Parsed> LocalSiblings::parse(const QString& fileName)
{
    if (!fileName.startsWith(kPrefix))
        return std::nullopt;
    const qsizetype tagEnd = fileName.indexOf(QLatin1Char('-'), kPrefix.size());
    if (tagEnd < 0)
        return std::nullopt;
    // In ".qm-old-1A2B3C4D-b" tagEnd is 7 and nameStart 17. The size test comes first because it
    // keeps the index below in range.
    const qsizetype nameStart = tagEnd + 1 + kUniqueLength + 1;
    if (fileName.size() <= nameStart || fileName[nameStart - 1] != QLatin1Char('-')
        || !isUpperHex(QStringView(fileName).mid(tagEnd + 1, kUniqueLength)))
        return std::nullopt;
    const QString tag = fileName.mid(kPrefix.size(), tagEnd - kPrefix.size());
    if (tag != replaceTag && tag != oldTag && tag != movingTag)
        return std::nullopt;
    return Parsed{tag, fileName.mid(nameStart)};
}
