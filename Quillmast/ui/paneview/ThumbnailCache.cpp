/*
 * Answers from memory when it can, and otherwise queues the asker and has a worker make the
 * picture. The worker touches only the thumbnailer, a path and a pixel count; its image comes back
 * to finish on this object's thread, which alone uses the caches and the waiting list, so they
 * need no lock. A key moves from pending to either remembered or failed.
 */
#include "Quillmast/ui/paneview/ThumbnailCache.h"

#include "Quillmast/ui/paneview/FreedesktopThumbnailer.h"
#include "TessalCore/core/FileItem.h"

#include <QCoreApplication>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

namespace {

QString extensionOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // The dot must lie beyond the first character of the file name: "/a/b.PNG" gives "png", while
    // "/a/.png" and "/a.b/c" give nothing.
    return dot > slash + 1 ? path.mid(dot + 1).toLower() : QString();
}

}  // namespace

ThumbnailCache::ThumbnailCache(const QString& root, QObject* parent)
    : QObject(parent)
    , m_thumbnailer(std::make_shared<const FreedesktopThumbnailer>(
          root.isEmpty() ? FreedesktopThumbnailer::defaultRoot() : root))
{
    // Decoding is CPU work: one thread per core, apart from the I/O pool.
    m_pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
}

ThumbnailCache::~ThumbnailCache()
{
    // Drops the generations not yet started, then waits for the running ones.
    m_pool.clear();
    m_pool.waitForDone();
}

ThumbnailCache& ThumbnailCache::shared()
{
    // Goes with the application, whose pictures it holds.
    static ThumbnailCache* instance = new ThumbnailCache(QString(), qApp);
    return *instance;
}

bool ThumbnailCache::isImageFile(const QString& path)
{
    static const QSet<QString> extensions{
        QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("gif"),
        QStringLiteral("bmp"),  QStringLiteral("tiff"), QStringLiteral("tif"), QStringLiteral("webp"),
        QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("ico"), QStringLiteral("icns")};
    return extensions.contains(extensionOf(path));
}

QString ThumbnailCache::key(const FileItem& item, QSizeF size)
{
    return QStringLiteral("%1_%2x%3@%4:%5")
        .arg(item.path())
        .arg(qint64(size.width()))
        .arg(qint64(size.height()))
        .arg(item.modificationDate().toMSecsSinceEpoch())
        .arg(item.size());
}

std::optional<QPixmap> ThumbnailCache::thumbnail(const FileItem& item, QSizeF size, QObject* context,
                                                 Completion completion)
{
    const QString key = ThumbnailCache::key(item, size);
    // On a hit the completion is not called; the returned pixmap is the whole answer.
    if (const QPixmap* cached = m_cache.object(key))
        return *cached;
    if (m_failed.contains(key))
        return std::nullopt;
    const auto pending = m_pending.find(key);
    if (pending != m_pending.end()) {
        pending->append(Waiter{context, std::move(completion)});
        return std::nullopt;
    }
    m_pending.insert(key, {Waiter{context, std::move(completion)}});
    ++m_generations;
    // Twice the longer side: 128 by 96 asks for 256 pixels.
    const int pixels = int(2 * std::max(size.width(), size.height()));
    QtConcurrent::run(&m_pool, [thumbnailer = m_thumbnailer, path = item.path(), pixels] {
        return thumbnailer->thumbnail(path, pixels);
    }).then(this, [this, key, size](const QImage& image) { finish(key, image, size); });
    return std::nullopt;
}

void ThumbnailCache::finish(const QString& key, const QImage& image, QSizeF size)
{
    std::optional<QPixmap> result;
    if (image.isNull()) {
        // QCache owns what it is given and drops old entries when full, so a failed key pushed out
        // by later ones can be tried again.
        m_failed.insert(key, new bool(true));
    } else {
        QPixmap pixmap = QPixmap::fromImage(image);
        // Drawn from twice the pixels, shown at the requested size.
        pixmap.setDevicePixelRatio(std::max(
            1.0, double(std::max(image.width(), image.height())) / std::max(size.width(), size.height())));
        m_cache.insert(key, new QPixmap(pixmap));
        result = pixmap;
    }
    // Taken out before the calls, since a completion may ask for thumbnails and so change
    // m_pending.
    const QList<Waiter> waiters = m_pending.take(key);
    for (const Waiter& waiter : waiters) {
        if (waiter.context && waiter.completion)
            waiter.completion(result);
    }
}

void ThumbnailCache::clearCache()
{
    // A generation still running puts its picture into the emptied cache when it ends.
    m_cache.clear();
}
