#include "Quillmast/ui/theme/CobaltCommanderTheme.h"

#include "Quillmast/ui/theme/ThemeFonts.h"
#include "Quillmast/ui/theme/ThemeManager.h"

QColor CobaltCommanderTheme::backgroundColor() const
{
    return QColor::fromRgbF(0, 0, 0.67f);
}

QColor CobaltCommanderTheme::foregroundColor() const
{
    return QColor::fromRgbF(0.67f, 1, 1);
}

QColor CobaltCommanderTheme::selectionColor() const
{
    return QColor::fromRgbF(0, 0.67f, 0.67f);
}

QColor CobaltCommanderTheme::cursorColor() const
{
    return QColor::fromRgbF(1, 1, 0);
}

QColor CobaltCommanderTheme::selectedTextColor() const
{
    return QColor::fromRgbF(1, 1, 0);
}

QColor CobaltCommanderTheme::directoryColor() const
{
    return QColor::fromRgbF(1, 1, 1);
}

QColor CobaltCommanderTheme::executableColor() const
{
    return QColor::fromRgbF(0, 1, 0);
}

QColor CobaltCommanderTheme::symlinkColor() const
{
    return QColor::fromRgbF(1, 0, 1);
}

QColor CobaltCommanderTheme::hiddenFileColor() const
{
    return QColor::fromRgbF(0.67f, 0.67f, 0.67f);
}

QColor CobaltCommanderTheme::headerColor() const
{
    return QColor::fromRgbF(0, 0, 0);
}

QColor CobaltCommanderTheme::headerBackgroundColor() const
{
    return QColor::fromRgbF(0, 0.67f, 0.67f);
}

QColor CobaltCommanderTheme::borderColor() const
{
    return QColor::fromRgbF(0.67f, 1, 1);
}

QColor CobaltCommanderTheme::statusBarBackground() const
{
    return QColor::fromRgbF(0, 0.67f, 0.67f);
}

QColor CobaltCommanderTheme::statusBarForeground() const
{
    return QColor::fromRgbF(0, 0, 0);
}

QColor CobaltCommanderTheme::activeTabColor() const
{
    return QColor::fromRgbF(1, 1, 0);
}

QColor CobaltCommanderTheme::inactiveTabColor() const
{
    return QColor::fromRgbF(0.67f, 0.67f, 0.67f);
}

std::optional<QColor> CobaltCommanderTheme::functionKeyLabelBackground() const
{
    return QColor::fromRgbF(0, 0.67f, 0.67f);
}

std::optional<QColor> CobaltCommanderTheme::tableHeaderTextColor() const
{
    return QColor::fromRgbF(1, 1, 0.33f);
}

std::optional<QColor> CobaltCommanderTheme::tableHeaderBackground() const
{
    return QColor::fromRgbF(0, 0, 0.67f);
}

namespace {

double scale()
{
    return ThemeManager::dosResolutionActive() ? 2 : 1;
}

QFont mainFont()
{
    const double s = scale();
    return ThemeFonts::firstInstalled({{QStringLiteral("Perfect DOS VGA 437"), QString(), 14 * s},
                                       {QStringLiteral("DOS/V re. JPN16"), QString(), 14 * s},
                                       {QStringLiteral("Px437 IBM VGA8"), QString(), 14 * s},
                                       {QStringLiteral("IBM Plex Mono"), QString(), 13 * s}},
                                      ThemeFonts::monospacedSystemFont(13 * s, QFont::Normal));
}

}  // namespace

QFont CobaltCommanderTheme::font() const
{
    return mainFont();
}

QFont CobaltCommanderTheme::headerFont() const
{
    return mainFont();
}

QFont CobaltCommanderTheme::statusFont() const
{
    return ThemeFonts::firstInstalled({{QStringLiteral("Perfect DOS VGA 437"), QString(), 14},
                                       {QStringLiteral("IBM Plex Mono"), QString(), 13}},
                                      ThemeFonts::monospacedSystemFont(13, QFont::Normal));
}

QFont CobaltCommanderTheme::functionKeyFont() const
{
    const double s = scale();
    return ThemeFonts::firstInstalled({{QStringLiteral("Perfect DOS VGA 437"), QString(), 12 * s}},
                                      ThemeFonts::monospacedSystemFont(11 * s, QFont::Normal));
}

double CobaltCommanderTheme::rowHeight() const
{
    return 16 * scale();
}
