/*
 * Hands the GUI thread bytes from kept pages and has missing ones read in the background. bytes
 * calls fetch for a missing page, a pool worker fills the shared PageCache, and a queued call then
 * updates the page sets and emits pagesArrived, upon which the caller asks again. m_fetching and
 * m_failed are touched only in bytes, fetch and that queued call, so they need no lock.
 */
#include "Quillmast/model/viewer/PagedFile.h"

#include "Quillmast/model/preview/PreviewPool.h"
#include "Quillmast/model/viewer/PageCache.h"
#include "TessalCore/core/TessalError.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>

PagedFile::PagedFile(std::shared_ptr<PageCache> cache, QObject* parent)
    : QObject(parent)
    , m_cache(std::move(cache))
{
}

PagedFile::~PagedFile() = default;

std::shared_ptr<PageCache> PagedFile::openCache(const QString& path, int maxPages)
{
    return std::make_shared<PageCache>(path, maxPages);
}

qint64 PagedFile::size() const
{
    return m_cache->size();
}

std::optional<QByteArray> PagedFile::bytes(qint64 offset, qint64 length)
{
    const qint64 end = std::min(size(), offset + length);
    offset = std::max(qint64(0), offset);
    QByteArray result;
    bool complete = true;
    const qint64 pageSize = PageCache::pageSize;
    for (qint64 page = offset / pageSize; page * pageSize < end; ++page) {
        // A failed page is not asked for again. pagesArrived is emitted after failures too, so a
        // redraw would otherwise start the same failing read over and over.
        if (m_failed.contains(page))
            continue;
        const std::optional<QByteArray> kept = m_cache->keptPage(page);
        if (!kept) {
            complete = false;
            // The loop goes on after a miss so that all missing pages of the range are requested
            // in one pass; only the copying stops.
            fetch(page);
            continue;
        }
        if (!complete)
            continue;
        // Offset 131000 with length 200 takes bytes 65464 to 65536 of page 1 and 0 to 128 of page
        // 2.
        const qint64 from = std::max(offset, page * pageSize) - page * pageSize;
        const qint64 to = std::min(end - page * pageSize, qint64(kept->size()));
        if (from < to)
            result.append(kept->constData() + from, to - from);
    }
    if (!complete)
        return std::nullopt;
    return result;
}

void PagedFile::fetch(qint64 page)
{
    // Repeated draws while a read is under way must not queue it again.
    if (m_fetching.contains(page))
        return;
    m_fetching.insert(page);
    QPointer<PagedFile> self(this);
    // The worker holds its own share of the cache, so the descriptor stays open even if this
    // object goes first.
    std::shared_ptr<PageCache> cache = m_cache;
    previewPool()->start([self, cache, page] {
        QString failure;
        try {
            cache->page(page);
        } catch (const TessalError& error) {
            failure = error.errorDescription();
        }
        const bool shrank = cache->shrank();
        // Posted to the application object, which does not depend on this one's life; self is
        // tested only there, on the application's thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, page, failure, shrank] {
                if (!self)
                    return;
                // Removed before pagesArrived, so that a handler asking again can fetch the page
                // if it has been evicted meanwhile.
                self->m_fetching.remove(page);
                if (!failure.isEmpty())
                    self->m_failed.insert(page);
                if (!failure.isEmpty())
                    Q_EMIT self->readFailed(failure);
                else if (shrank && !self->m_toldShrink) {
                    // Told once, since shrank stays true for every later read.
                    self->m_toldShrink = true;
                    Q_EMIT self->readFailed(
                        QStringLiteral("The file became shorter while it was shown; the rest is gone."));
                }
                Q_EMIT self->pagesArrived();
            },
            Qt::QueuedConnection);
    });
}
