/*
 * Supplies the colours, fonts and name markers of the Bridge theme as fixed values. The colours
 * are parsed from hex text on each call and nothing is stored. The bridge() record in
 * BuiltInThemes.cpp holds the same values, so a change here has to be made there as well for the
 * two to agree.
 */
#include "Quillmast/ui/theme/BridgeTheme.h"

#include "Quillmast/ui/theme/ColorCodes.h"
#include "Quillmast/ui/theme/ThemeFonts.h"

QColor BridgeTheme::backgroundColor() const
{
    return ColorCodes::colorFromHex(QStringLiteral("11172B"));
}

QColor BridgeTheme::foregroundColor() const
{
    return ColorCodes::colorFromHex(QStringLiteral("EEF1FA"));
}

QColor BridgeTheme::selectionColor() const
{
    return ColorCodes::colorFromHex(QStringLiteral("1F3568"));
}

QColor BridgeTheme::cursorColor() const
{
    return ColorCodes::colorFromHex(QStringLiteral("5B8CFF"));
}

// The same value as foregroundColor(), so text does not change colour when it is selected.
QColor BridgeTheme::selectedTextColor() const
{
    return ColorCodes::colorFromHex(QStringLiteral("EEF1FA"));
}

QColor BridgeTheme::directoryColor() const
{
    return ColorCodes::colorFromHex(QStringLiteral("5B8CFF"));
}

QColor BridgeTheme::executableColor() const
{
    return ColorCodes::colorFromHex(QStringLiteral("5FD39C"));
}

QColor BridgeTheme::symlinkColor() const
{
    return ColorCodes::colorFromHex(QStringLiteral("8B7CFF"));
}

QColor BridgeTheme::hiddenFileColor() const
{
    return ColorCodes::colorFromHex(QStringLiteral("6B758F"));
}

QColor BridgeTheme::headerColor() const
{
    return ColorCodes::colorFromHex(QStringLiteral("AAB3C8"));
}

QColor BridgeTheme::headerBackgroundColor() const
{
    return ColorCodes::colorFromHex(QStringLiteral("0F1424"));
}

QColor BridgeTheme::borderColor() const
{
    return ColorCodes::colorFromHex(QStringLiteral("1F2942"));
}

QColor BridgeTheme::statusBarBackground() const
{
    return ColorCodes::colorFromHex(QStringLiteral("0D1326"));
}

// Shares its value with hiddenFileColor() and inactiveTabColor(), the theme's muted text.
QColor BridgeTheme::statusBarForeground() const
{
    return ColorCodes::colorFromHex(QStringLiteral("6B758F"));
}

QColor BridgeTheme::activeTabColor() const
{
    return ColorCodes::colorFromHex(QStringLiteral("5B8CFF"));
}

QColor BridgeTheme::inactiveTabColor() const
{
    return ColorCodes::colorFromHex(QStringLiteral("6B758F"));
}

QColor BridgeTheme::functionKeyColor() const
{
    return ColorCodes::colorFromHex(QStringLiteral("5B8CFF"));
}

// Differs from directoryColor(), so the marker stands out from the name beside it; the file marker
// is the one that shares the directory colour.
QColor BridgeTheme::directoryMarkerColor() const
{
    return ColorCodes::colorFromHex(QStringLiteral("FFB547"));
}

QColor BridgeTheme::fileMarkerColor() const
{
    return ColorCodes::colorFromHex(QStringLiteral("5B8CFF"));
}

namespace {

// Regular text at the given size: JetBrains Mono first, else the system's fixed-pitch font at the
// same size, so row and column measures stay close whichever is used.
QFont textFont(double size)
{
    return ThemeFonts::firstInstalled({{QStringLiteral("JetBrains Mono"), QStringLiteral("Regular"), size}},
                                      ThemeFonts::monospacedSystemFont(size, QFont::Normal));
}

}  // namespace

QFont BridgeTheme::font() const
{
    return textFont(13);
}

QFont BridgeTheme::headerFont() const
{
    // The weight is given twice, as a style name for the named font and as a QFont weight for the
    // fallback. Change both together, or the header's weight will depend on which fonts are
    // installed.
    return ThemeFonts::firstInstalled({{QStringLiteral("JetBrains Mono"), QStringLiteral("SemiBold"), 11}},
                                      ThemeFonts::monospacedSystemFont(11, QFont::DemiBold));
}

QFont BridgeTheme::statusFont() const
{
    return textFont(11);
}

QFont BridgeTheme::functionKeyFont() const
{
    return ThemeFonts::firstInstalled({{QStringLiteral("JetBrains Mono"), QStringLiteral("Medium"), 11}},
                                      ThemeFonts::monospacedSystemFont(11, QFont::Medium));
}

std::optional<QString> BridgeTheme::directoryMarker() const
{
    // A right-pointing triangle, U+25BA; the font in use needs a glyph for it, or Qt takes one
    // from another font.
    return QStringLiteral("\u25BA");
}

std::optional<QString> BridgeTheme::fileMarker() const
{
    return QStringLiteral("\u00B7");
}
