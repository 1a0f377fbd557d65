/*
 * Converts a pane orientation to its stored text and back, to its display wording and to its
 * opposite. toRaw and splitOrientationFromRaw must keep the same two texts, or a stored choice
 * would no longer read back.
 */
#include "Quillmast/model/window/SplitOrientation.h"

#include <ostream>

QString toRaw(SplitOrientation orientation)
{
    return orientation == SplitOrientation::horizontal ? QStringLiteral("horizontal")
                                                       : QStringLiteral("vertical");
}

std::optional<SplitOrientation> splitOrientationFromRaw(const QString& raw)
{
    // The match is case-sensitive: "Horizontal" or empty text gives no value, and the caller has
    // to choose a default.
    if (raw == QLatin1String("horizontal"))
        return SplitOrientation::horizontal;
    if (raw == QLatin1String("vertical"))
        return SplitOrientation::vertical;
    return std::nullopt;
}

QString displayName(SplitOrientation orientation)
{
    return orientation == SplitOrientation::horizontal ? QStringLiteral("Side by Side")
                                                       : QStringLiteral("Top and Bottom");
}

SplitOrientation toggled(SplitOrientation orientation)
{
    return orientation == SplitOrientation::horizontal ? SplitOrientation::vertical
                                                       : SplitOrientation::horizontal;
}

// GoogleTest finds this function by its name and argument type, and uses it to print the value in
// failure messages.
void PrintTo(SplitOrientation orientation, std::ostream* os)
{
    *os << toRaw(orientation).toStdString();
}
