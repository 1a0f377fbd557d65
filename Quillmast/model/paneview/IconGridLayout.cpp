/*
 * Integer arithmetic for tile positions, arrow key moves and name size, with no state kept.
 */
#include "Quillmast/model/paneview/IconGridLayout.h"

#include <algorithm>

namespace IconGridLayout {

int tilesPerRow(int width)
{
    // The last tile needs no gap after it, hence the added spacing: width 332 gives (332 - 16 + 8)
    // / 108 = 3.
    return std::max(1, (width - 2 * inset + spacing) / (tileSize + spacing));
}

QRect frame(int index, int width)
{
    const int perRow = tilesPerRow(width);
    const int step = tileSize + spacing;
    return QRect(inset + (index % perRow) * step, inset + (index / perRow) * step, tileSize, tileSize);
}

int moveTarget(Move move, int cursor, int items, int columns)
{
    if (items < 1)
        return cursor;
    const int row = std::max(columns, 1);
    int step = 0;
    switch (move) {
    case Move::up: step = -row; break;
    case Move::down: step = row; break;
    case Move::left: step = -1; break;
    case Move::right: step = 1; break;
    }
    // Clamping can change the column: up from tile 2 with 5 columns lands on tile 0. The early
    // return keeps the upper bound from falling below 0.
    return std::clamp(cursor + step, 0, items - 1);
}

int nameFontSize(std::optional<int> listFontSize)
{
    return std::max(9, listFontSize ? *listFontSize - 2 : 11);
}

}  // namespace IconGridLayout
