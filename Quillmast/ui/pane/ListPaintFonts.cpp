/*
 * Copies the fonts out of a temporary ListFonts, so a changed theme or setting needs a new object.
 * Marker and Git letters have fixed sizes, 9 and 10.
 */
#include "Quillmast/ui/pane/ListPaintFonts.h"

#include "Quillmast/ui/pane/ListFonts.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeFonts.h"

ListPaintFonts::ListPaintFonts(const Theme& theme, const ListViewSettings& settings)
{
    const ListFonts fonts(theme, settings);
    m_list = fonts.listFont();
    m_listSmaller = fonts.listFont(-1);
    m_text = fonts.textFont(false);
    m_monospacedText = fonts.textFont(true);
    m_marker = ThemeFonts::resized(theme.font(), 9);
    m_git = ThemeFonts::monospacedSystemFont(10, QFont::Bold);
}
