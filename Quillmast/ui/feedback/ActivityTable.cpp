/*
 * Runs the drag and drop of rows within one table and reports the result as a signal, without
 * changing the table's rows. startDrag packs the current row; while the drag hovers, proposalFor
 * checks its origin and works out the gap, which showGap stores and paintEvent draws. dropEvent
 * asks proposalFor again, so the drop follows the same rules as the hover.
 */
#include "Quillmast/ui/feedback/ActivityTable.h"

#include "Quillmast/ui/feedback/ActivityRowDragData.h"

#include <QDrag>
#include <QDropEvent>
#include <QPainter>

ActivityTable::ActivityTable(QWidget* parent)
    : QTableWidget(0, 1, parent)
{
    // The drags are ours from start to drop: Qt's own would move the cells
    // around in the table instead of in the registry.
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
}

// Made without a parent; in startDrag the QDrag takes ownership.
QMimeData* ActivityTable::dragData(int row) const
{
    return new ActivityRowDragData(*this, row);
}

std::optional<int> ActivityTable::dropRowAt(const QPoint& point) const
{
    const int row = rowAt(point.y());
    if (row < 0)
        return rowCount();
    // A quarter of the row at each edge counts as the gap beside it.
    const int top = rowViewportPosition(row);
    // With a row 60 high the edge is 15: offsets 0 to 14 mean before this row, 45 to 59 before the
    // next, and 15 to 44 give none.
    const int edge = rowHeight(row) / 4;
    if (point.y() < top + edge)
        return row;
    if (point.y() >= top + rowHeight(row) - edge)
        return row + 1;
    return std::nullopt;
}

std::optional<int> ActivityTable::sourceRowOf(const QMimeData* data) const
{
    // The cast fails for null and for data from another application; the list comparison then
    // turns away rows of another table.
    const auto* row = qobject_cast<const ActivityRowDragData*>(data);
    if (!row || row->list() != this)
        return std::nullopt;
    bool isNumber = false;
    const int number = row->data(ActivityRowDragData::rowType).toInt(&isNumber);
    return isNumber ? std::optional<int>(number) : std::nullopt;
}

std::optional<int> ActivityTable::proposalFor(const QDropEvent& event) const
{
    if (!sourceRowOf(event.mimeData()) || !event.possibleActions().testFlag(Qt::MoveAction))
        return std::nullopt;
    return dropRowAt(event.position().toPoint());
}

void ActivityTable::startDrag(Qt::DropActions)
{
    const int row = currentRow();
    if (row < 0)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(dragData(row));
    if (QWidget* view = cellWidget(row, 0))
        drag->setPixmap(view->grab());
    // The result is not needed, as dropEvent has already reported the move. The base class's
    // startDrag must not run instead: it removes the dragged cells after a move.
    drag->exec(Qt::MoveAction);
}

void ActivityTable::dragEnterEvent(QDragEnterEvent* event)
{
    // Taken in when it is a row of ours, so every later move decides for its own spot.
    if (sourceRowOf(event->mimeData()) && event->possibleActions().testFlag(Qt::MoveAction))
        event->accept();
    else
        event->ignore();
}

void ActivityTable::dragMoveEvent(QDragMoveEvent* event)
{
    const std::optional<int> row = proposalFor(*event);
    showGap(row);
    if (!row) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void ActivityTable::dragLeaveEvent(QDragLeaveEvent*)
{
    showGap(std::nullopt);
}

void ActivityTable::dropEvent(QDropEvent* event)
{
    showGap(std::nullopt);
    const std::optional<int> row = proposalFor(*event);
    if (!row) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // The source row can be dereferenced because proposalFor gave a row only after finding one.
    Q_EMIT rowDropped(*sourceRowOf(event->mimeData()), *row);
}

void ActivityTable::showGap(std::optional<int> row)
{
    // Move events come in a stream; only a change of gap is worth a repaint.
    if (row == m_gap)
        return;
    m_gap = row;
    viewport()->update();
}

void ActivityTable::paintEvent(QPaintEvent* event)
{
    QTableWidget::paintEvent(event);
    if (!m_gap || rowCount() == 0)
        return;
    // A gap equal to the row count has no row to ask, so the line goes at the bottom of the last
    // one.
    const int y = *m_gap < rowCount() ? rowViewportPosition(*m_gap)
                                      : rowViewportPosition(rowCount() - 1) + rowHeight(rowCount() - 1);
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 3));
    painter.drawLine(4, y, viewport()->width() - 4, y);
}
