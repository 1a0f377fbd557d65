#pragma once

#include <QRectF>
#include <QSizeF>

#include <optional>

// The geometry of the retro multi-column view: rows run top to bottom in
// fixed-height cells, a full column continues in the next one to the right,
// and the columns are shifted left by a horizontal offset instead of being
// scrolled. The owner keeps itemHeight above 0 and viewHeight finite.
class RetroColumnLayout
{
public:
    // The cursor moves of the view's keys.
    enum class Move { up, down, left, right, pageUp, pageDown, first, last };

    double itemHeight = 20;
    double columnWidth = 200;
    // The height available to the columns.
    double viewHeight = 400;
    // How far the columns are shifted to the left.
    double scrollOffsetX = 0;

    // viewHeight / itemHeight rounded down, at least 1.
    int rowsPerColumn() const;
    int columnCount(int items) const;
    // Item index's cell, the offset applied.
    QRectF frame(int index) const;
    // All columns, the offset not applied; empty without items.
    QSizeF contentSize(int items) const;
    // The item under a point of the view, or -1.
    int indexAt(QPointF point, int items) const;
    // The offset that shows the cursor's column within visibleWidth: flush
    // left when it was hidden to the left, flush right when hidden to the
    // right, unchanged when already in view; never beyond the columns.
    double offsetShowing(int cursor, int items, double visibleWidth) const;

    // Where a move takes the cursor among items rows; none where the move
    // changes nothing at all (left from row 0, right that stays).
    std::optional<int> moveTarget(Move move, int cursor, int items) const;
};
