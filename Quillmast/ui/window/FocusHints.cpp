/*
 * Turns F1, watched for the whole application, into a tap or a hold. eventFilter() lets the first
 * press and the real release through to keyDown() and keyUp(), and the single-shot timer
 * m_pendingShow tells the two apart. A release while it runs calls the shortcut sheet callback;
 * once it has fired, show() has put up the badges and the release fades them out.
 */
#include "Quillmast/ui/window/FocusHints.h"

#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/FocusHintBadge.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPropertyAnimation>

namespace {

// Fades from the badge's present opacity, since no start value is set; a badge without an effect
// yet starts at 0. The effect stays on the badge, so fading out goes on from where fading in had
// got to. done is tied to the badge and does not run once the badge is gone.
void fade(QWidget* badge, double to, int durationMs, std::function<void()> done = {})
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(badge->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(badge);
        effect->setOpacity(0);
        badge->setGraphicsEffect(effect);
    }
    auto* animation = new QPropertyAnimation(effect, "opacity", badge);
    animation->setDuration(durationMs);
    animation->setEndValue(to);
    if (done)
        QObject::connect(animation, &QPropertyAnimation::finished, badge, std::move(done));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace

FocusHints::FocusHints(DualPaneViewController& view, const KeyboardShortcutSettings& shortcuts,
                       std::function<void()> toggleShortcutSheet, QObject* parent)
    : QObject(parent)
    , m_view(view)
    , m_shortcuts(shortcuts)
    , m_toggleShortcutSheet(std::move(toggleShortcutSheet))
{
    m_pendingShow.setSingleShot(true);
    m_pendingShow.setInterval(showDelayMs);
    connect(&m_pendingShow, &QTimer::timeout, this, &FocusHints::show);
    qApp->installEventFilter(this);
}

QList<FocusHintBadge*> FocusHints::badges() const
{
    QList<FocusHintBadge*> shown;
    for (const QPointer<FocusHintBadge>& badge : m_badges) {
        // A badge dies with the widget it sits on; its guarded pointer is then null and is left
        // out.
        if (badge)
            shown.append(badge);
    }
    return shown;
}

bool FocusHints::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    const auto* target = qobject_cast<QWidget*>(watched);
    // Key events reach the application filter once per widget they pass;
    // the window's own widgets are the ones that count.
    if (!target || (!target->isWindow() && target != QApplication::focusWidget()))
        return false;
    if (target->window() != m_view.window())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    constexpr Qt::KeyboardModifiers chordKeys
        = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (key->key() != Qt::Key_F1 || (key->modifiers() & chordKeys))
        return false;
    // The window system asks first whether F1 is a menu shortcut (the Help
    // menu carries it); claiming it here brings the press to this filter.
    if (type == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (type == QEvent::KeyRelease) {
        // A held key repeats presses and releases. Those repeats are swallowed too, but only the
        // first press and the final release count.
        if (!key->isAutoRepeat())
            keyUp();
    } else if (!key->isAutoRepeat()) {
        keyDown();
    }
    return true;
}

void FocusHints::keyDown()
{
    // A second press neither restarts the delay nor adds a second set of badges.
    if (m_pendingShow.isActive() || !badges().isEmpty())
        return;
    m_pendingShow.start();
}

void FocusHints::keyUp()
{
    // Released after 100 ms, the 180 ms timer is still running and this was a tap; after 300 ms it
    // has fired and the badges are to go.
    if (m_pendingShow.isActive()) {
        m_pendingShow.stop();
        if (m_toggleShortcutSheet)
            m_toggleShortcutSheet();
        return;
    }
    if (!badges().isEmpty())
        hide();
}

void FocusHints::show()
{
    if (!badges().isEmpty())
        return;
    addBadge(&m_view.leftPaneController(), KeyboardAction::switchPane);
    addBadge(&m_view.rightPaneController(), KeyboardAction::switchPane);
    if (m_view.isSidebarVisible())
        addBadge(m_view.sidebarSlot(), KeyboardAction::focusSidebar);
    if (m_view.isTerminalVisible())
        addBadge(m_view.terminalSlot(), KeyboardAction::focusTerminal);
    for (FocusHintBadge* badge : badges())
        fade(badge, 1, 150);
}

void FocusHints::hide()
{
    const QList<FocusHintBadge*> leaving = badges();
    // Emptied before the fade, so badges() is empty at once and a new press can start while the
    // old badges are still fading.
    m_badges.clear();
    for (FocusHintBadge* badge : leaving)
        fade(badge, 0, 120, [badge] { badge->deleteLater(); });
}

void FocusHints::addBadge(QWidget* target, KeyboardAction action)
{
    // Only the action's first shortcut is shown; an action without one gets no badge.
    const QList<CustomKeyboardShortcut> shortcuts = m_shortcuts.shortcuts(action);
    if (shortcuts.isEmpty() || shortcuts.first().displayString().isEmpty())
        return;
    auto* badge = new FocusHintBadge(shortcuts.first().displayString(), displayName(action), target);
    badge->show();
    m_badges.append(badge);
}
