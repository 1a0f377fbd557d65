#include "Quillmast/ui/theme/NightjarCommanderTheme.h"

#include "Quillmast/ui/theme/ThemeFonts.h"
#include "Quillmast/ui/theme/ThemeManager.h"

QColor NightjarCommanderTheme::backgroundColor() const
{
    return QColor::fromRgbF(0, 0, 0.67f);
}

QColor NightjarCommanderTheme::foregroundColor() const
{
    return QColor::fromRgbF(0.67f, 0.67f, 0.67f);
}

QColor NightjarCommanderTheme::selectionColor() const
{
    return QColor::fromRgbF(0, 0.67f, 0.67f);
}

QColor NightjarCommanderTheme::cursorColor() const
{
    return QColor::fromRgbF(1, 1, 0.33f);
}

QColor NightjarCommanderTheme::selectedTextColor() const
{
    return QColor::fromRgbF(0, 0, 0);
}

QColor NightjarCommanderTheme::directoryColor() const
{
    return QColor::fromRgbF(1, 1, 1);
}

QColor NightjarCommanderTheme::executableColor() const
{
    return QColor::fromRgbF(0, 1, 0);
}

QColor NightjarCommanderTheme::symlinkColor() const
{
    return QColor::fromRgbF(1, 0, 1);
}

QColor NightjarCommanderTheme::hiddenFileColor() const
{
    return QColor::fromRgbF(0.5f, 0.5f, 0.5f);
}

QColor NightjarCommanderTheme::headerColor() const
{
    return QColor(Qt::black);
}

QColor NightjarCommanderTheme::headerBackgroundColor() const
{
    return QColor::fromRgbF(0.67f, 0.67f, 0.67f);
}

QColor NightjarCommanderTheme::borderColor() const
{
    return QColor::fromRgbF(0.67f, 0.67f, 0.67f);
}

QColor NightjarCommanderTheme::statusBarBackground() const
{
    return QColor::fromRgbF(0, 0.5f, 0.5f);
}

QColor NightjarCommanderTheme::statusBarForeground() const
{
    return QColor(Qt::white);
}

QColor NightjarCommanderTheme::activeTabColor() const
{
    return QColor(Qt::white);
}

QColor NightjarCommanderTheme::inactiveTabColor() const
{
    return QColor::fromRgbF(0.5f, 0.5f, 0.5f);
}

std::optional<QColor> NightjarCommanderTheme::functionKeyLabelBackground() const
{
    return QColor::fromRgbF(0, 0.67f, 0.67f);
}

std::optional<QColor> NightjarCommanderTheme::tableHeaderTextColor() const
{
    return QColor::fromRgbF(1, 1, 0.33f);
}

std::optional<QColor> NightjarCommanderTheme::tableHeaderBackground() const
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
                                       {QStringLiteral("IBM Plex Mono"), QString(), 13 * s}},
                                      ThemeFonts::monospacedSystemFont(12 * s, QFont::Normal));
}

}  // namespace

QFont NightjarCommanderTheme::font() const
{
    return mainFont();
}

QFont NightjarCommanderTheme::headerFont() const
{
    return mainFont();
}

QFont NightjarCommanderTheme::statusFont() const
{
    return ThemeFonts::firstInstalled({{QStringLiteral("Perfect DOS VGA 437"), QString(), 14}},
                                      ThemeFonts::monospacedSystemFont(12, QFont::Normal));
}

QFont NightjarCommanderTheme::functionKeyFont() const
{
    const double s = scale();
    return ThemeFonts::firstInstalled({{QStringLiteral("Perfect DOS VGA 437"), QString(), 12 * s}},
                                      ThemeFonts::monospacedSystemFont(11 * s, QFont::Normal));
}

double NightjarCommanderTheme::rowHeight() const
{
    return 18 * scale();
}
