/*
 * Builds a user's theme from an existing one and edits its colours through their hexadecimal
 * codes. The copy takes stored values from the base's record, but asks the base itself for the
 * alternate row colour and the list font. Each colour passes through a code on its way in, so a
 * user's theme holds fixed opaque colours and does not follow the palette.
 */
#include "Quillmast/ui/theme/CustomTheme.h"

#include "Quillmast/ui/theme/ColorCodes.h"
#include "Quillmast/ui/theme/CustomThemeFormat.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeFonts.h"

#include <QUuid>

#include <algorithm>

namespace CustomTheme {

namespace {

// Freezes what the colour looks like in the palette of this moment.
ThemeColor frozen(const QColor& color)
{
    // The code has no alpha digits, so a translucent colour becomes opaque here.
    return ColorCodes::colorFromHex(ColorCodes::hexString(color));
}

QString newId()
{
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    // The first hyphen of a UUID comes after eight digits, so the cut holds digits only.
    return QStringLiteral("custom-") + uuid.left(8);
}

}  // namespace

ThemeRecord basedOn(const QString& name, const Theme& base)
{
    ThemeRecord theme;
    theme.id = newId();
    theme.name = name;
    const ThemeRecord& source = base.record();
    for (const CustomThemeColorProperty property : allCustomThemeColorProperties()) {
        ThemeColor ThemeRecord::*member = colorMember(property);
        theme.*member = frozen((source.*member).resolve());
    }
    // Left unset when the base has none.
    if (const std::optional<QColor> alternate = base.alternateRowColor())
        theme.alternateRow = frozen(*alternate);
    theme.rowHeight = source.rowHeight;
    theme.usesAlternatingRows = source.usesAlternatingRows;
    theme.cornerRadius = source.cornerRadius;
    theme.borderWidth = source.borderWidth;
    theme.showsFileIcons = source.showsFileIcons;
    // A theme without icons has an empty size, whose width reads -1.
    const int iconSide = std::max(0, source.iconSize.width());
    // Square, from the width alone, since the stored format has a single icon size.
    theme.iconSize = QSize(iconSide, iconSide);
    // Header and status fonts are derived from the list font's size, not copied.
    CustomThemeFormat::setFonts(theme, ThemeFonts::size(base.font()),
                                source.font.family == FontChain::SystemFamily::monospaced);
    theme.isCustom = true;
    return theme;
}

QString colorHex(const ThemeRecord& theme, CustomThemeColorProperty property)
{
    return ColorCodes::hexString((theme.*colorMember(property)).resolve());
}

void setColor(ThemeRecord& theme, const QString& code, CustomThemeColorProperty property)
{
    // A code of the wrong length is not refused: it stores black over the old colour.
    theme.*colorMember(property) = ColorCodes::colorFromHex(code);
}

}  // namespace CustomTheme
