/*
 * Resolves a named colour in two stages: first as a palette role with an opacity, and failing that
 * as a fixed hue chosen by how dark the palette is. The one-argument systemColor passes the
 * current application palette to the other overload, so both follow the same path. Nothing is
 * cached between calls.
 */
#include "Quillmast/ui/theme/SystemColors.h"

#include <QGuiApplication>
#include <QPalette>

#include <optional>

namespace {

// The alpha sets how strongly the role's colour shows, which lets one role serve several names:
// WindowText gives label at 1.0, secondaryLabel at 0.5 and separator at 0.1.
struct PaletteColor
{
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    double alpha;
};

struct FixedHue
{
    QRgb light;
    QRgb dark;
};

// The one place where a named colour meets a palette role.
std::optional<PaletteColor> paletteColor(SystemColor color)
{
    switch (color) {
    case SystemColor::windowBackground: return PaletteColor{QPalette::Active, QPalette::Window, 1.0};
    case SystemColor::label: return PaletteColor{QPalette::Active, QPalette::WindowText, 1.0};
    case SystemColor::secondaryLabel: return PaletteColor{QPalette::Active, QPalette::WindowText, 0.5};
    case SystemColor::tertiaryLabel: return PaletteColor{QPalette::Active, QPalette::WindowText, 0.26};
    case SystemColor::separator: return PaletteColor{QPalette::Active, QPalette::WindowText, 0.1};
    case SystemColor::selectedContentBackground:
        return PaletteColor{QPalette::Active, QPalette::Highlight, 1.0};
    case SystemColor::unemphasizedSelectedContentBackground:
        return PaletteColor{QPalette::Active, QPalette::Midlight, 1.0};
    case SystemColor::controlAccent: return PaletteColor{QPalette::Active, QPalette::Highlight, 1.0};
    case SystemColor::alternatingContentBackground:
        return PaletteColor{QPalette::Active, QPalette::AlternateBase, 1.0};
    // No entry means the caller goes on to fixedHue. A new palette-based name left out of this
    // switch would therefore come out as that function's default grey, with no error.
    default: return std::nullopt;
    }
}

FixedHue fixedHue(SystemColor color)
{
    switch (color) {
    case SystemColor::systemBlue: return {qRgb(0, 122, 255), qRgb(10, 132, 255)};
    case SystemColor::systemGreen: return {qRgb(40, 205, 65), qRgb(50, 215, 75)};
    case SystemColor::systemRed: return {qRgb(255, 59, 48), qRgb(255, 69, 58)};
    case SystemColor::systemOrange: return {qRgb(255, 149, 0), qRgb(255, 159, 10)};
    case SystemColor::systemPurple: return {qRgb(175, 82, 222), qRgb(191, 90, 242)};
    case SystemColor::systemYellow: return {qRgb(255, 204, 0), qRgb(255, 214, 10)};
    case SystemColor::systemTeal: return {qRgb(48, 176, 199), qRgb(64, 200, 224)};
    case SystemColor::systemBrown: return {qRgb(162, 132, 94), qRgb(172, 142, 104)};
    // systemGray has no case of its own and is answered here.
    default: return {qRgb(142, 142, 147), qRgb(152, 152, 157)};
    }
}

}  // namespace

QColor systemColor(SystemColor color)
{
    return systemColor(color, QGuiApplication::palette());
}

QColor systemColor(SystemColor color, const QPalette& palette)
{
    if (const std::optional<PaletteColor> entry = paletteColor(color)) {
        QColor result = palette.color(entry->group, entry->role);
        // Replaces any alpha the palette colour had rather than multiplying it.
        result.setAlphaF(float(entry->alpha));
        return result;
    }
    const FixedHue hue = fixedHue(color);
    return QColor::fromRgb(isDarkPalette(palette) ? hue.dark : hue.light);
}

bool isDarkPalette(const QPalette& palette)
{
    // Lightness runs from 0 to 255, so a window grey of 127 counts as dark and 128 as light. Only
    // the active group's window colour decides.
    return palette.color(QPalette::Active, QPalette::Window).lightness() < 128;
}
