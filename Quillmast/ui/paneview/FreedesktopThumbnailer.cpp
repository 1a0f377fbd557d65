#include "Quillmast/ui/paneview/FreedesktopThumbnailer.h"

#include "Quillmast/model/paneview/ThumbnailKeys.h"
#include "Quillmast/model/preview/RegularFileDevice.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/platform/AppPaths.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int normalSize = 128;
constexpr int largeSize = 256;

struct SourceStamp
{
    qint64 mtime = 0;
    qint64 size = 0;
};

// A FIFO or a device has no picture to read and must not hold a thread.
bool openRegular(const QString& path, QFile& file, struct stat& status)
{
    try {
        RegularFileDevice::open(file, path, status);
        return true;
    } catch (const TessalError&) {
        return false;
    }
}

int flavourSize(int pixelSize)
{
    return pixelSize <= normalSize ? normalSize : largeSize;
}

QImage fitted(QImage image, int pixelSize)
{
    if (image.width() <= pixelSize && image.height() <= pixelSize)
        return image;
    return image.scaled(pixelSize, pixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// A stored thumbnail whose keys still describe the file; a stale one is not decoded.
QImage storedThumbnail(const QString& thumbnailPath, const QString& uri, const SourceStamp& stamp)
{
    QFile file;
    struct stat status;
    if (!openRegular(thumbnailPath, file, status))
        return {};
    const QByteArray png = file.readAll();
    if (!ThumbnailKeys::read(png).describe(uri, stamp.mtime, stamp.size))
        return {};
    return QImage::fromData(png, "png");
}

QImage scaledRead(QFile& file, int flavour)
{
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // The decoder scales while it reads (JPEG decodes at a fraction of the size).
    if (size.isValid() && (size.width() > flavour || size.height() > flavour))
        reader.setScaledSize(size.scaled(flavour, flavour, Qt::KeepAspectRatio));
    return reader.read();
}

// Written beside its place and renamed over it, so that a reader never sees
// half a file; mode 0600 as the freedesktop thumbnail rules ask.
void store(const QString& thumbnailPath, QImage image, const QString& uri, const SourceStamp& stamp)
{
    // On the picture, not the writer, whose text option splits keys at their first colon.
    image.setText(ThumbnailKeys::uriKey, uri);
    image.setText(ThumbnailKeys::mtimeKey, QString::number(stamp.mtime));
    image.setText(ThumbnailKeys::sizeKey, QString::number(stamp.size));
    image.setText(QStringLiteral("Software"), QStringLiteral("Quillmast"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // zlib's fastest level: a thumbnail is small, and writing it is most of its cost.
    writer.setQuality(80);
    if (!writer.write(image))
        return;

    const QByteArray target = PathCodec::encode(thumbnailPath);
    const QByteArray folder = target.left(target.lastIndexOf('/'));
    const QByteArray root = folder.left(folder.lastIndexOf('/'));
    ::mkdir(root.constData(), 0700);
    ::mkdir(folder.constData(), 0700);
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    const bool complete = written == bytes.size() && ::close(fd) == 0;
    if (!complete || ::rename(temporary.constData(), target.constData()) != 0)
        ::unlink(temporary.constData());
}

}  // namespace

FreedesktopThumbnailer::FreedesktopThumbnailer(QString root)
    : m_root(std::move(root))
{
}

QString FreedesktopThumbnailer::defaultRoot()
{
    // The shared cache folder is the parent of the application's own.
    QString cache = AppPaths::cacheDir();
    cache.truncate(cache.lastIndexOf(QLatin1Char('/')));
    return cache + QStringLiteral("/thumbnails");
}

// Escaped as GLib escapes file URIs, so that the other desktop applications
// name the same file by the same digest.
QString FreedesktopThumbnailer::uriOf(const QString& path)
{
    const QByteArray encoded = PathCodec::encode(path).toPercentEncoding("/-._~!$&'()*+,=:@");
    return QStringLiteral("file://") + QString::fromLatin1(encoded);
}

QString FreedesktopThumbnailer::thumbnailPath(const QString& path, int pixelSize) const
{
    const QString flavour
        = flavourSize(pixelSize) == normalSize ? QStringLiteral("normal") : QStringLiteral("large");
    const QByteArray digest = QCryptographicHash::hash(uriOf(path).toLatin1(), QCryptographicHash::Md5);
    return m_root + QLatin1Char('/') + flavour + QLatin1Char('/') + QString::fromLatin1(digest.toHex())
        + QStringLiteral(".png");
}

QImage FreedesktopThumbnailer::thumbnail(const QString& path, int pixelSize) const
{
    QFile source;
    struct stat status;
    if (!openRegular(path, source, status))
        return {};
    const SourceStamp stamp{qint64(status.st_mtim.tv_sec), qint64(status.st_size)};
    const QString uri = uriOf(path);
    const QString stored = thumbnailPath(path, pixelSize);
    QImage image = storedThumbnail(stored, uri, stamp);
    if (image.isNull()) {
        image = scaledRead(source, flavourSize(pixelSize));
        if (image.isNull())
            return {};
        store(stored, image, uri, stamp);
    }
    return fitted(std::move(image), pixelSize);
}
