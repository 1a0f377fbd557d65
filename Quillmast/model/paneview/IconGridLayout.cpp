#include "Quillmast/model/paneview/IconGridLayout.h"

#include <algorithm>

namespace IconGridLayout {

int tilesPerRow(int width)
{
    return std::max(1, (width - 2 * inset + spacing) / (tileSize + spacing));
}

QRect frame(int index, int width)
{
    const int perRow = tilesPerRow(width);
    const int step = tileSize + spacing;
    return QRect(inset + (index % perRow) * step, inset + (index / perRow) * step, tileSize, tileSize);
}

int nameFontSize(std::optional<int> listFontSize)
{
    return std::max(9, listFontSize ? *listFontSize - 2 : 11);
}

}  // namespace IconGridLayout
