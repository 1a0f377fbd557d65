#pragma once

#include <QObject>
#include <QSet>

#include <memory>
#include <optional>

class PageCache;

// A file the viewer shows, read page by page through a bounded PageCache.
// The GUI thread asks for the bytes it is about to draw: kept pages answer
// at once, missing ones are read on the preview pool and announced by
// pagesArrived, so drawing never waits for the disk. GUI thread only; the
// cache itself is shared with the workers that search and index the file.
class PagedFile : public QObject
{
    Q_OBJECT

public:
    // 16 MiB of pages.
    static constexpr int defaultMaxPages = 256;

    explicit PagedFile(std::shared_ptr<PageCache> cache, QObject* parent = nullptr);
    ~PagedFile() override;

    // Opens path; blocking (the preview pool's work), throws TessalError.
    static std::shared_ptr<PageCache> openCache(const QString& path, int maxPages = defaultMaxPages);

    const std::shared_ptr<PageCache>& cache() const { return m_cache; }
    qint64 size() const;

    // Bytes [offset, offset + length) clipped to the file when every page
    // of them is kept; otherwise none, and the missing pages are read.
    std::optional<QByteArray> bytes(qint64 offset, qint64 length);

Q_SIGNALS:
    void pagesArrived();
    // A read failed or found the file shorter than at opening.
    void readFailed(const QString& message);

private:
    void fetch(qint64 page);

    std::shared_ptr<PageCache> m_cache;
    QSet<qint64> m_fetching;
    // Pages whose read failed draw as empty instead of being asked for again.
    QSet<qint64> m_failed;
    bool m_toldShrink = false;
};
