/*
 * Filters the pane widget's own events: with a handler set, a context-menu event is accepted and
 * consumed, so the pane itself does not see it, and everything else passes through.
 */
#include "Quillmast/ui/pane/PaneContextMenuTrigger.h"

#include <QContextMenuEvent>
#include <QWidget>

PaneContextMenuTrigger::PaneContextMenuTrigger(QWidget& pane)
    : QObject(&pane)
    , m_pane(pane)
{
    m_pane.installEventFilter(this);
}

bool PaneContextMenuTrigger::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_pane || event->type() != QEvent::ContextMenu || !m_handler)
        return false;
    auto& request = static_cast<QContextMenuEvent&>(*event);
    request.accept();
    m_handler(request.globalPos(), request.reason() == QContextMenuEvent::Keyboard);
    return true;
}
