/*
 * Looks up each colour through systemColor at the moment of the read and stores none, so a switch
 * of the application palette shows the next time a view asks. Text, backgrounds, lines and tabs
 * come from palette roles, while directories, executables and symlinks use fixed hues with a light
 * and a dark variant. Fonts are likewise requested from ThemeFonts on each call.
 */
#include "Quillmast/ui/theme/DefaultTheme.h"

#include "Quillmast/ui/theme/SystemColors.h"
#include "Quillmast/ui/theme/ThemeFonts.h"

QColor DefaultTheme::backgroundColor() const
{
    return systemColor(SystemColor::windowBackground);
}

QColor DefaultTheme::foregroundColor() const
{
    return systemColor(SystemColor::label);
}

// Selection reads the palette's Midlight role and the cursor its Highlight role, so the two can be
// told apart only as far as the palette keeps those roles different.
QColor DefaultTheme::selectionColor() const
{
    return systemColor(SystemColor::unemphasizedSelectedContentBackground);
}

QColor DefaultTheme::cursorColor() const
{
    return systemColor(SystemColor::selectedContentBackground);
}

QColor DefaultTheme::selectedTextColor() const
{
    return systemColor(SystemColor::label);
}

QColor DefaultTheme::directoryColor() const
{
    return systemColor(SystemColor::systemBlue);
}

QColor DefaultTheme::executableColor() const
{
    return systemColor(SystemColor::systemGreen);
}

QColor DefaultTheme::symlinkColor() const
{
    return systemColor(SystemColor::systemPurple);
}

// This is the label colour at half opacity, so it blends with whatever is painted beneath it.
QColor DefaultTheme::hiddenFileColor() const
{
    return systemColor(SystemColor::secondaryLabel);
}

QColor DefaultTheme::headerColor() const
{
    return systemColor(SystemColor::label);
}

QColor DefaultTheme::headerBackgroundColor() const
{
    return systemColor(SystemColor::windowBackground);
}

QColor DefaultTheme::borderColor() const
{
    return systemColor(SystemColor::separator);
}

QColor DefaultTheme::statusBarBackground() const
{
    return systemColor(SystemColor::windowBackground);
}

QColor DefaultTheme::statusBarForeground() const
{
    return systemColor(SystemColor::secondaryLabel);
}

// Resolves to the same Highlight role as cursorColor, so the two always match.
QColor DefaultTheme::activeTabColor() const
{
    return systemColor(SystemColor::controlAccent);
}

QColor DefaultTheme::inactiveTabColor() const
{
    return systemColor(SystemColor::tertiaryLabel);
}

std::optional<QColor> DefaultTheme::alternateRowColor() const
{
    // Our palettes always carry an alternate base, so rows always alternate.
    return systemColor(SystemColor::alternatingContentBackground);
}

QFont DefaultTheme::font() const
{
    return ThemeFonts::systemFont(13, QFont::Normal);
}

QFont DefaultTheme::headerFont() const
{
    return ThemeFonts::systemFont(11, QFont::DemiBold);
}

QFont DefaultTheme::statusFont() const
{
    return ThemeFonts::systemFont(11, QFont::Normal);
}
