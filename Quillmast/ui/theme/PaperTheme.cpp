/*
 * Returns fixed colours on a warm, light background, independent of the application palette, so
 * the colours stay the same when the desktop turns dark. Some properties repeat the same literal
 * values, and these must be edited together to keep matching. Only the fonts depend on the
 * desktop, through ThemeFonts.
 */
#include "Quillmast/ui/theme/PaperTheme.h"

#include "Quillmast/ui/theme/ThemeFonts.h"

QColor PaperTheme::backgroundColor() const
{
    return QColor::fromRgbF(0.973f, 0.961f, 0.933f);
}

QColor PaperTheme::foregroundColor() const
{
    return QColor::fromRgbF(0.165f, 0.157f, 0.149f);
}

QColor PaperTheme::selectionColor() const
{
    return QColor::fromRgbF(1, 0.957f, 0.69f);
}

// The same values as activeTabColor, so cursor and active tab share one accent.
QColor PaperTheme::cursorColor() const
{
    return QColor::fromRgbF(0.722f, 0.361f, 0.22f);
}

// Equals foregroundColor, so selecting a row changes its background but not this text colour; the
// selection must therefore stay light enough for dark text.
QColor PaperTheme::selectedTextColor() const
{
    return QColor::fromRgbF(0.165f, 0.157f, 0.149f);
}

QColor PaperTheme::directoryColor() const
{
    return QColor::fromRgbF(0.29f, 0.42f, 0.227f);
}

QColor PaperTheme::executableColor() const
{
    return QColor::fromRgbF(0.165f, 0.361f, 0.549f);
}

QColor PaperTheme::symlinkColor() const
{
    return QColor::fromRgbF(0.478f, 0.31f, 0.549f);
}

// Repeated in inactiveTabColor.
QColor PaperTheme::hiddenFileColor() const
{
    return QColor::fromRgbF(0.69f, 0.667f, 0.627f);
}

QColor PaperTheme::headerColor() const
{
    return QColor::fromRgbF(0.165f, 0.157f, 0.149f);
}

QColor PaperTheme::headerBackgroundColor() const
{
    return QColor::fromRgbF(0.929f, 0.91f, 0.875f);
}

QColor PaperTheme::borderColor() const
{
    return QColor::fromRgbF(0.847f, 0.824f, 0.773f);
}

QColor PaperTheme::statusBarBackground() const
{
    return QColor::fromRgbF(0.929f, 0.91f, 0.875f);
}

QColor PaperTheme::statusBarForeground() const
{
    return QColor::fromRgbF(0.349f, 0.337f, 0.314f);
}

QColor PaperTheme::activeTabColor() const
{
    return QColor::fromRgbF(0.722f, 0.361f, 0.22f);
}

QColor PaperTheme::inactiveTabColor() const
{
    return QColor::fromRgbF(0.69f, 0.667f, 0.627f);
}

// Slightly darker than the background, about 241 against 248 in red, so the stripes stay faint.
std::optional<QColor> PaperTheme::alternateRowColor() const
{
    return QColor::fromRgbF(0.945f, 0.929f, 0.898f);
}

QFont PaperTheme::font() const
{
    return ThemeFonts::systemFont(13, QFont::Normal);
}

QFont PaperTheme::headerFont() const
{
    return ThemeFonts::systemFont(11, QFont::DemiBold);
}

QFont PaperTheme::statusFont() const
{
    return ThemeFonts::systemFont(11, QFont::Normal);
}
