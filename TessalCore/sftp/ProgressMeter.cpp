/*
 * Splits raw tool output into pieces and turns each into at most one fraction. fractions() prefers
 * the byte count from meterBytes(), which is finer than a whole percent, and falls back to the
 * printed percentage.
 */
#include "TessalCore/sftp/ProgressMeter.h"

#include "TessalCore/core/StrictUtf8.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace ProgressMeter {

QList<double> fractions(const QByteArray& chunk, qint64 total)
{
    const std::optional<QString> text = decodeStrictUtf8(chunk);
    if (!text)
        return {};
    static const QRegularExpression percentage(QStringLiteral("([0-9]{1,3})%"));
    static const QRegularExpression breaks(QStringLiteral("[\r\n]"));
    QList<double> values;
    for (const QString& piece : text->split(breaks)) {
        std::optional<double> value;
        for (const QRegularExpressionMatch& match : percentage.globalMatch(piece)) {
            const int number = match.captured(1).toInt();
            // A number above 100 is skipped, not clamped: "40% 150%" gives 0.4.
            if (number <= 100)
                value = number / 100.0;
        }
        if (total > 0) {
            // "45% 512KB" with a total of 1048576 gives 524288 / 1048576 = 0.5, not 0.45.
            if (const std::optional<qint64> bytes = meterBytes(piece))
                value = double(*bytes) / double(total);
        }
        if (value)
            values.append(std::min(1.0, *value));
    }
    return values;
}

std::optional<qint64> meterBytes(const QString& text)
{
    static const QRegularExpression meter(QStringLiteral("[0-9]{1,3}%\\s+([0-9]+)([KMGT]?)B?"));
    QRegularExpressionMatch last;
    for (const QRegularExpressionMatch& match : meter.globalMatch(text))
        last = match;
    if (!last.hasMatch())
        return std::nullopt;
    bool fits = false;
    const qint64 count = last.captured(1).toLongLong(&fits);
    if (!fits)
        return std::nullopt;
    static const QString units = QStringLiteral("KMGT");
    const qsizetype unit = units.indexOf(last.captured(2));
    // The empty unit needs its own test because indexOf() finds an empty string at 0, the place of
    // K.
    if (last.captured(2).isEmpty() || unit < 0)
        return count;
    const int shift = 10 * int(unit + 1);
    // Checked before the shift, which could overflow. T shifts by 40, so 8388607T still fits and
    // 8388608T gives nothing.
    if (count > (std::numeric_limits<qint64>::max() >> shift))
        return std::nullopt;
    return count << shift;
}

}  // namespace ProgressMeter
