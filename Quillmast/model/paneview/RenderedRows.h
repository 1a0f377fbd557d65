#pragma once

#include <QList>
#include <QSet>

// The cursor row and the selected rows as a view last drew them, so that a
// row refresh redraws only the rows whose look changed.
class RenderedRows
{
public:
    int cursor() const { return m_cursor; }
    const QSet<int>& selection() const { return m_selection; }
    bool isCursor(int row) const { return row == m_cursor; }
    bool isSelected(int row) const { return m_selection.contains(row); }

    // Records what a full redraw drew.
    void drawn(int cursor, QSet<int> selection);
    // Records the new state and answers, ascending, the rows below rowCount
    // whose look differs from what was drawn: the old and the new cursor row
    // when the cursor moved, and every row that entered or left the selection.
    QList<int> redraw(int cursor, QSet<int> selection, int rowCount);

private:
    int m_cursor = -1;
    QSet<int> m_selection;
};
