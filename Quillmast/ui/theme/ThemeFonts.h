#pragma once

#include <QFont>
#include <QList>
#include <QString>

// Fonts of the themes. Sizes are in device-independent pixels, the unit of
// every row height and column width, so a 13-pixel list font sits in a
// 22-pixel row whatever the screen's dots per inch.
namespace ThemeFonts {

// The desktop's own font at that size and weight.
QFont systemFont(double size, QFont::Weight weight);
// The desktop's fixed-pitch font at that size and weight.
QFont monospacedSystemFont(double size, QFont::Weight weight);
// One step of a font chain: a family, optionally one of its styles, at a size.
struct FontStep
{
    QString family;
    QString style;
    double size;
};

// The first step whose family (and style) is installed, else the fallback.
// Nothing is bundled: the chains only find what the desktop has.
QFont firstInstalled(const QList<FontStep>& steps, const QFont& fallback);
// A font's size in pixels, whether it was given in pixels or in points.
double size(const QFont& font);
// The font at another size, in pixels.
QFont resized(QFont font, double size);

}  // namespace ThemeFonts
