#include "Quillmast/ui/keyboard/FileViewKeyFilter.h"

#include "Quillmast/model/keyboard/dispatch/KeyboardHandler.h"
#include "Quillmast/ui/keyboard/KeyEventTranslator.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"

#include <QApplication>
#include <QKeyEvent>

FileViewKeyFilter::FileViewKeyFilter(KeyboardHandler& handler, QList<const PaneViewController*> panes,
                                     QObject* parent)
    : QObject(parent)
    , m_handler(handler)
    , m_panes(std::move(panes))
{
    // The column browser makes a view per column as it goes: only the
    // application sees the keys of all of them.
    qApp->installEventFilter(this);
}

bool FileViewKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    if (!tab && key->key() != Qt::Key_Slash)
        return false;
    // A press reaches the application filter once for every widget it
    // passes; the first of them is the focus widget.
    const auto* receiver = qobject_cast<const QWidget*>(watched);
    if (!receiver || receiver != QApplication::focusWidget() || !isInModeView(receiver))
        return false;
    const std::optional<KeyPress> press = KeyEventTranslator::translate(*key);
    const bool handled = press && m_handler.handleKeyDown(*press);
    // Tab is taken even when no command has it, as the list takes it for
    // its own cursor: Qt's focus chain would carry the keyboard out of the pane.
    return handled || tab;
}

bool FileViewKeyFilter::isInModeView(const QWidget* widget) const
{
    for (const PaneViewController* pane : m_panes) {
        const QWidget* view = pane->shownFileView();
        if (view != pane->tableView() && (widget == view || view->isAncestorOf(widget)))
            return true;
    }
    return false;
}
