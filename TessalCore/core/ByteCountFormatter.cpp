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
    if (!number.contains(QLatin1Char('.')))
        return number;
    while (number.endsWith(QLatin1Char('0')))
        number.chop(1);
    if (number.endsWith(QLatin1Char('.')))
        number.chop(1);
    return number;
}

QString magnitudeText(quint64 bytes, double base)
{
    if (bytes == 1)
        return QStringLiteral("1 byte");
    if (double(bytes) < base)
        return QStringLiteral("%1 bytes").arg(bytes);
    double value = double(bytes);
    for (const Unit* unit = std::begin(kUnits);; ++unit) {
        value /= base;
        const double scale = std::pow(10.0, unit->decimals);
        const double rounded = std::round(value * scale) / scale;
        if (rounded < base || unit + 1 == std::end(kUnits))
            return withoutTrailingZeros(QString::number(rounded, 'f', unit->decimals)) + QLatin1Char(' ')
                + QLatin1String(unit->name);
    }
}

}  // namespace

QString formatByteCount(qint64 bytes)
{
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
