/*
 * Picks the list's fonts by one order of precedence: the theme's own font while usesThemeFont()
 * holds, then the user's family and size, then the system font. baseSize() supplies the size for
 * the cell fonts, and namedFont() turns a family into a font or reports it missing. Theme and
 * settings are held by reference and read on each call, so both must outlive the object.
 */
#include "Quillmast/ui/pane/ListFonts.h"

#include "Quillmast/model/columns/ColumnLayout.h"
#include "Quillmast/model/paneview/ListViewSettings.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeFonts.h"
#include "Quillmast/ui/theme/ThemeManager.h"

#include <QFontDatabase>
#include <QHash>

ListFonts::ListFonts(const Theme& theme, const ListViewSettings& settings)
    : m_theme(theme)
    , m_settings(settings)
{
}

bool ListFonts::usesThemeFont() const
{
    return m_theme.supportsRetroEffects() && ThemeManager::dosResolutionActive();
}

double ListFonts::baseSize() const
{
    if (const std::optional<int> size = m_settings.listFontSize())
        return *size;
    return ThemeFonts::size(m_theme.font());
}

// While the theme's font is in use, sizeOffset has no effect. The theme's bold carries over to the
// system family alone; the system font standing in for a missing family is normal.
QFont ListFonts::listFont(double sizeOffset) const
{
    if (usesThemeFont())
        return m_theme.font();
    const double size = baseSize() + sizeOffset;
    const QString family = m_settings.listFontFamily();
    if (family == ListViewSettings::systemFontFamily)
        return ThemeFonts::systemFont(size, m_theme.font().bold() ? QFont::Bold : QFont::Normal);
    return namedFont(family, size).value_or(ThemeFonts::systemFont(size, QFont::Normal));
}

QFont ListFonts::textFont(bool monospace) const
{
    if (usesThemeFont())
        return m_theme.font();
    const QString family = m_settings.listFontFamily();
    // An installed family wins even for monospace cells. A missing one falls through to the system
    // fonts below.
    if (family != ListViewSettings::systemFontFamily) {
        if (std::optional<QFont> named = namedFont(family, baseSize()))
            return *named;
    }
    if (monospace)
        return ThemeFonts::monospacedSystemFont(baseSize(), QFont::Normal);
    return listFont();
}

QFont ListFonts::measuringFont() const
{
    if (m_theme.supportsRetroEffects())
        return m_theme.font();
    return ThemeFonts::systemFont(m_settings.listFontSize().value_or(13), QFont::Normal);
}

double ListFonts::rowHeight() const
{
    if (const std::optional<int> height = m_settings.listRowHeight())
        return *height;
    return m_theme.rowHeight();
}

double ListFonts::columnScale(const UserDefaults& defaults) const
{
    std::optional<double> themeFontSize;
    if (usesThemeFont())
        themeFontSize = ThemeFonts::size(m_theme.font());
    return ColumnLayout::columnScale(defaults, themeFontSize);
}

std::optional<QFont> ListFonts::namedFont(const QString& family, double size)
{
    // The list asks for its fonts on every scroll.
    static QHash<QString, std::optional<QFont>> cache;
    // The size is part of the key, so "Serif" at 12 and at 12.5 are two entries. Misses are stored
    // too: a family not found once stays missing at that size until the process ends.
    const QString key = family + QLatin1Char('|') + QString::number(size);
    const auto found = cache.constFind(key);
    if (found != cache.cend())
        return *found;
    std::optional<QFont> font;
    if (QFontDatabase::families().contains(family, Qt::CaseInsensitive))
        font = ThemeFonts::resized(QFont(family), size);
    cache.insert(key, font);
    return font;
}
