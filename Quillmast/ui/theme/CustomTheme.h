#pragma once

#include "Quillmast/ui/theme/CustomThemeColorProperty.h"
#include "Quillmast/ui/theme/ThemeRecord.h"

class QString;
class Theme;

// A user's theme is a ThemeRecord with isCustom: sixteen colour codes, an
// optional alternate row colour and eight metrics, the rest at the defaults.
namespace CustomTheme {

// A new user theme that copies the base's colours as they look now (named
// and light/dark colours frozen in the current palette), its metrics, its
// list font's size and whether that font's chain ends in the fixed-pitch
// family. Nothing else of the base is copied. The id is "custom-" and eight
// lower-case hexadecimal digits of a new UUID.
ThemeRecord basedOn(const QString& name, const Theme& base);

// The six upper-case digits of the colour the case edits ("000000" for a
// colour without finite components).
QString colorHex(const ThemeRecord& theme, CustomThemeColorProperty property);
// Stores the colour the code names, read as ColorCodes::colorFromHex reads
// it, so a code this system wrote reads back unchanged and any other in its
// normal form ("#1f3568" gives "1F3568").
void setColor(ThemeRecord& theme, const QString& code, CustomThemeColorProperty property);

}  // namespace CustomTheme
