/*
 * Translates clicks and grid selection changes into cursor moves and toggles on the pane's row
 * state. A click is first reduced to lists of rows to add and drop, which then go through the same
 * function as the grid's own changes.
 */
#include "Quillmast/model/paneview/GridSelection.h"

#include "Quillmast/model/pane/PaneRowState.h"

#include <algorithm>

namespace GridSelection {

void apply(PaneRowState& pane, const QList<int>& selected, const QList<int>& deselected)
{
    const int rows = int(pane.filteredItems().size());
    for (const int row : selected) {
        if (row < 0 || row >= rows)
            continue;
        pane.setCursorIndex(row);
        // The model is changed by toggling, so without this test a row already selected would be
        // unselected.
        if (!pane.selectedIndices().contains(row))
            pane.toggleSelection(row);
    }
    for (const int row : deselected) {
        if (pane.selectedIndices().contains(row))
            pane.toggleSelection(row);
    }
}

void click(PaneRowState& pane, int row, Qt::KeyboardModifiers modifiers)
{
    const QSet<int> shown = pane.selectedIndices();
    const bool onRow = row >= 0 && row < pane.filteredItems().size();
    if (modifiers & Qt::ControlModifier) {
        if (!onRow)
            return;
        if (shown.contains(row))
            apply(pane, {}, {row});
        else
            apply(pane, {row}, {});
        return;
    }
    if ((modifiers & Qt::ShiftModifier) && onRow) {
        // Without a cursor the range starts at row 0. With the cursor at 5, row 3 selected and a
        // click on 2, the rows applied are 4, 5, 2.
        const int anchor = std::max(pane.cursorIndex(), 0);
        QList<int> added;
        for (int r = std::min(anchor, row); r <= std::max(anchor, row); ++r) {
            if (!shown.contains(r))
                added.append(r);
        }
        // The clicked row is visited last, so it ends as the cursor.
        added.removeOne(row);
        added.append(row);
        apply(pane, added, {});
        return;
    }
    // Also reached by a Shift click on empty space, which therefore clears the selection.
    QList<int> dropped;
    for (const int r : shown) {
        if (r != row)
            dropped.append(r);
    }
    // A QSet has no fixed order; sorting makes the rows leave from top to bottom.
    std::sort(dropped.begin(), dropped.end());
    apply(pane, onRow ? QList<int>{row} : QList<int>{}, dropped);
}

}  // namespace GridSelection
