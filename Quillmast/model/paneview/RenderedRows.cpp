/*
 * Compares the last drawn cursor and selection with the new ones to find the rows to repaint, then
 * keeps the new state as the baseline for the next call.
 */
#include "Quillmast/model/paneview/RenderedRows.h"

#include <algorithm>

void RenderedRows::drawn(int cursor, QSet<int> selection)
{
    m_cursor = cursor;
    m_selection = std::move(selection);
}

QList<int> RenderedRows::redraw(int cursor, QSet<int> selection, int rowCount)
{
    // Union minus intersection: {1, 2} drawn and {2, 3} wanted leave 1 and 3.
    QSet<int> rows
        = QSet<int>(m_selection).unite(selection).subtract(QSet<int>(m_selection).intersect(selection));
    if (m_cursor != cursor)
        rows << m_cursor << cursor;
    // Overwrites the old state, so it has to follow both comparisons.
    drawn(cursor, std::move(selection));
    QList<int> result;
    for (const int row : std::as_const(rows)) {
        // Drops a cursor of -1 and old rows past the end of a shortened list.
        if (row >= 0 && row < rowCount)
            result.append(row);
    }
    std::sort(result.begin(), result.end());
    return result;
}
