#pragma once

#include <QString>

#include <iosfwd>
#include <optional>

// How the two panes share the window: side by side (horizontal) or one
// above the other (vertical). The raw value is what the defaults store.
enum class SplitOrientation { horizontal, vertical };

QString toRaw(SplitOrientation orientation);
// Exactly "horizontal" or "vertical"; anything else names no case.
std::optional<SplitOrientation> splitOrientationFromRaw(const QString& raw);
// "Side by Side" or "Top and Bottom".
QString displayName(SplitOrientation orientation);
SplitOrientation toggled(SplitOrientation orientation);

void PrintTo(SplitOrientation orientation, std::ostream* os);
