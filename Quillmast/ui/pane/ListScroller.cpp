/*
 * Moves the list by setting its vertical scroll bar, whose value is treated as a pixel offset.
 * Adding that value to a row's viewport position gives its place in the whole list, from which the
 * cursor methods work out their target for scrollTo().
 */
#include "Quillmast/ui/pane/ListScroller.h"

#include "Quillmast/model/pane/PaneRowState.h"
#include "Quillmast/ui/pane/FileTableView.h"

#include <QHeaderView>
#include <QScrollBar>

ListScroller::ListScroller(const PaneRowState& pane, FileTableView& list)
    : m_pane(pane)
    , m_list(list)
{
}

void ListScroller::showCursor()
{
    const int cursor = m_pane.cursorIndex();
    if (cursor >= 0 && cursor < m_list.model()->rowCount())
        showRow(cursor);
}

void ListScroller::showRow(int row)
{
    const int top = m_list.rowViewportPosition(row);
    const int bottom = top + m_list.rowHeight(row);
    const int visible = m_list.viewport()->height();
    // A row from 190 to 210 in a view 200 high scrolls by min(190, 10) = 10. For a row taller than
    // the view, min() stops at its top, so its start stays in sight.
    QScrollBar* bar = m_list.verticalScrollBar();
    if (top < 0)
        bar->setValue(bar->value() + top);
    else if (bottom > visible)
        bar->setValue(bar->value() + std::min(top, bottom - visible));
}

ListScroller::RowRange ListScroller::visibleRows() const
{
    const int first = m_list.rowAt(0);
    if (first < 0)
        return {};
    int last = m_list.rowAt(m_list.viewport()->height() - 1);
    // No row lies at the bottom edge when the rows end above it, so the last row is taken.
    if (last < 0)
        last = m_list.model()->rowCount() - 1;
    return {first, last};
}

// The cursor row in list coordinates, which grow downwards from the first row.
QRect ListScroller::cursorRowRect() const
{
    const int rowCount = m_list.model()->rowCount();
    if (rowCount == 0)
        return {};
    // A cursor of -1 counts as the first row. For an empty list the null rectangle above makes the
    // cursor methods scroll to 0.
    const int cursor = std::clamp(m_pane.cursorIndex(), 0, rowCount - 1);
    const int top = m_list.rowViewportPosition(cursor) + m_list.verticalScrollBar()->value();
    return QRect(0, top, m_list.viewport()->width(), m_list.rowHeight(cursor));
}

void ListScroller::scrollTo(int y)
{
    m_list.verticalScrollBar()->setValue(std::max(y, 0));
}

void ListScroller::cursorToCenter()
{
    const QRect row = cursorRowRect();
    // QRect's centre is a whole pixel, hence the added half: top 100 and height 21 in a view of
    // 200 give 110.5 - 100, cut to 10.
    scrollTo(int(row.center().y() + 0.5 - 0.5 * m_list.viewport()->height()));
}

void ListScroller::cursorToTop()
{
    scrollTo(cursorRowRect().top());
}

void ListScroller::cursorToBottom()
{
    const QRect row = cursorRowRect();
    scrollTo(row.top() + row.height() - m_list.viewport()->height());
}

void ListScroller::byLines(int count)
{
    scrollTo(count * m_list.verticalHeader()->defaultSectionSize() + m_list.verticalScrollBar()->value());
}
