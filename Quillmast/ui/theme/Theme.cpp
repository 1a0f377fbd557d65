#include "Quillmast/ui/theme/Theme.h"

#include "Quillmast/ui/theme/ThemeFonts.h"

QFont Theme::functionKeyFont() const
{
    return ThemeFonts::monospacedSystemFont(11, QFont::Normal);
}
