/*
 * Turns press, move, release and hold-timeout calls into selection and cursor changes on the pane.
 * A press snapshots the selection and fixes the painting mode; moves edit a working copy that is
 * written back to the pane, and the snapshot is kept so an expired hold can restore it. Moves and
 * timeouts do nothing unless a press has started a gesture.
 */
#include "Quillmast/model/paneview/RightButtonSelection.h"

#include "Quillmast/model/pane/PaneRowState.h"

#include <QLineF>

RightButtonSelection::RightButtonSelection(PaneRowState& pane)
    : m_pane(pane)
{
}

void RightButtonSelection::press(int row, QPointF point)
{
    m_active = true;
    m_dragging = false;
    m_pressPoint = point;
    // Rows as they are now: a reload during the gesture must not shift them.
    m_rowCount = int(m_pane.filteredItems().size());
    m_start = m_pane.selectedIndices();
    m_working = m_start;
    m_deselecting = m_start.contains(row);
    m_lastRow = row;
    if (isPaintable(row)) {
        apply(row);
        store();
        m_pane.setCursorIndex(row);
    }
}

void RightButtonSelection::move(int row, QPointF point)
{
    if (!m_active)
        return;
    if (!m_dragging) {
        if (QLineF(m_pressPoint, point).length() <= dragDistance)
            return;
        m_dragging = true;
    }
    if (row < 0 || row >= m_rowCount || row == m_lastRow)
        return;
    // Fills in rows a fast pointer skipped: from 3 to 7 paints 3 through 7. After a press on no
    // row, m_lastRow is -1 and painting starts at the first row reached.
    const int from = m_lastRow < 0 ? row : m_lastRow;
    for (int index = std::min(from, row); index <= std::max(from, row); ++index) {
        if (isPaintable(index))
            apply(index);
    }
    // Moving back over rows already painted changes nothing, so the pane gets no redundant write.
    if (m_working != m_pane.selectedIndices())
        store();
    m_pane.setCursorIndex(row);
    m_lastRow = row;
}

void RightButtonSelection::release()
{
    m_active = false;
    m_dragging = false;
}

bool RightButtonSelection::holdExpired()
{
    if (!m_active || m_dragging)
        return false;
    // Ends the gesture, so later moves with the button still down no longer paint.
    m_active = false;
    m_pane.setSelectedIndices(m_start);
    return true;
}

bool RightButtonSelection::isPaintable(int row) const
{
    const QList<FileItem>& rows = m_pane.filteredItems();
    // Checks the current list, which may have become shorter than the m_rowCount taken at the
    // press.
    if (row < 0 || row >= rows.size())
        return false;
    const FileItem& item = rows.at(row);
    return !item.isParentDirectoryEntry() && !item.isGroupHeader();
}

void RightButtonSelection::apply(int row)
{
    if (m_deselecting)
        m_working.remove(row);
    else
        m_working.insert(row);
}

void RightButtonSelection::store()
{
    m_pane.setSelectedIndices(m_working);
}
