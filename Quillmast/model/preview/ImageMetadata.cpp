/*
 * Formats an exposure time and a position as text.
 */
#include "Quillmast/model/preview/ImageMetadata.h"

#include <cmath>
#include <limits>

std::optional<QString> ImageMetadata::exposureText(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return std::nullopt;
    if (seconds >= 1)
        return QString::asprintf("%.1f sec", seconds);
    const double reciprocal = 1.0 / seconds;
    // A tiny time can make the reciprocal infinite or too large for the cast below.
    if (!std::isfinite(reciprocal) || reciprocal >= double(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    // The cast drops the fraction: 0.3 s has the reciprocal 3.33 and gives "1/3 sec".
    return QStringLiteral("1/%1 sec").arg(qint64(reciprocal));
}

QString ImageMetadata::coordinatesText(const Position& position)
{
    return QString::asprintf("%.4f\u00B0 ", position.latitude)
        + position.latitudeRef.value_or(QStringLiteral("N"))
        + QString::asprintf(", %.4f\u00B0 ", position.longitude)
        + position.longitudeRef.value_or(QStringLiteral("E"));
}
