/*
 * Picks what Enter does from the row's kind and its file name; no file is opened or read to find
 * out. step() asks its questions in a fixed order and the first yes wins. The three name tests
 * overlap, so that order is part of the result.
 */
#include "Quillmast/model/keyboard/dispatch/EnterItemRule.h"

#include "TessalCore/core/FileItem.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {

// After the last dot; a leading dot hides a file and starts no extension.
QString lowerSuffix(const QString& fileName)
{
    // "a.tar.gz" gives "gz"; ".profile" has its dot at 0 and gives an empty suffix, as does a name
    // with no dot (-1).
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.mid(dot + 1).toLower() : QString();
}

}  // namespace

EnterStep EnterItemRule::step(const FileItem& item, bool opensArchivesAsFolders)
{
    // Comes before the directory test, so the parent entry goes up even if it also counts as a
    // directory.
    if (item.isParentDirectoryEntry())
        return EnterStep::goUp;
    if (item.isDirectory())
        return EnterStep::openFolder;
    // Must precede the extract test: "tar", "tgz" and "7z" are in both sets, and browsing wins for
    // them.
    if (opensArchivesAsFolders && (canBrowseAsTar(item.name()) || hasArchiveExtension(item)))
        return EnterStep::openArchive;
    if (opensArchivesAsFolders && isExtractOnlyArchive(item))
        return EnterStep::extractArchive;
    return EnterStep::openWithDefaultApp;
}

bool EnterItemRule::canBrowseAsTar(const QString& fileName)
{
    static const QSet<QString> extensions{QStringLiteral("tar"), QStringLiteral("tgz"),
                                          QStringLiteral("tbz"), QStringLiteral("tbz2"),
                                          QStringLiteral("txz"), QStringLiteral("7z")};
    // Needed because the suffix of "a.tar.gz" is just "gz", which alone does not make a file
    // browsable.
    static const QStringList endings{QStringLiteral(".tar.gz"), QStringLiteral(".tar.bz2"),
                                     QStringLiteral(".tar.xz"), QStringLiteral(".tar.zst")};
    const QString lower = fileName.toLower();
    if (extensions.contains(lowerSuffix(lower)))
        return true;
    return std::any_of(endings.begin(), endings.end(),
                       [&lower](const QString& ending) { return lower.endsWith(ending); });
}

bool EnterItemRule::hasArchiveExtension(const FileItem& item)
{
    static const QSet<QString> extensions{QStringLiteral("zip"), QStringLiteral("jar"), QStringLiteral("war"),
                                          QStringLiteral("ear"), QStringLiteral("ipa"), QStringLiteral("apk"),
                                          QStringLiteral("rar")};
    const std::optional<QString> extension = item.fileExtension();
    return extension && extensions.contains(extension->toLower());
}

bool EnterItemRule::isExtractOnlyArchive(const FileItem& item)
{
    static const QSet<QString> extensions{QStringLiteral("tar"), QStringLiteral("gz"), QStringLiteral("tgz"),
                                          QStringLiteral("bz2"), QStringLiteral("7z")};
    // step() has already dealt with folders; this covers direct callers.
    if (item.isDirectory())
        return false;
    if (extensions.contains(lowerSuffix(item.name())))
        return true;
    // Catches tars with other compressions: "a.tar.lz4" has the suffix "lz4" but still contains
    // ".tar.".
    return item.name().toLower().contains(QStringLiteral(".tar."));
}
