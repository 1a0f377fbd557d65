/*
 * Turns byte counts into short texts. The public functions split off the sign and choose the base,
 * 1000 or 1024; unitText then climbs the unit table until the rounded number fits.
 */
#include "TessalCore/core/ByteCountFormatter.h"

#include <QString>

#include <cmath>
#include <iterator>

namespace {

struct Unit
{
    const char* name;
    int decimals;
};

constexpr Unit kUnits[] = {{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}};

QString withoutTrailingZeros(QString number)
{
    // Without a point the zeros are digits that count: "10" must not become "1".
    if (!number.contains(QLatin1Char('.')))
        return number;
    while (number.endsWith(QLatin1Char('0')))
        number.chop(1);
    if (number.endsWith(QLatin1Char('.')))
        number.chop(1);
    return number;
}

QString unitText(quint64 bytes, double base, const Unit* last)
{
    double value = double(bytes);
    for (const Unit* unit = std::begin(kUnits);; ++unit) {
        value /= base;
        const double scale = std::pow(10.0, unit->decimals);
        const double rounded = std::round(value * scale) / scale;
        // Tests the rounded value, not the exact one: 999950 bytes are 999.95 KB, which rounds to
        // 1000, so the loop goes on and gives "1 MB". The last unit takes whatever remains,
        // however large.
        if (rounded < base || unit == last)
            return withoutTrailingZeros(QString::number(rounded, 'f', unit->decimals)) + QLatin1Char(' ')
                + QLatin1String(unit->name);
    }
}

QString magnitudeText(quint64 bytes, double base)
{
    if (bytes == 1)
        return QStringLiteral("1 byte");
    if (double(bytes) < base)
        return QStringLiteral("%1 bytes").arg(bytes);
    return unitText(bytes, base, std::end(kUnits) - 1);
}

}  // namespace

QString formatByteCount(qint64 bytes)
{
    // Negated as unsigned, because the smallest qint64 has no positive counterpart.
    if (bytes < 0)
        return QLatin1Char('-') + magnitudeText(0 - quint64(bytes), 1000);
    return magnitudeText(quint64(bytes), 1000);
}

QString formatMemoryByteCount(qint64 bytes)
{
    if (bytes < 0)
        return QLatin1Char('-') + magnitudeText(0 - quint64(bytes), 1024);
    return magnitudeText(quint64(bytes), 1024);
}

QString formatByteCountKBToGB(qint64 bytes)
{
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    // Stopping at GB, the third entry, turns 5 TB into "5000 GB".
    const quint64 magnitude = bytes < 0 ? 0 - quint64(bytes) : quint64(bytes);
    // Below one kilobyte the smallest unit still shows one.
    const QString text = magnitude < 1000 ? QStringLiteral("1 KB") : unitText(magnitude, 1000, &kUnits[2]);
    return bytes < 0 ? QLatin1Char('-') + text : text;
}
