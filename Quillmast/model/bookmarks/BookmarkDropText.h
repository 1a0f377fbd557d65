#pragma once

#include <QString>

#include <optional>

// The text a dragged bookmark row carries: its index as a decimal number.
namespace BookmarkDropText {

QString fromRow(int row);
// The row a dropped text names: decimal digits with an optional sign and
// nothing else; none for any other text, which may come from anywhere.
std::optional<int> rowFrom(const QString& text);

}  // namespace BookmarkDropText
