/*
 * Converts between colours and six-digit codes, and measures and repairs the contrast of text on a
 * background. Reading a code trims it, scans it into one number and splits that into bytes. The
 * contrast side reduces each colour to a luminance, compares two of them as a ratio, and blends
 * towards black or white until the ratio is high enough. Everything here is a pure function
 * without shared state.
 */
#include "Quillmast/ui/theme/ColorCodes.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace ColorCodes {

namespace {

// Strips whatever is neither letter nor digit from both ends, so " #1f3568 " gives "1f3568"; text
// made only of such characters gives an empty string.
QString trimmedCode(const QString& code)
{
    qsizetype start = 0;
    qsizetype end = code.size();
    while (start < end && !code.at(start).isLetterOrNumber())
        ++start;
    while (end > start && !code.at(end - 1).isLetterOrNumber())
        --end;
    return code.mid(start, end - start);
}

// The caller passes six characters, so the value is at most 0xFFFFFF and cannot overflow.
quint64 scanHex(const QString& text)
{
    quint64 value = 0;
    for (const QChar c : text) {
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (digit < 0)
            break;
        value = value * 16 + quint64(digit);
    }
    return value;
}

// Undoes the sRGB transfer curve, because luminance has to be summed from linear light.
double linear(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

// Ignores the alpha of both colours and returns an opaque one; fraction 0 gives from, 1 gives to.
QColor blend(const QColor& from, const QColor& to, double fraction)
{
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * fraction),
                            float(a.greenF() + (b.greenF() - a.greenF()) * fraction),
                            float(a.blueF() + (b.blueF() - a.blueF()) * fraction));
}

}  // namespace

QColor colorFromHex(const QString& code)
{
    const QString trimmed = trimmedCode(code);
    if (trimmed.size() != 6)
        return QColor(0, 0, 0);
    const quint64 value = scanHex(trimmed);
    return QColor(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 keeps the divisor above zero for black: white on black is 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QString hexString(const QColor& color)
{
    // An extended colour can carry components that are no number at all.
    if (!color.isValid() || !std::isfinite(color.redF()) || !std::isfinite(color.greenF())
        || !std::isfinite(color.blueF()))
        return QStringLiteral("000000");
    const QColor rgb = color.toRgb();
    // Cuts rather than rounds: 0.67 * 255 is about 170.8 and gives "AA".
    const auto channel
        = [](float value) { return QStringLiteral("%1").arg(int(value * 255), 2, 16, QLatin1Char('0')); };
    return (channel(rgb.redF()) + channel(rgb.greenF()) + channel(rgb.blueF())).toUpper();
}

QColor readable(const QColor& candidate, const QColor& background, double minimumRatio)
{
    if (background.alphaF() <= 0.9)
        return candidate;
    // A translucent candidate is judged by the colour it makes on the background, yet returned
    // with its own alpha if it passes.
    const QColor composite = blend(background, candidate, candidate.alphaF());
    if (contrastRatio(composite, background) >= minimumRatio)
        return candidate;
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    const QColor target = contrastRatio(black, background) > contrastRatio(white, background) ? black : white;
    // Steps of 5 percent keep the result near the candidate. Black on black with a ratio of 4.5
    // goes towards white: step 9 reaches about 4.4, step 10 about 5.3, so mid grey is returned.
    for (int step = 1; step <= 20; ++step) {
        const QColor blended = blend(composite, target, step / 20.0);
        if (contrastRatio(blended, background) >= minimumRatio)
            return blended;
    }
    return target;
}

}  // namespace ColorCodes
