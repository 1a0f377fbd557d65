/*
 * Answers at once from the last measurement and refreshes it in the background. cachedFreeSpace
 * returns what m_cache holds and, if that is stale or for another folder, starts measure, whose
 * signal tells the caller to ask again. m_measuring keeps it to one measurement at a time.
 */
#include "Quillmast/model/window/FreeSpaceCache.h"

#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/async/Background.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/ProviderLocalPath.h"
#include "TessalCore/core/TessalProvider.h"

#include <QLoggingCategory>
#include <QPointer>

#include <sys/statvfs.h>

namespace {

Q_LOGGING_CATEGORY(lcWindow, "qm.window", QtInfoMsg)

// A measurement this young answers again for the same folder.
constexpr std::chrono::seconds kFreshFor{10};

}  // namespace

FreeSpaceCache::FreeSpaceCache(Clock& clock, Query query, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_query(query ? std::move(query) : Query(&FreeSpaceCache::queryFreeSpace))
{
}

std::optional<QString> FreeSpaceCache::localPathOf(const TessalProvider& provider, const QString& path)
{
    // The local disk and the providers built on it (sync folders) use local paths.
    return provider.traits().usesLocalPaths ? path : providerLocalPath(provider, path);
}

qint64 FreeSpaceCache::queryFreeSpace(const QString& localPath)
{
    struct statvfs volume;
    if (::statvfs(PathCodec::encode(localPath).constData(), &volume) != 0)
        return 0;
    // Free to this user: the blocks kept for root are left out.
    return qint64(volume.f_bavail) * qint64(volume.f_frsize);
}

qint64 FreeSpaceCache::cachedFreeSpace(const TessalProvider& provider, const QString& path)
{
    const std::optional<QString> localPath = localPathOf(provider, path);
    if (!localPath)
        return 0;
    if (m_cache && m_cache->path == *localPath && m_clock.now() - m_cache->at < kFreshFor)
        return m_cache->bytes;
    // A request for another folder during a measurement is not queued; it is served when the
    // caller asks again after measured.
    if (!m_measuring)
        measure(*localPath);
    return m_cache ? m_cache->bytes : 0;
}

QCoro::Task<> FreeSpaceCache::measure(QString localPath)
{
    m_measuring = true;
    QPointer<FreeSpaceCache> self(this);
    auto task = onIoPool([query = m_query, localPath] { return query(localPath); });
    qint64 bytes = 0;
    try {
        bytes = co_await task;
    } catch (...) {
        qCDebug(lcWindow) << "free space unknown:" << localPath << UserFacingError::ofCurrent().description;
        // A failure is cached as 0 and, like a real value, answers for 10 seconds.
        bytes = 0;
    }
    if (!self)
        co_return;
    // Flag and cache are updated before the signal, so a slot that calls cachedFreeSpace gets the
    // new value or can start the next measurement.
    m_measuring = false;
    m_cache = Entry{localPath, bytes, m_clock.now()};
    Q_EMIT measured();
}
