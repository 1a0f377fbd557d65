#pragma once

#include "Quillmast/model/keyboard/KeyboardAction.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class DualPaneViewController;
class FocusHintBadge;
class KeyboardShortcutSettings;

// F1 in a main window, without modifiers: a short tap toggles the keyboard
// shortcut sheet; held for a moment it shows, on each area the keyboard can
// go to, a badge with the key that goes there, until F1 is released. F1
// never reaches the window's other key handling. GUI thread only.
class FocusHints : public QObject
{
    Q_OBJECT

public:
    // How long F1 must be held before the badges show.
    static constexpr int showDelayMs = 180;

    FocusHints(DualPaneViewController& view, const KeyboardShortcutSettings& shortcuts,
               std::function<void()> toggleShortcutSheet, QObject* parent = nullptr);

    // The badges on screen, in the order they were added.
    QList<FocusHintBadge*> badges() const;
    bool isShowPending() const { return m_pendingShow.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keyDown();
    void keyUp();
    void show();
    void hide();
    void addBadge(QWidget* target, KeyboardAction action);

    DualPaneViewController& m_view;
    const KeyboardShortcutSettings& m_shortcuts;
    std::function<void()> m_toggleShortcutSheet;
    QTimer m_pendingShow;
    QList<QPointer<FocusHintBadge>> m_badges;
};
