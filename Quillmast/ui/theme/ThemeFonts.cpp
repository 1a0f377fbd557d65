/*
 * Finds fonts in Qt's font database and gives each one found a pixel size through resized, the
 * last step of every lookup. The fallback of firstInstalled is returned as it came, so its size is
 * up to the caller.
 */
#include "Quillmast/ui/theme/ThemeFonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace ThemeFonts {

QFont systemFont(double size, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setWeight(weight);
    return resized(font, size);
}

QFont monospacedSystemFont(double size, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setWeight(weight);
    return resized(font, size);
}

QFont firstInstalled(const QList<FontStep>& steps, const QFont& fallback)
{
    const QStringList families = QFontDatabase::families();
    for (const FontStep& step : steps) {
        if (!families.contains(step.family, Qt::CaseInsensitive))
            continue;
        if (step.style.isEmpty())
            return resized(QFont(step.family), step.size);
        // The 12 points only satisfy the call; resized replaces them with the step's pixels.
        if (QFontDatabase::styles(step.family).contains(step.style, Qt::CaseInsensitive))
            return resized(QFontDatabase::font(step.family, step.style, 12), step.size);
    }
    return fallback;
}

double size(const QFont& font)
{
    // pixelSize is -1 for a font set in points. Then 10 points at 96 dots per inch give 10 * 96 /
    // 72, about 13.3 pixels.
    if (font.pixelSize() > 0)
        return font.pixelSize();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return font.pointSizeF() * dpi / 72.0;
}

QFont resized(QFont font, double size)
{
    // Qt takes whole pixel sizes above zero, so 12.6 becomes 13 and 0.2 becomes 1.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    return font;
}

}  // namespace ThemeFonts
