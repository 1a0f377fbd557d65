/*
 * Converts the light or dark choice to its stored text and back, with toRaw() as the one table for
 * both directions.
 */
#include "Quillmast/ui/theme/AppearanceOverride.h"

QString toRaw(AppearanceOverride value)
{
    switch (value) {
    case AppearanceOverride::light: return QStringLiteral("light");
    case AppearanceOverride::dark: return QStringLiteral("dark");
    case AppearanceOverride::system: break;
    }
    return QStringLiteral("system");
}

std::optional<AppearanceOverride> appearanceOverrideFromRaw(const QString& raw)
{
    // Must list every enumerator; one left out could be stored but not read back.
    for (const AppearanceOverride value :
         {AppearanceOverride::system, AppearanceOverride::light, AppearanceOverride::dark}) {
        if (toRaw(value) == raw)
            return value;
    }
    return std::nullopt;
}
