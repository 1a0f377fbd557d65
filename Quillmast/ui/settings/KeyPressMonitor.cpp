#include "Quillmast/ui/settings/KeyPressMonitor.h"

#include <QApplication>
#include <QKeyEvent>

KeyPressMonitor::KeyPressMonitor(std::function<bool()> takesKeys, Handler handler, QObject* parent)
    : QObject(parent)
    , m_takesKeys(std::move(takesKeys))
    , m_handler(std::move(handler))
{
    qApp->installEventFilter(this);
}

KeyPressMonitor::~KeyPressMonitor()
{
    qApp->removeEventFilter(this);
}

bool KeyPressMonitor::eventFilter(QObject* watched, QEvent* event)
{
    Q_UNUSED(watched);
    if (event->type() == QEvent::ShortcutOverride) {
        // Claiming the override keeps window shortcuts from running the key
        // instead of delivering it; the press itself then comes here.
        if (m_takesKeys()) {
            event->accept();
            return true;
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    return m_handler(static_cast<QKeyEvent*>(event));
}
