/*
 * Offers key presses on watched widgets to m_handler before the widgets act on them. watch()
 * records a widget and installs the filter, eventFilter() translates a press and passes it on, and
 * offeredBefore() stops an unclaimed key from being offered again as it moves up through the
 * parents.
 */
#include "Quillmast/ui/keyboard/KeyDispatchFilter.h"

#include "Quillmast/model/keyboard/dispatch/KeyboardHandler.h"
#include "Quillmast/ui/keyboard/KeyEventTranslator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

KeyDispatchFilter::KeyDispatchFilter(KeyboardHandler& handler, QObject* parent)
    : QObject(parent)
    , m_handler(handler)
{
}

void KeyDispatchFilter::watch(QWidget* widget)
{
    widget->installEventFilter(this);
    m_watched.append(widget);
}

bool KeyDispatchFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* receiver = qobject_cast<const QWidget*>(watched);
    // False leaves the press to the widget's own handling.
    if (!receiver || offeredBefore(receiver))
        return false;
    const std::optional<KeyPress> press = KeyEventTranslator::translate(*static_cast<QKeyEvent*>(event));
    return press && m_handler.handleKeyDown(*press);
}

// A key that a watched widget inside passed on was offered there already.
bool KeyDispatchFilter::offeredBefore(const QWidget* receiver) const
{
    // Starts at the focus and stops below the receiver, so the widget now being asked never counts
    // as an earlier offer.
    for (const QWidget* widget = QApplication::focusWidget(); widget && widget != receiver;
         widget = widget->parentWidget()) {
        const bool watchedHere = std::any_of(m_watched.begin(), m_watched.end(),
                                             [widget](const QPointer<QWidget>& w) { return w == widget; });
        if (watchedHere)
            return true;
    }
    return false;
}
