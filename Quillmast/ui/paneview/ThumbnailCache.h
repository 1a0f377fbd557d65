#pragma once

#include <QCache>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

class FileItem;
class FreedesktopThumbnailer;

// The thumbnails of picture files that panes show, made on workers and
// remembered. A thumbnail is keyed by the file's path, modification time and
// size as well as the requested size, so a changed file never shows a stale
// picture. One generation runs per key however many views ask; each asker
// hears the result on the GUI thread, in the order they asked. A key whose
// generation produced nothing is not tried again. Requests on the GUI
// thread only.
class ThumbnailCache : public QObject
{
    Q_OBJECT

public:
    using Completion = std::function<void(const std::optional<QPixmap>&)>;

    // Thumbnails are read from and written to root (the desktop's shared
    // folder by default); the generations share threads of their own.
    explicit ThumbnailCache(const QString& root = QString(), QObject* parent = nullptr);
    ~ThumbnailCache() override;

    // The application's instance.
    static ThumbnailCache& shared();

    // Whether the path's extension, ignoring case, names a picture format.
    static bool isImageFile(const QString& path);
    // "<path>_<w>x<h>@<mtime ms>:<bytes>": fractions of the size cut off.
    static QString key(const FileItem& item, QSizeF size);

    // The remembered thumbnail of item at size (in pixels, drawn from a
    // picture twice as large), or nothing. Then, unless this key failed
    // before, completion runs later with the result, as long as context lives.
    std::optional<QPixmap> thumbnail(const FileItem& item, QSizeF size, QObject* context,
                                     Completion completion);
    // Forgets the thumbnails; failures and waiting askers stay.
    void clearCache();

    // How many generations were started; for tests of the coalescing.
    int generationCount() const { return m_generations; }

private:
    struct Waiter
    {
        QPointer<QObject> context;
        Completion completion;
    };

    void finish(const QString& key, const QImage& image, QSizeF size);

    std::shared_ptr<const FreedesktopThumbnailer> m_thumbnailer;
    QThreadPool m_pool;
    QCache<QString, QPixmap> m_cache{500};
    QCache<QString, bool> m_failed{2000};
    QHash<QString, QList<Waiter>> m_pending;
    int m_generations = 0;
};
