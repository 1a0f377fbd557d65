#pragma once

#include <QFont>

#include <optional>

class ListViewSettings;
class Theme;
class UserDefaults;

// The fonts and metrics of a pane's list, from the theme and the user's list
// settings. In the doubled resolution of a retro theme the theme's own font
// wins over the settings. GUI thread only (named fonts are cached).
class ListFonts
{
public:
    ListFonts(const Theme& theme, const ListViewSettings& settings);

    // The font of names and plain texts, sizeOffset pixels larger.
    QFont listFont(double sizeOffset = 0) const;
    // The font of a text cell; monospace for sizes, dates and permissions.
    QFont textFont(bool monospace) const;
    // The font the name column's required width is measured in.
    QFont measuringFont() const;
    // "listRowHeight" when above 0, else the theme's row height.
    double rowHeight() const;
    // The list font size over 13, by which column widths grow.
    double columnScale(const UserDefaults& defaults) const;

    // The font of that family and size, none when the desktop lacks it.
    static std::optional<QFont> namedFont(const QString& family, double size);

private:
    bool usesThemeFont() const;
    double baseSize() const;

    const Theme& m_theme;
    const ListViewSettings& m_settings;
};
