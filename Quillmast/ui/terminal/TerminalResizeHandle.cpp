/*
 * Turns vertical mouse drags into steps: a press stores the global y, each move during the drag
 * passes the distance since the last one to onDrag, and a release ends it.
 */
#include "Quillmast/ui/terminal/TerminalResizeHandle.h"

#include <QMouseEvent>

TerminalResizeHandle::TerminalResizeHandle(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("terminalResizeHandle"));
    setFixedHeight(height);
    setCursor(Qt::SizeVerCursor);
}

void TerminalResizeHandle::mousePressEvent(QMouseEvent* event)
{
    m_isDragging = true;
    // Global, because the strip itself moves as the panel is resized.
    m_lastDragY = int(event->globalPosition().y());
}

void TerminalResizeHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_isDragging)
        return;
    const int y = int(event->globalPosition().y());
    // Screen coordinates grow downwards: moving up makes the terminal taller.
    const int distance = m_lastDragY - y;
    // Distances are per step: from 500 to 495 to 492 gives 5, then 3.
    m_lastDragY = y;
    if (distance != 0 && onDrag)
        onDrag(distance);
}

void TerminalResizeHandle::mouseReleaseEvent(QMouseEvent*)
{
    m_isDragging = false;
}
