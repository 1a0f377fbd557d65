// Makes the thumbnails of a folder of pictures, as a pane in icon mode
// does; compare-thumbnails.sh sets it beside a plain reading loop.
//   quillmast-thumbnails --create FOLDER N  make FOLDER with N JPEG photos,
//       unless it holds them already
//   quillmast-thumbnails --cache FOLDER ROOT  the 48-point thumbnails of
//       every picture through the thumbnail cache, stored under ROOT
//   quillmast-thumbnails --plain FOLDER  the same pictures read scaled to
//       the stored size by one QImageReader after the other, on one thread
#include "Quillmast/ui/paneview/ThumbnailCache.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr int storedSize = 128;

QStringList pictures(const QString& folder)
{
    QStringList paths;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
        paths.append(folder + QLatin1Char('/') + name);
    return paths;
}

// Photos of 1600 x 1200 with gradients and noise, so that decoding costs what
// a camera's picture would, only smaller.
int createPhotos(const QString& folder, int count)
{
    const QString done = folder + QStringLiteral("/.complete-%1").arg(count);
    if (QFile::exists(done))
        return 0;
    QDir().mkpath(folder);
    QRandomGenerator random(42);
    for (int index = 0; index < count; ++index) {
        QImage photo(1600, 1200, QImage::Format_RGB32);
        QPainter painter(&photo);
        QLinearGradient gradient(0, 0, 1600, 1200);
        gradient.setColorAt(0, QColor::fromHsv(index * 37 % 360, 200, 240));
        gradient.setColorAt(1, QColor::fromHsv(index * 91 % 360, 180, 60));
        painter.fillRect(photo.rect(), gradient);
        for (int spot = 0; spot < 400; ++spot)
            painter.fillRect(int(random.bounded(1600)), int(random.bounded(1200)), 40, 30,
                             QColor::fromRgb(random.generate()));
        painter.end();
        if (!photo.save(folder + QStringLiteral("/photo-%1.jpg").arg(index, 4, 10, QLatin1Char('0')), "JPG",
                        85))
            return 1;
    }
    QFile marker(done);
    return marker.open(QIODevice::WriteOnly) ? 0 : 1;
}

FileItem itemOf(const QString& path)
{
    struct stat status
    {
    };
    ::stat(PathCodec::encode(path).constData(), &status);
    FileItem item;
    item.setPath(path);
    item.setSize(status.st_size);
    item.setModificationDate(QDateTime::fromSecsSinceEpoch(status.st_mtime));
    return item;
}

int throughCache(const QString& folder, const QString& root)
{
    ThumbnailCache cache(root);
    const QStringList paths = pictures(folder);
    int waiting = int(paths.size());
    int failed = 0;
    QObject context;
    for (const QString& path : paths) {
        const auto done = [&waiting, &failed](const std::optional<QPixmap>& picture) {
            failed += picture ? 0 : 1;
            if (--waiting == 0)
                QCoreApplication::quit();
        };
        if (cache.thumbnail(itemOf(path), QSizeF(48, 48), &context, done))
            --waiting;
    }
    if (waiting > 0)
        QCoreApplication::exec();
    std::printf("%lld thumbnails, %d failed\n", static_cast<long long>(paths.size()), failed);
    return failed == 0 ? 0 : 1;
}

int plainLoop(const QString& folder)
{
    int made = 0;
    for (const QString& path : pictures(folder)) {
        QImageReader reader(path);
        const QSize size = reader.size();
        reader.setScaledSize(size.scaled(storedSize, storedSize, Qt::KeepAspectRatio));
        made += reader.read().isNull() ? 0 : 1;
    }
    std::printf("%d pictures\n", made);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--create"))
        return createPhotos(args.at(2), args.at(3).toInt());
    if (args.size() == 4 && args.at(1) == QLatin1String("--cache"))
        return throughCache(args.at(2), args.at(3));
    if (args.size() == 3 && args.at(1) == QLatin1String("--plain"))
        return plainLoop(args.at(2));
    std::fprintf(stderr,
                 "usage: quillmast-thumbnails --create FOLDER N | --cache FOLDER ROOT | --plain FOLDER\n");
    return 2;
}
