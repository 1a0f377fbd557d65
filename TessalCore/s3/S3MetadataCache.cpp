/*
 * A two-level map under one mutex: object key first, then path text, so one removal by key forgets
 * every path it was asked with. lookup hands out a copy, since another thread may drop the entry
 * once the lock is released.
 */
#include "TessalCore/s3/S3MetadataCache.h"

std::optional<FileItem> S3MetadataCache::lookup(const QString& key, const QString& path) const
{
    std::lock_guard lock(m_mutex);
    const auto byKey = m_entries.constFind(key);
    if (byKey == m_entries.cend())
        return std::nullopt;
    const auto entry = byKey->constFind(path);
    if (entry == byKey->cend())
        return std::nullopt;
    return *entry;
}

void S3MetadataCache::store(const QString& key, const QString& path, const FileItem& item)
{
    std::lock_guard lock(m_mutex);
    m_entries[key].insert(path, item);
}

void S3MetadataCache::drop(const QString& key)
{
    std::lock_guard lock(m_mutex);
    m_entries.remove(key);
}

void S3MetadataCache::dropPrefix(const QString& prefix)
{
    std::lock_guard lock(m_mutex);
    // A plain text match: "a" also drops "ab/c", and an empty prefix drops everything.
    m_entries.removeIf([&](const auto& entry) { return entry.key().startsWith(prefix); });
}
