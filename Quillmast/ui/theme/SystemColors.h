#pragma once

#include <QColor>

class QPalette;

// The desktop's named colours that themes and views use. Colours of the
// text and backgrounds come from the application palette (Fusion with our
// light and dark palettes), so they follow the light or dark look; the
// signal hues are fixed, with a brighter variant on dark palettes.
enum class SystemColor {
    windowBackground,
    label,
    secondaryLabel,
    tertiaryLabel,
    separator,
    selectedContentBackground,
    unemphasizedSelectedContentBackground,
    controlAccent,
    // The background of every other list row.
    alternatingContentBackground,
    systemBlue,
    systemGreen,
    systemRed,
    systemOrange,
    systemPurple,
    systemYellow,
    systemGray,
    systemTeal,
    systemBrown,
};

// The colour now, from the application palette.
QColor systemColor(SystemColor color);
QColor systemColor(SystemColor color, const QPalette& palette);
// Whether the palette is the dark look, by the lightness of its window.
bool isDarkPalette(const QPalette& palette);
