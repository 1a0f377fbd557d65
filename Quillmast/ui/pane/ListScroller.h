#pragma once

class FileTableView;
class PaneRowState;
class QRect;

// Scrolls a pane's list by the pane's cursor: just enough to show it, or
// to put it in the middle, at the top or at the bottom, and by lines.
class ListScroller
{
public:
    struct RowRange
    {
        int first = 0;
        int last = 0;
    };

    ListScroller(const PaneRowState& pane, FileTableView& list);

    // Scrolls just enough to show the cursor row.
    void showCursor();
    // The rows in the visible area; {0, 0} when none.
    RowRange visibleRows() const;
    void cursorToCenter();
    void cursorToTop();
    void cursorToBottom();
    // Lines down; negative counts go up.
    void byLines(int count);

private:
    void showRow(int row);
    void scrollTo(int y);
    QRect cursorRowRect() const;

    const PaneRowState& m_pane;
    FileTableView& m_list;
};
