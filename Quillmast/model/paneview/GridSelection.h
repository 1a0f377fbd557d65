#pragma once

#include <QList>
#include <QSet>
#include <Qt>

class PaneRowState;

// How a click in the icon grid or the retro columns changes the pane: the
// pane model owns cursor and selection, and the grid's own selection is only
// a picture of them, rewritten from the model after each change.
namespace GridSelection {

// The grid selected and deselected these rows. Each selected row becomes the
// cursor in turn (announced even when it was the cursor already) and joins
// the selection; the parent entry and group headers never do. Each
// deselected row leaves the selection.
void apply(PaneRowState& pane, const QList<int>& selected, const QList<int>& deselected);

// A click on row in a grid showing the pane's selection: Ctrl toggles the
// row, Shift adds the rows from the cursor, a plain click leaves that row
// alone selected. row -1 (empty space) clears the selection on a plain click.
void click(PaneRowState& pane, int row, Qt::KeyboardModifiers modifiers);

}  // namespace GridSelection
