/*
 * Works out which file each link of a browsed archive leads to and gives the link that file's size
 * and index. For each link, resolve has fileBehind follow the chain, and keyOf turns each stored
 * target into a table key on the way. Nothing is read from disk: a target counts only if the table
 * has it.
 */
#include "TessalCore/archive/ArchiveLinks.h"

#include "TessalCore/core/TessalError.h"

#include <QStringList>

namespace ArchiveLinks {

namespace {

// Longer chains than this are taken for a loop.
constexpr int kMostLinksFollowed = 16;

// The key a target names, "." and ".." applied; nothing where it leaves
// the archive or is absolute.
std::optional<QString> keyOf(const QString& folder, const QString& target)
{
    if (target.isEmpty() || target.startsWith(QLatin1Char('/')))
        return std::nullopt;
    // Starts from the link's folder: for "a/b/link" with the target "../c.txt", the parts go from
    // a, b to a and then a, c.txt, giving "a/c.txt".
    QStringList parts = folder.isEmpty() ? QStringList() : folder.split(QLatin1Char('/'));
    for (const QString& part : target.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QStringLiteral("."))
            continue;
        if (part == QStringLiteral("..")) {
            // A ".." at the root would climb out of the archive.
            if (parts.isEmpty())
                return std::nullopt;
            parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QLatin1Char('/'));
}

QString folderOf(const QString& key)
{
    const qsizetype slash = key.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : key.left(slash);
}

// The file member a link at key leads to, or nothing.
std::optional<ArchiveEntry> fileBehind(const QHash<QString, ArchiveEntry>& entries, QString key)
{
    for (int followed = 0; followed < kMostLinksFollowed; ++followed) {
        const ArchiveEntry& link = entries[key];
        // The key must belong to a link, since its target is read unchecked; resolve and the test
        // at the end of each round see to that.
        const std::optional<QString> target
            = keyOf(link.isHardLink ? QString() : folderOf(key), *link.linkTarget);
        const auto found = target ? entries.constFind(*target) : entries.cend();
        if (found == entries.cend() || found->isDirectory || *target == key)
            return std::nullopt;
        if (!found->linkTarget)
            return *found;
        key = *target;
    }
    return std::nullopt;
}

}  // namespace

void resolve(QHash<QString, ArchiveEntry>& entries)
{
    // The results go into a copy, so the chains are followed through the table as it was listed.
    QHash<QString, ArchiveEntry> resolved = entries;
    for (auto entry = resolved.begin(); entry != resolved.end(); ++entry) {
        if (!entry->linkTarget)
            continue;
        const std::optional<ArchiveEntry> file = fileBehind(entries, entry.key());
        entry->linkNamesNoFile = !file;
        entry->size = file ? file->size : 0;
        // A link without a file also loses its own number, so it cannot be used to select a
        // member.
        entry->index = file ? file->index : std::nullopt;
    }
    entries = std::move(resolved);
}

TessalError noFile(const QString& link, const QString& target)
{
    // As every other member that cannot be read.
    return TessalError::connectionFailed(QStringLiteral("\u201C") + link
                                         + QStringLiteral("\u201D is a link to \u201C") + target
                                         + QStringLiteral("\u201D, which is no file of this archive"));
}

}  // namespace ArchiveLinks
