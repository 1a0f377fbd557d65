/*
 * Measures on worker threads how many bytes lie below local and remote folders, and caches the
 * results. A local lookup that misses may start a walk, whose result returns as a queued event, is
 * stored and then announced. Remote folders are measured on request as one cancellable activity,
 * in a batch where the provider offers that and by listing otherwise. Both kinds share m_cache and
 * m_inflight under separate key forms; a mark in m_inflight stands from the request until the
 * result is handled and keeps a folder from being measured twice at once.
 */
#include "Quillmast/model/foldersize/FolderSizeCache.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/foldersize/ProviderInstanceId.h"
#include "TessalCore/core/BatchTreeSizing.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/PathComponents.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/local/DirectoryReader.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"

#include <QCoreApplication>
#include <QPointer>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace {

using TreeSizes = QHash<QString, BatchTreeSizing::TreeSize>;

// The bytes of the regular files below the open folder. Hidden entries are
// not listed, so hidden folders are never entered; links are neither
// followed nor counted; what cannot be read counts nothing.
qint64 sizeBelow(int folderFd, const QString& folderPath)
{
    std::vector<QByteArray> names;
    try {
        names = DirectoryReader::names(folderFd, folderPath, false);
    } catch (const std::exception&) {
        return 0;
    }
    qint64 total = 0;
    for (const QByteArray& name : names) {
        struct stat info;
        // Looked up relative to the open folder and without following links, so a link is neither
        // a regular file nor a folder below. Entries that vanished since the listing are skipped.
        if (::fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(info.st_mode)) {
            // This is the file's length, not its disk blocks: a sparse file counts in full, and a
            // file with two hard links counts under each name.
            total += info.st_size;
        } else if (S_ISDIR(info.st_mode)) {
            // O_NOFOLLOW makes the open fail if the folder was swapped for a link after the stat.
            const FileDescriptor child(
                ::openat(folderFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (child.isValid())
                total += sizeBelow(child.get(), folderPath + QLatin1Char('/') + PathCodec::decode(name));
        }
    }
    return total;
}

// The total of a remote folder's listed sizes, its subfolders walked through
// further listings; links, to folders too, count their own listed size. A
// listing that fails counts what it listed before; none once cancelled.
// Blocks; runs on a worker.
std::optional<qint64> listedSize(const QString& path, TessalProvider& provider,
                                 const TransferCancellationToken& token)
{
    qint64 total = 0;
    try {
        AsyncStream<FileItem> stream = provider.ls(path, true);
        while (const std::optional<FileItem> item = stream.next()) {
            if (token.isCancelled())
                return std::nullopt;
            // The entry for the parent would lead the walk back up and round without end.
            if (item->isParentDirectoryEntry())
                continue;
            if (item->isDirectory() && !item->isSymlink()) {
                // A listing failure below is caught in the inner call, so it costs only the rest
                // of that folder; none means cancelled and ends the whole walk.
                const std::optional<qint64> below = listedSize(item->path(), provider, token);
                if (!below)
                    return std::nullopt;
                total += *below;
            } else {
                total += item->size();
            }
        }
    } catch (const std::exception&) {
        // Nothing is reported: the folder keeps what was listed before the failure.
    }
    // A cancel can also end the listing early or by an exception, and the part counted by then
    // must not pass for a total.
    if (token.isCancelled())
        return std::nullopt;
    return total;
}

std::optional<TreeSizes> batchTreeSizes(BatchTreeSizing& batch, const QStringList& paths,
                                        const std::shared_ptr<TransferCancellationToken>& token)
{
    try {
        return batch.treeSizes(paths, token, {});
    } catch (const std::exception&) {
        // The folders are then walked one by one.
        return std::nullopt;
    }
}

QString remoteSourceText(const QStringList& paths)
{
    if (paths.size() == 1)
        return PathComponents::last(paths.first());
    return QStringLiteral("%1 folders").arg(paths.size());
}

}  // namespace

FolderSizeCache::FolderSizeCache(NotificationCenter& notifications, Clock& clock, ActivityManager& activities,
                                 FolderWalk walk, QObject* parent)
    : QObject(parent)
    , m_notifications(notifications)
    , m_clock(clock)
    , m_activities(activities)
    , m_walk(std::move(walk))
{
}

FolderSizeCache& FolderSizeCache::shared()
{
    // Never deleted, so its destructor does not run during program exit.
    static auto* cache = new FolderSizeCache(NotificationCenter::defaultCenter(), Clock::system(),
                                             ActivityManager::shared());
    return *cache;
}

// --- local folders ---

std::optional<qint64> FolderSizeCache::size(const QString& path, const std::optional<QDateTime>& mtime,
                                            bool kickoff)
{
    const auto found = m_cache.constFind(path);
    // A folder's date changes with its own entries, not with those of its subfolders, so for
    // changes deeper down only the age limit forces a new walk. Two absent dates count as equal.
    if (found != m_cache.cend() && found->mtime == mtime && isFresh(*found))
        return found->size;
    if (kickoff)
        calculate(path, mtime);
    return std::nullopt;
}

void FolderSizeCache::recalculate(const QString& path, const std::optional<QDateTime>& mtime)
{
    m_cache.remove(path);
    calculate(path, mtime);
}

qint64 FolderSizeCache::recursiveSize(const QString& path)
{
    const QByteArray native = PathCodec::encode(path);
    // There is no O_NOFOLLOW here: a link given as the starting folder is followed, unlike links
    // found below it. A path that is no folder fails to open and gives 0.
    const FileDescriptor folder(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isValid())
        return 0;
    return sizeBelow(folder.get(), path);
}

void FolderSizeCache::calculate(const QString& path, const std::optional<QDateTime>& mtime)
{
    // One walk per folder at a time; a request during it is dropped, also
    // one for another date: the running walk's result is stored instead.
    if (m_inflight.contains(path))
        return;
    m_inflight.insert(path);
    measureLocal(path, mtime);
}

void FolderSizeCache::measureLocal(const QString& path, const std::optional<QDateTime>& mtime)
{
    // The result always arrives as a later event, never inside the lookup
    // that asked for it: a view painting its rows must not be told of a new
    // size while it paints.
    const QPointer<FolderSizeCache> self(this);
    // The worker gets its own copy of the walk and does not touch the cache object, which may be
    // destroyed meanwhile; self is checked only back on the application's thread.
    ioPool()->start([self, walk = m_walk, path, mtime] {
        const qint64 size = walk(path);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, path, mtime, size] {
                if (self)
                    self->storeLocal(path, mtime, size);
            },
            Qt::QueuedConnection);
    });
}

void FolderSizeCache::storeLocal(const QString& path, const std::optional<QDateTime>& mtime, qint64 size)
{
    m_inflight.remove(path);
    if (m_cache.size() >= maxEntries)
        evictOldest();
    // The date is the one the request carried, so a folder whose date changed during the walk
    // misses on the next lookup.
    m_cache.insert(path, Entry{size, m_clock.now(), mtime});
    announce(path, size);
}

void FolderSizeCache::evictOldest()
{
    // One sweep of a quarter, so the sort of all entries runs only when the
    // bound is reached and not on every store.
    std::vector<std::pair<std::chrono::steady_clock::time_point, QString>> byAge;
    byAge.reserve(m_cache.size());
    // Collected first, as removing entries while iterating would invalidate the iterator. Local
    // and remote entries age together; of 1000, the 250 oldest go.
    for (auto it = m_cache.cbegin(); it != m_cache.cend(); ++it)
        byAge.emplace_back(it->computedAt, it.key());
    const auto quarter = static_cast<std::ptrdiff_t>(byAge.size() / 4);
    std::stable_sort(byAge.begin(), byAge.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto it = byAge.cbegin(); it != byAge.cbegin() + quarter; ++it)
        m_cache.remove(it->second);
}

// --- remote folders ---

QString FolderSizeCache::remoteKey(const QString& path, const std::shared_ptr<TessalProvider>& provider)
{
    // The instance id keeps equal paths on two providers apart. The path goes in last, since a
    // later arg() would replace a "%1" in its text.
    return QStringLiteral("remote:%1:%2").arg(ProviderInstanceId::of(provider)).arg(path);
}

std::optional<qint64> FolderSizeCache::remoteSize(const QString& path,
                                                  const std::shared_ptr<TessalProvider>& provider) const
{
    // Only the age limit applies, as remote entries carry no date, and a miss starts nothing.
    const auto found = m_cache.constFind(remoteKey(path, provider));
    if (found != m_cache.cend() && isFresh(*found))
        return found->size;
    return std::nullopt;
}

bool FolderSizeCache::isCalculatingRemote(const QString& path,
                                          const std::shared_ptr<TessalProvider>& provider) const
{
    return m_inflight.contains(remoteKey(path, provider));
}

void FolderSizeCache::recalculateRemote(const QStringList& paths,
                                        const std::shared_ptr<TessalProvider>& provider)
{
    QStringList kept;
    for (const QString& path : paths) {
        if (!m_inflight.contains(remoteKey(path, provider)))
            kept.append(path);
    }
    if (kept.isEmpty() || !provider)
        return;
    // All are marked before the work is queued, so a second request in between drops them. The old
    // cached sizes stay, unlike in recalculate(), and remain if the run is cancelled.
    for (const QString& path : kept)
        m_inflight.insert(remoteKey(path, provider));

    const auto token = std::make_shared<TransferCancellationToken>();
    const QUuid activity = m_activities.startActivity(calculateOperation, remoteSourceText(kept),
                                                      std::nullopt, kept.size(), 0);
    m_activities.registerCancelHandler(activity, [token] { token->cancel(); });
    // Started from the event loop, so nothing is announced before this call returns.
    QMetaObject::invokeMethod(
        this, [this, kept, provider, token, activity] { measureRemote(kept, provider, token, activity); },
        Qt::QueuedConnection);
}

// The parameters are taken by value because the coroutine frame must own them across each
// co_await. The cache may be gone after a wait, hence the checks of self before a member is
// touched.
QCoro::Task<> FolderSizeCache::measureRemote(QStringList paths, std::shared_ptr<TessalProvider> provider,
                                             std::shared_ptr<TransferCancellationToken> token, QUuid activity)
{
    const QPointer<FolderSizeCache> self(this);
    TreeSizes ready;
    if (auto* batch = dynamic_cast<BatchTreeSizing*>(provider.get())) {
        // batch is a bare pointer to the provider's own object; capturing provider keeps it alive
        // on the worker.
        auto sizing
            = onIoPool([batch, provider, paths, token] { return batchTreeSizes(*batch, paths, token); });
        const std::optional<TreeSizes> answer = co_await sizing;
        if (!self)
            co_return;
        if (answer)
            ready = *answer;
    }

    int measured = 0;
    qint64 measuredBytes = 0;
    for (const QString& path : paths) {
        const QString key = remoteKey(path, provider);
        const QString name = PathComponents::last(path);
        std::optional<qint64> size;
        // A folder the batch left out, or every folder when the batch failed, is walked by itself.
        if (const auto found = ready.constFind(path); found != ready.cend()) {
            size = found->bytes;
        } else if (!token->isCancelled()) {
            m_activities.updateCurrentFile(activity, name);
            auto walk = onIoPool([path, provider, token] {
                // Providers that watch the bound token stop their listing on a cancel.
                const TransferScope scope(token, nullptr);
                return listedSize(path, *provider, *token);
            });
            size = co_await walk;
            if (!self)
                co_return;
        }
        // Done for each folder reached, also after a cancel, or it would count as being calculated
        // for good. It comes before the announcement, so listeners already see the folder as
        // finished.
        m_inflight.remove(key);
        if (size && !token->isCancelled()) {
            m_cache.insert(key, Entry{*size, m_clock.now(), std::nullopt});
            ++measured;
            measuredBytes += *size;
            m_activities.updateProgress(activity, name, measured, measuredBytes);
        }
        // Announced even without a new size, so a waiting view can stop waiting: it gets the older
        // cached size, expired or not, or else 0.
        const auto stored = m_cache.constFind(key);
        announce(path, stored != m_cache.cend() ? stored->size : 0);
    }
    if (!token->isCancelled())
        m_activities.completeActivity(activity);
}

// --- entries ---

void FolderSizeCache::invalidate(const QString& key)
{
    // A walk still running is not stopped and may store its result afterwards.
    m_cache.remove(key);
}

void FolderSizeCache::clear()
{
    m_cache.clear();
}

std::optional<FolderSizeCache::Entry> FolderSizeCache::entry(const QString& key) const
{
    const auto found = m_cache.constFind(key);
    if (found == m_cache.cend())
        return std::nullopt;
    return *found;
}

bool FolderSizeCache::isFresh(const Entry& entry) const
{
    // An entry exactly ttl old is already stale.
    return m_clock.now() - entry.computedAt < ttl;
}

void FolderSizeCache::announce(const QString& path, qint64 size)
{
    m_notifications.post(didUpdateNotification, nullptr,
                         {{QStringLiteral("path"), path}, {QStringLiteral("size"), size}});
}
