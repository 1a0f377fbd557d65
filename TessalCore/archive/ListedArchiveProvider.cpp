/*
 * Lookups work on a copy of the entry table, so the mutex is held only while the table is copied
 * or swapped, not during a search or listing. Paths given to stat(), exists() and fileAt() are
 * first turned into member keys, while fileUnder() takes a key as it is. Disconnecting swaps in an
 * empty table.
 */
#include "TessalCore/archive/ListedArchiveProvider.h"

#include "TessalCore/core/TessalError.h"

void ListedArchiveProvider::disconnect()
{
    setConnected(false);
    install(ArchiveEntryTable());
}

AsyncStream<FileItem> ListedArchiveProvider::ls(const QString& path, bool includeHidden)
{
    return streamOf(table().list(path, includeHidden));
}

FileItem ListedArchiveProvider::stat(const QString& path)
{
    const std::optional<FileItem> item = table().item(ArchiveEntryTable::memberKey(path, archivePath()));
    if (!item)
        throw TessalError::notFound(path);
    return *item;
}

bool ListedArchiveProvider::exists(const QString& path)
{
    return table().entry(ArchiveEntryTable::memberKey(path, archivePath())).has_value();
}

AsyncStream<FileItem> ListedArchiveProvider::search(const QString& query, const QString& in,
                                                    const SearchOptions&)
{
    return streamOf(table().search(query, in));
}

ArchiveEntryTable ListedArchiveProvider::table() const
{
    // The return value is copied before the lock is released, so a later install() does not
    // disturb a lookup already under way.
    std::lock_guard lock(m_tableMutex);
    return m_table;
}

void ListedArchiveProvider::install(ArchiveEntryTable table)
{
    std::lock_guard lock(m_tableMutex);
    m_table = std::move(table);
}

ListedArchiveProvider::Member ListedArchiveProvider::fileAt(const QString& path) const
{
    return file(ArchiveEntryTable::memberKey(path, archivePath()), path);
}

ListedArchiveProvider::Member ListedArchiveProvider::fileUnder(const QString& key) const
{
    return file(key, key);
}

// The key alone finds the entry; shownPath serves only the errors, so a caller sees the path it
// asked for.
ListedArchiveProvider::Member ListedArchiveProvider::file(const QString& key, const QString& shownPath) const
{
    const std::optional<ArchiveEntry> entry = table().entry(key);
    if (!entry)
        throw TessalError::notFound(shownPath);
    if (entry->isDirectory)
        throw TessalError::notAFile(shownPath);
    return {key, *entry};
}
