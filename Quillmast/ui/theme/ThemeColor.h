#pragma once

#include "Quillmast/ui/theme/SystemColors.h"

#include <QColor>

#include <variant>

class QPalette;

// A colour as a theme declares it: fixed, one of the desktop's named
// colours, or one colour for the light look and another for the dark one.
// Named colours and pairs are resolved against the palette each time they
// are read, so a theme follows a light/dark switch without being rebuilt.
class ThemeColor
{
public:
    // Opaque black.
    ThemeColor() = default;
    ThemeColor(const QColor& fixed);
    ThemeColor(SystemColor named);
    static ThemeColor lightDark(const QColor& light, const QColor& dark);

    // The colour now, from the application palette.
    QColor resolve() const;
    QColor resolve(const QPalette& palette) const;

private:
    struct LightDark
    {
        QColor light;
        QColor dark;
    };

    std::variant<QColor, SystemColor, LightDark> m_value = QColor(Qt::black);
};
