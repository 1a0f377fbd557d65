/*
 * Wraps the defaults store in typed getters that supply fallbacks and limit out-of-range numbers.
 * Nothing is cached, and the store is held by reference, so it must outlive this object.
 */
#include "Quillmast/model/paneview/ListViewSettings.h"

#include "TessalCore/platform/UserDefaults.h"

#include <algorithm>

ListViewSettings::ListViewSettings(const UserDefaults& defaults)
    : m_defaults(defaults)
{
}

bool ListViewSettings::emphasizesActivePane() const
{
    return m_defaults.boolValue(emphasizeActivePaneKey).value_or(true);
}

double ListViewSettings::activePaneBorderWidth() const
{
    std::optional<double> width = m_defaults.doubleValue(activePaneBorderWidthKey);
    // A width stored as a whole number is looked up as an integer when no double is found. Only if
    // both fail does the fallback of 2 apply.
    if (!width) {
        if (const std::optional<qint64> whole = m_defaults.integer(activePaneBorderWidthKey))
            width = double(*whole);
    }
    return std::max(width.value_or(2.0), 0.0);
}

std::optional<QString> ListViewSettings::activePaneBorderColor() const
{
    std::optional<QString> code = m_defaults.string(activePaneBorderColorKey);
    if (code && code->isEmpty())
        return std::nullopt;
    return code;
}

bool ListViewSettings::clickToSwitchPane() const
{
    return m_defaults.boolValue(clickToSwitchPaneKey).value_or(true);
}

std::optional<int> ListViewSettings::listFontSize() const
{
    // An absent size becomes 0 and so takes the same path as a stored 0 or negative number.
    const qint64 size = m_defaults.integer(listFontSizeKey).value_or(0);
    if (size < 1)
        return std::nullopt;
    // Capped while still 64 bits wide, so a huge stored value cannot overflow the int.
    return int(std::min<qint64>(size, 1000));
}

QString ListViewSettings::listFontFamily() const
{
    return m_defaults.string(listFontFamilyKey).value_or(systemFontFamily);
}

std::optional<int> ListViewSettings::listRowHeight() const
{
    // Follows the same rules as the font size: 0 stands for absent, and 5000 comes back as 1000.
    const qint64 height = m_defaults.integer(listRowHeightKey).value_or(0);
    if (height < 1)
        return std::nullopt;
    return int(std::min<qint64>(height, 1000));
}
