/*
 * Keeps a table of picked folders in memory and mirrors it into the defaults. createBookmark
 * records a folder's identity; startAccessing copies the stored data out, resolves it on the disk,
 * renews it if stale, tests that the folder opens and notes the resulting path as accessed. The
 * table and the set of accessed paths share one mutex, which is held for memory and saving but not
 * while folders are looked up or a line is written. Loading happens once, in the constructor,
 * before another thread can reach the object.
 */
#include "Quillmast/model/access/SecurityScopedBookmarkManager.h"

#include "Quillmast/model/access/FolderIdentity.h"
#include "Quillmast/model/access/FolderIdentityResolver.h"
#include "Quillmast/model/access/StoredFolderBookmarks.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/PlatformError.h"
#include "TessalCore/platform/UserDefaults.h"

#include <cstdio>

namespace {

void writeToStandardOutput(const QString& line)
{
    // Paths are bytes: an escaped byte goes out as the byte it stands for.
    const QByteArray bytes = PathCodec::encode(line) + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

QString withoutTrailingSlashes(QString path)
{
    // The size test keeps the root: "/" stays, while "/srv/data//" becomes "/srv/data".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The reason a folder's identity cannot be made, or none.
std::optional<QString> unstorableReason(const QString& path)
{
    if (PathCodec::hasEscapedBytes(path))
        return QStringLiteral("The folder's path is not UTF-8 text");
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)))
        return QStringLiteral("The folder's path is not an absolute path");
    return std::nullopt;
}

}  // namespace

SecurityScopedBookmarkManager::SecurityScopedBookmarkManager(UserDefaults& defaults, LineWriter output)
    : m_defaults(defaults)
    , m_output(output ? std::move(output) : LineWriter(writeToStandardOutput))
{
    loadBookmarks();
}

SecurityScopedBookmarkManager& SecurityScopedBookmarkManager::shared()
{
    // Never deleted, so it is not torn down with the static objects at exit.
    static auto* manager = new SecurityScopedBookmarkManager(UserDefaults::standard());
    return *manager;
}

bool SecurityScopedBookmarkManager::createBookmark(const QString& folder)
{
    const QString path = withoutTrailingSlashes(folder);
    QString reason;
    if (const std::optional<QString> unstorable = unstorableReason(path)) {
        reason = *unstorable;
    } else {
        try {
            // The stat runs before the lock is taken, so a slow disk does not hold up other
            // callers.
            const QByteArray data = FolderIdentity::of(path).bookmarkData();
            const QMutexLocker lock(&m_mutex);
            m_storedBookmarks.insert(keyOf(path), {path, data});
            saveBookmarks();
            return true;
        } catch (const PlatformException& error) {
            reason = error.error().message;
        }
    }
    write(QStringLiteral("Failed to create security-scoped bookmark for ") + path + QStringLiteral(": ")
          + reason);
    return false;
}

std::optional<QString> SecurityScopedBookmarkManager::startAccessing(const QString& path)
{
    const std::optional<QByteArray> data = storedData(path);
    if (!data)
        return std::nullopt;
    FolderIdentityResolver::Resolved resolved;
    try {
        const std::optional<FolderIdentity> identity = FolderIdentity::fromBookmarkData(*data);
        // Thrown to reach the catch below, so data that does not decode is reported and dropped
        // just like a folder that cannot be found.
        if (!identity)
            throw PlatformException({QStringLiteral("Quillmast.FolderAccess"), 1,
                                     QStringLiteral("The bookmark data could not be read"), path});
        resolved = FolderIdentityResolver::resolve(*identity);
    } catch (const PlatformException& error) {
        write(QStringLiteral("Failed to resolve bookmark for ") + path + QStringLiteral(": ")
              + error.error().message);
        dropEntry(path, *data);
        return std::nullopt;
    }
    // A failed refresh is reported but does not end the access, since the resolved path is known
    // already.
    if (resolved.stale)
        refresh(path, resolved.path);
    if (!FolderIdentityResolver::opensForReading(resolved.path)) {
        write(QStringLiteral("Failed to start accessing security-scoped resource: ") + path);
        return std::nullopt;
    }
    const QMutexLocker lock(&m_mutex);
    // The resolved path goes in, which may differ from the one asked for; stopAccessing must be
    // given the returned path to match it.
    m_accessedURLs.insert(resolved.path);
    return resolved.path;
}

void SecurityScopedBookmarkManager::stopAccessing(const QString& url)
{
    const QMutexLocker lock(&m_mutex);
    m_accessedURLs.remove(url);
}

bool SecurityScopedBookmarkManager::hasBookmark(const QString& path) const
{
    const QMutexLocker lock(&m_mutex);
    return m_storedBookmarks.contains(keyOf(path));
}

void SecurityScopedBookmarkManager::removeBookmark(const QString& path)
{
    const QMutexLocker lock(&m_mutex);
    m_storedBookmarks.remove(keyOf(path));
    saveBookmarks();
}

QStringList SecurityScopedBookmarkManager::allBookmarkedPaths() const
{
    const QMutexLocker lock(&m_mutex);
    QStringList paths;
    for (const Entry& entry : m_storedBookmarks)
        paths.append(entry.path);
    return paths;
}

void SecurityScopedBookmarkManager::restoreAllAccess()
{
    // The list is a copy made under the lock, so startAccessing may lock again and change the
    // table during the loop.
    for (const QString& path : allBookmarkedPaths())
        startAccessing(path);
}

void SecurityScopedBookmarkManager::stopAccessingAll()
{
    const QMutexLocker lock(&m_mutex);
    m_accessedURLs.clear();
}

QSet<QString> SecurityScopedBookmarkManager::accessedURLs() const
{
    const QMutexLocker lock(&m_mutex);
    return m_accessedURLs;
}

QString SecurityScopedBookmarkManager::keyOf(const QString& path)
{
    // An e followed by U+0301 and the single character U+00E9 give the same key, so both spellings
    // find one entry.
    return path.normalized(QString::NormalizationForm_C);
}

void SecurityScopedBookmarkManager::loadBookmarks()
{
    if (!m_defaults.contains(storageKey))
        return;
    const std::optional<QByteArray> stored = m_defaults.data(storageKey);
    const std::optional<StoredFolderBookmarks::Entries> entries
        = stored ? StoredFolderBookmarks::decode(*stored) : std::nullopt;
    if (!entries) {
        m_unreadable.remember(m_defaults, storageKey);
        return;
    }
    // Stored names that differ only in composition share a key here, and the later one in the
    // map's order replaces the earlier.
    for (auto entry = entries->begin(); entry != entries->end(); ++entry)
        m_storedBookmarks.insert(keyOf(entry.key()), {entry.key(), entry.value()});
}

// Runs with m_mutex held by the caller. The mutex is not recursive, so taking it again in here
// would deadlock.
void SecurityScopedBookmarkManager::saveBookmarks()
{
    // Must come before the set below, which overwrites the value that did not decode.
    m_unreadable.keepAside(m_defaults, unreadableKey);
    StoredFolderBookmarks::Entries entries;
    for (const Entry& entry : std::as_const(m_storedBookmarks))
        entries.insert(entry.path, entry.data);
    m_defaults.set(storageKey, StoredFolderBookmarks::encode(entries));
}

std::optional<QByteArray> SecurityScopedBookmarkManager::storedData(const QString& path) const
{
    const QMutexLocker lock(&m_mutex);
    const auto found = m_storedBookmarks.constFind(keyOf(path));
    if (found == m_storedBookmarks.cend())
        return std::nullopt;
    // The copy stays valid after the lock is released, and dropEntry can later compare it with the
    // data the entry has by then.
    return found->data;
}

void SecurityScopedBookmarkManager::dropEntry(const QString& path, const QByteArray& failedData)
{
    const QMutexLocker lock(&m_mutex);
    // A folder bookmarked afresh while the old data was being resolved stays.
    const auto found = m_storedBookmarks.find(keyOf(path));
    if (found != m_storedBookmarks.end() && found->data == failedData)
        m_storedBookmarks.erase(found);
    saveBookmarks();
}

// Called without the lock, because createBookmark takes it.
void SecurityScopedBookmarkManager::refresh(const QString& path, const QString& resolved)
{
    if (createBookmark(resolved))
        write(QStringLiteral("Refreshed stale bookmark for ") + path);
}

void SecurityScopedBookmarkManager::write(const QString& line) const
{
    // Reached without m_mutex held, so a writer may call back into the manager.
    m_output(line);
}
