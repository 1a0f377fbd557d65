#include "Quillmast/ui/feedback/PanelSheetAvoidance.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

PanelSheetAvoidance* PanelSheetAvoidance::install(QWidget& panel)
{
    return new PanelSheetAvoidance(panel);
}

PanelSheetAvoidance::PanelSheetAvoidance(QWidget& panel)
    : QObject(&panel)
    , m_panel(panel)
{
    // A window learns that a dialog blocks it, and that the dialog is gone,
    // only by events sent to that window.
    qApp->installEventFilter(this);
}

QWindow* PanelSheetAvoidance::steppedBehind() const
{
    return m_behind;
}

bool PanelSheetAvoidance::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::WindowBlocked && type != QEvent::WindowUnblocked) || !watched->isWindowType())
        return false;
    auto* window = static_cast<QWindow*>(watched);
    if (window == m_panel.windowHandle())
        return false;
    if (type == QEvent::WindowBlocked)
        stepBehind(*window);
    else if (window == m_behind)
        comeBack();
    return false;
}

void PanelSheetAvoidance::stepBehind(QWindow& window)
{
    // A dialog for the whole application blocks the panel as well; it is
    // no dialog of that one window.
    const QWindow* dialog = QGuiApplication::modalWindow();
    if (!dialog || dialog->modality() != Qt::WindowModal)
        return;
    if (!m_panel.isVisible() || !m_panel.frameGeometry().intersects(window.frameGeometry()))
        return;
    m_panel.lower();
    m_behind = &window;
}

void PanelSheetAvoidance::comeBack()
{
    m_behind = nullptr;
    if (m_panel.isVisible())
        m_panel.raise();
}
