/*
 * Maps between item indices, cell rectangles, points and scroll offsets by plain arithmetic on the
 * public fields. Everything builds on the number of rows per column: dividing an index by it gives
 * the column, the remainder gives the row. Nothing is cached and no method changes a field, so a
 * new offset from offsetShowing takes effect once the caller stores it in scrollOffsetX.
 */
#include "Quillmast/model/paneview/RetroColumnLayout.h"

#include <algorithm>
#include <cmath>

int RetroColumnLayout::rowsPerColumn() const
{
    // The minimum of 1 keeps the divisions by this value valid when the view is lower than one
    // cell.
    return std::max(1, int(std::floor(viewHeight / itemHeight)));
}

int RetroColumnLayout::columnCount(int items) const
{
    if (items <= 0)
        return 0;
    const int rows = rowsPerColumn();
    // Rounds up: 41 items at 20 rows give (41 + 19) / 20 = 3 columns.
    return (items + rows - 1) / rows;
}

QRectF RetroColumnLayout::frame(int index) const
{
    const int rows = rowsPerColumn();
    // With 20 rows, index 45 lands in column 2, row 5; cells of 200 by 20 put it at x 400 minus
    // the offset, y 100.
    return QRectF((index / rows) * columnWidth - scrollOffsetX, (index % rows) * itemHeight, columnWidth,
                  itemHeight);
}

QSizeF RetroColumnLayout::contentSize(int items) const
{
    if (items <= 0)
        return {};
    return QSizeF(columnCount(items) * columnWidth, rowsPerColumn() * itemHeight);
}

int RetroColumnLayout::indexAt(QPointF point, int items) const
{
    const double x = point.x() + scrollOffsetX;
    if (x < 0 || point.y() < 0)
        return -1;
    const int row = int(point.y() / itemHeight);
    const int rows = rowsPerColumn();
    // The strip below the last whole row belongs to no item; without this test it would hit the
    // top of the next column.
    if (row >= rows)
        return -1;
    const int index = int(x / columnWidth) * rows + row;
    return index < items ? index : -1;
}

double RetroColumnLayout::offsetShowing(int cursor, int items, double visibleWidth) const
{
    if (cursor < 0 || cursor >= items)
        return scrollOffsetX;
    // Example with columns 200 wide, 500 visible and offset 0: column 2 spans 400 to 600, so the
    // offset becomes 600 - 500 = 100.
    const double left = (cursor / rowsPerColumn()) * columnWidth;
    double offset = scrollOffsetX;
    if (left < offset)
        offset = left;
    else if (left + columnWidth > offset + visibleWidth)
        offset = left + columnWidth - visibleWidth;
    const double widest = std::max(0.0, columnCount(items) * columnWidth - visibleWidth);
    return std::clamp(offset, 0.0, widest);
}

std::optional<int> RetroColumnLayout::moveTarget(Move move, int cursor, int items) const
{
    const int last = std::max(items - 1, 0);
    const int rows = rowsPerColumn();
    switch (move) {
    case Move::up: return std::max(cursor - 1, 0);
    case Move::down: return std::min(cursor + 1, last);
    case Move::left:
        if (cursor == 0)
            return std::nullopt;
        // Left from row 5 in the first column goes to row 0 rather than staying put.
        return std::max(cursor - rows, 0);
    case Move::right: {
        const int target = std::min(cursor + rows, last);
        return target == cursor ? std::nullopt : std::optional<int>(target);
    }
    case Move::pageUp: return std::max(cursor - rows, 0);
    case Move::pageDown: return std::min(cursor + rows, last);
    case Move::first: return 0;
    case Move::last: return last;
    }
    return std::nullopt;
}
