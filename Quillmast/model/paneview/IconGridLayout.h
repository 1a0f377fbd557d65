#pragma once

#include <QRect>

#include <optional>

// Where the icon grid puts its tiles: 100 x 100 tiles in rows from the top
// left, at least 8 apart across and down, 8 from every edge. Rows hold as
// many tiles as the width allows, at least one.
namespace IconGridLayout {

inline constexpr int tileSize = 100;
inline constexpr int spacing = 8;
inline constexpr int inset = 8;

int tilesPerRow(int width);
QRect frame(int index, int width);

// The cursor moves of the grid's arrow keys.
enum class Move { up, down, left, right };
// Where a move takes the cursor among items tiles laid out columns to a
// row: up and down by a whole row, left and right by one tile, never before
// the first tile or past the last.
int moveTarget(Move move, int cursor, int items, int columns);

// The size of a tile's name: two below the list's size, 11 without one,
// never below 9.
int nameFontSize(std::optional<int> listFontSize);

}  // namespace IconGridLayout
