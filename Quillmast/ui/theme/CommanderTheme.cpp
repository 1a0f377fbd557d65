/*
 * Answers the font and row height queries by scaling the look's sizes at the moment of the call,
 * so a change of the DOS resolution shows at the next query without rebuilding the theme.
 */
#include "Quillmast/ui/theme/CommanderTheme.h"

#include "Quillmast/ui/theme/ThemeManager.h"

CommanderTheme::CommanderTheme(Look look)
    : m_look(std::move(look))
{
}

double CommanderTheme::resolutionScale()
{
    return ThemeManager::dosResolutionActive() ? 2 : 1;
}

QFont CommanderTheme::fontOf(const FontChain& chain, double scale)
{
    // A copy, because the sizes are scaled in place and the look must keep its unscaled ones.
    QList<ThemeFonts::FontStep> steps = chain.steps;
    for (ThemeFonts::FontStep& step : steps)
        step.size *= scale;
    return ThemeFonts::firstInstalled(
        steps, ThemeFonts::monospacedSystemFont(chain.fallbackSize * scale, QFont::Normal));
}

QFont CommanderTheme::font() const
{
    return fontOf(m_look.mainFont, resolutionScale());
}

QFont CommanderTheme::statusFont() const
{
    // Fixed at scale 1, so this font keeps its size in the DOS resolution.
    return fontOf(m_look.statusFont, 1);
}

QFont CommanderTheme::functionKeyFont() const
{
    return fontOf(m_look.functionKeyFont, resolutionScale());
}

double CommanderTheme::rowHeight() const
{
    return m_look.rowHeight * resolutionScale();
}
