/*
 * Turns a declared chain into a concrete font, reading the DOS resolution at the time of the call
 * and applying one scale to the named steps and the closing system font alike.
 */
#include "Quillmast/ui/theme/FontChain.h"

#include "Quillmast/ui/theme/ThemeManager.h"

FontChain FontChain::system(double size, QFont::Weight weight)
{
    return {.family = SystemFamily::proportional, .size = size, .weight = weight};
}

FontChain FontChain::monospaced(double size, QFont::Weight weight)
{
    return {.family = SystemFamily::monospaced, .size = size, .weight = weight};
}

QFont FontChain::resolve() const
{
    const double scale = doublesAtDosResolution && ThemeManager::dosResolutionActive() ? 2 : 1;
    // Scaling a copy keeps the declared sizes intact, since repeated reads would otherwise
    // compound: 14, 28, 56.
    QList<ThemeFonts::FontStep> scaled = steps;
    for (ThemeFonts::FontStep& step : scaled)
        step.size *= scale;
    const QFont last = family == SystemFamily::monospaced
        ? ThemeFonts::monospacedSystemFont(size * scale, weight)
        : ThemeFonts::systemFont(size * scale, weight);
    return ThemeFonts::firstInstalled(scaled, last);
}
