#include "Quillmast/ui/app/ModalWindowCloser.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>

ModalWindowCloser::ModalWindowCloser(QObject* parent)
    : QObject(parent)
{
}

bool ModalWindowCloser::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Other modifiers held with Ctrl do not matter.
    if (!key->modifiers().testFlag(Qt::ControlModifier) || key->key() != Qt::Key_W)
        return false;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    // A dialog's reject ends its run the way Escape does, so whoever waits
    // on it hears a dismissal.
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
    return true;
}
