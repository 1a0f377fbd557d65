/*
 * Decodes a picture file at a bounded size and gathers what the information rows need. The size
 * stated in the file is read first, because it decides whether the decoder is asked for a smaller
 * picture. Colour model and depth are then taken from the decoded image, not from the file.
 */
#include "Quillmast/ui/preview/PreviewImage.h"

#include "Quillmast/model/preview/ImageMetadataReader.h"
#include "Quillmast/model/preview/RegularFileDevice.h"
#include "TessalCore/core/TessalError.h"

#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPixelFormat>

#include <algorithm>
#include <cmath>

double PreviewImage::thumbnailBound(double contentWidth, double scale)
{
    // Width 264 at scale 2 gives 496; at scale 1 the 248 is raised to 400.
    return std::max((contentWidth - 16) * scale, minimumBound);
}

int PreviewImage::shownWidth(int contentWidth, int scrollBarRoom)
{
    // Width 280 with a 14 point scroll bar gives 250; the lower limit of 1 keeps a very narrow
    // panel from asking for an empty picture.
    return std::clamp(contentWidth - scrollBarRoom - 16, 1, maximumWidth);
}

std::optional<PreviewImage> PreviewImage::load(const QString& path, double maxPixels)
{
    QFile file;
    try {
        RegularFileDevice::open(file, path);
    } catch (const TessalError&) {
        return std::nullopt;
    }
    QImageReader reader(&file, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoTransform(true);
    PreviewImage loaded;
    const QSize full = reader.size();
    if (full.isValid())
        loaded.pixelSize = full;
    if (full.isValid() && std::max(full.width(), full.height()) > maxPixels) {
        // 4000 by 3000 with a bound of 500 gives scale 0.125 and so 500 by 375. The lower limit of
        // 1 keeps a long thin picture from losing a side. The scaled size must be set before
        // read().
        const double scale = maxPixels / std::max(full.width(), full.height());
        reader.setScaledSize(
            QSize(std::max(1, int(full.width() * scale)), std::max(1, int(full.height() * scale))));
    }
    loaded.image = reader.read();
    if (loaded.image.isNull())
        return std::nullopt;
    const QPixelFormat format = loaded.image.pixelFormat();
    const bool grey = format.colorModel() == QPixelFormat::Grayscale || loaded.image.isGrayscale();
    loaded.colorModel = grey ? QStringLiteral("Gray") : QStringLiteral("RGB");
    // Greyscale formats report their whole pixel and a palette of greys 8 bits; otherwise the red
    // channel counts, so a 32-bit RGB picture says 8.
    loaded.bitDepth = format.colorModel() == QPixelFormat::Grayscale ? int(format.bitsPerPixel())
        : grey && format.colorModel() == QPixelFormat::Indexed       ? 8
                                                                     : int(format.redSize());
    if (loaded.bitDepth <= 0)
        loaded.bitDepth = 8;
    loaded.hasAlpha = loaded.image.hasAlphaChannel();
    if (loaded.image.colorSpace().isValid())
        loaded.colorProfile = loaded.image.colorSpace().description();
    loaded.metadata = ImageMetadataReader::read(path);
    return loaded;
}

QString PreviewImage::dimensionText() const
{
    // The decoded image may be scaled down, so its own size serves only when the file states none.
    const QSize size = pixelSize.value_or(image.size());
    if (size.isEmpty())
        return {};
    return QStringLiteral("%1 \u00D7 %2").arg(size.width()).arg(size.height());
}
