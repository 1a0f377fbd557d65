/*
 * Answers folder listings, lookups and searches from a hash of archive members, without running a
 * tool. Keys are full member names such as "docs/a.txt", with no slash at either end, while the
 * items handed out carry the same name as a path with a leading "/". Since the hash stores only
 * members, list makes a second pass to derive the folders that longer names imply. The results
 * come in hash order, so a caller that needs an order must sort them.
 */
#include "TessalCore/archive/ArchiveEntryTable.h"

#include "TessalCore/local/LocalPath.h"

#include <QSet>

namespace {

QString lastComponent(const QString& key)
{
    return key.mid(key.lastIndexOf(QLatin1Char('/')) + 1);
}

}  // namespace

ArchiveEntryTable::ArchiveEntryTable(QHash<QString, ArchiveEntry> entries)
    : m_entries(std::move(entries))
{
}

std::optional<ArchiveEntry> ArchiveEntryTable::entry(const QString& key) const
{
    // One lookup serves both the test and the copy. The entry is returned by value, so it stays
    // valid when the table goes away.
    const auto found = m_entries.constFind(key);
    if (found == m_entries.cend())
        return std::nullopt;
    return *found;
}

QList<FileItem> ArchiveEntryTable::list(const QString& path, bool includeHidden) const
{
    const QString folder = path == QStringLiteral("/") ? QString() : trimmedSlashes(path);
    QList<FileItem> items;
    QSet<QString> seen;
    for (auto entry = m_entries.cbegin(); entry != m_entries.cend(); ++entry) {
        const qsizetype slash = entry.key().lastIndexOf(QLatin1Char('/'));
        const QString parent = slash < 0 ? QString() : entry.key().left(slash);
        const QString name = entry.key().mid(slash + 1);
        if (parent != folder || (!includeHidden && name.startsWith(QLatin1Char('.'))) || seen.contains(name))
            continue;
        // Remembered for the second pass, which would otherwise add an implied folder beside a
        // member of the same name.
        seen.insert(name);
        items.append(entry->item(name, QLatin1Char('/') + entry.key(), name.startsWith(QLatin1Char('.'))));
    }
    // The added "/" keeps "docs" from matching "docs2/a.txt". At the root the prefix is empty and
    // every key passes.
    const QString prefix = folder.isEmpty() ? QString() : folder + QLatin1Char('/');
    for (auto entry = m_entries.cbegin(); entry != m_entries.cend(); ++entry) {
        if (!entry.key().startsWith(prefix))
            continue;
        const QString rest = entry.key().mid(prefix.size());
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        // With no further "/" the key is a direct child, which the first pass has dealt with.
        if (slash < 0)
            continue;
        // Listing "a" with the key "a/b/c.txt" leaves "b/c.txt", so the child is "b" and its item
        // gets the path "/a/b".
        const QString child = rest.left(slash);
        if (child.isEmpty() || seen.contains(child))
            continue;
        seen.insert(child);
        const bool hidden = child.startsWith(QLatin1Char('.'));
        if (!includeHidden && hidden)
            continue;
        items.append(ArchiveEntry::impliedFolder().item(child, QLatin1Char('/') + prefix + child, hidden));
    }
    return items;
}

std::optional<FileItem> ArchiveEntryTable::item(const QString& key) const
{
    const std::optional<ArchiveEntry> found = entry(key);
    if (!found)
        return std::nullopt;
    return found->item(lastComponent(key), QLatin1Char('/') + key, false);
}

QList<FileItem> ArchiveEntryTable::search(const QString& query, const QString& in) const
{
    const QString scope = in == QStringLiteral("/") ? QString() : trimmedSlashes(in);
    // Both sides are lowered before the comparison. An empty query matches each member in scope.
    const QString lowered = query.toLower();
    QList<FileItem> items;
    for (auto entry = m_entries.cbegin(); entry != m_entries.cend(); ++entry) {
        if (!scope.isEmpty() && !entry.key().startsWith(scope))
            continue;
        const QString name = lastComponent(entry.key());
        if (name.toLower().contains(lowered))
            items.append(
                entry->item(name, QLatin1Char('/') + entry.key(), name.startsWith(QLatin1Char('.'))));
    }
    return items;
}

QString ArchiveEntryTable::memberKey(const QString& path, const QString& archivePath)
{
    // The full path is tried before the bare file name: for "/home/a.zip", both
    // "/home/a.zip#docs/b.txt" and "a.zip#docs/b.txt" give "docs/b.txt". An empty archive name is
    // skipped, since its prefix would be a lone "#".
    for (const QString& archive : {archivePath, LocalPath::lastComponent(archivePath)}) {
        const QString prefix = archive + QLatin1Char('#');
        if (!archive.isEmpty() && path.startsWith(prefix))
            return path.mid(prefix.size());
    }
    return path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
}

QString ArchiveEntryTable::trimmedSlashes(const QString& path)
{
    qsizetype start = 0;
    qsizetype end = path.size();
    while (start < end && path.at(start) == QLatin1Char('/'))
        ++start;
    // Stopping at start makes a path of slashes alone, such as "///", come out empty.
    while (end > start && path.at(end - 1) == QLatin1Char('/'))
        --end;
    return path.mid(start, end - start);
}

AsyncStream<FileItem> streamOf(const QList<FileItem>& items)
{
    auto [stream, continuation] = AsyncStream<FileItem>::make();
    for (const FileItem& item : items)
        continuation.yield(item);
    // Finished before it is returned, so a reader gets the items and then the end without waiting
    // for a producer.
    continuation.finish();
    return stream;
}
