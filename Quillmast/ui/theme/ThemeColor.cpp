/*
 * Keeps a colour as one of three variant alternatives and turns it into a concrete QColor only
 * when resolve is called. The resolve without arguments hands the application palette to the
 * other, which makes the choice.
 */
#include "Quillmast/ui/theme/ThemeColor.h"

#include <QGuiApplication>
#include <QPalette>

ThemeColor::ThemeColor(const QColor& fixed)
    : m_value(fixed)
{
}

ThemeColor::ThemeColor(SystemColor named)
    : m_value(named)
{
}

ThemeColor ThemeColor::lightDark(const QColor& light, const QColor& dark)
{
    ThemeColor color;
    color.m_value = LightDark{light, dark};
    return color;
}

QColor ThemeColor::resolve() const
{
    return resolve(QGuiApplication::palette());
}

QColor ThemeColor::resolve(const QPalette& palette) const
{
    if (const QColor* fixed = std::get_if<QColor>(&m_value))
        return *fixed;
    if (const SystemColor* named = std::get_if<SystemColor>(&m_value))
        return systemColor(*named, palette);
    // Only the pair is left here, so std::get cannot throw.
    const LightDark& pair = std::get<LightDark>(m_value);
    return isDarkPalette(palette) ? pair.dark : pair.light;
}
