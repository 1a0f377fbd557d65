/*
 * Ties each editable colour to its displayed name and its field in ThemeRecord through one table.
 * Looking up by case indexes the table directly, while looking up by name searches it. Callers
 * apply the returned member pointer to a record of their own, so one loop over the cases can read
 * or write all the colours.
 */
#include "Quillmast/ui/theme/CustomThemeColorProperty.h"

namespace {

struct PropertyRow
{
    CustomThemeColorProperty property;
    const char* raw;
    ThemeColor ThemeRecord::*member;
};

using P = CustomThemeColorProperty;

// The order must be that of the enumeration, because rowOf() uses the case's number as index:
// cursor is number 3 and has to be the fourth row. A new case needs its row at the same place.
constexpr PropertyRow rows[] = {
    {P::background, "Background", &ThemeRecord::background},
    {P::foreground, "Text", &ThemeRecord::foreground},
    {P::selection, "Selection", &ThemeRecord::selection},
    {P::cursor, "Cursor", &ThemeRecord::cursor},
    {P::selectedText, "Selected Text", &ThemeRecord::selectedText},
    {P::directory, "Directories", &ThemeRecord::directory},
    {P::executable, "Executables", &ThemeRecord::executable},
    {P::symlink, "Symlinks", &ThemeRecord::symlink},
    {P::hiddenFile, "Hidden Files", &ThemeRecord::hiddenFile},
    {P::header, "Header Text", &ThemeRecord::header},
    {P::headerBackground, "Header Background", &ThemeRecord::headerBackground},
    {P::border, "Borders", &ThemeRecord::border},
    {P::statusBarBackground, "Status Bar Background", &ThemeRecord::statusBarBackground},
    {P::statusBarForeground, "Status Bar Text", &ThemeRecord::statusBarForeground},
    {P::activeTab, "Active Tab", &ThemeRecord::activeTab},
    {P::inactiveTab, "Inactive Tab", &ThemeRecord::inactiveTab},
};

const PropertyRow& rowOf(CustomThemeColorProperty property)
{
    // Unchecked, so the property must be one of the declared cases.
    return rows[int(property)];
}

}  // namespace

QList<CustomThemeColorProperty> allCustomThemeColorProperties()
{
    QList<CustomThemeColorProperty> all;
    for (const PropertyRow& row : rows)
        all.append(row.property);
    return all;
}

QString toRaw(CustomThemeColorProperty property)
{
    return QString::fromLatin1(rowOf(property).raw);
}

std::optional<CustomThemeColorProperty> customThemeColorPropertyFromRaw(const QString& raw)
{
    for (const PropertyRow& row : rows) {
        // Case counts: "Text" gives foreground, "text" finds nothing.
        if (raw == QLatin1String(row.raw))
            return row.property;
    }
    return std::nullopt;
}

ThemeColor ThemeRecord::*colorMember(CustomThemeColorProperty property)
{
    return rowOf(property).member;
}
