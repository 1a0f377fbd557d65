#pragma once

#include <QMenu>

class QKeySequence;

// A menu that writes each item's key the way this desktop writes chords,
// modifiers in the order "Ctrl+Alt+Shift+Super+", where Qt would put Meta
// first ("Meta+Ctrl+A").
class DesktopMenu : public QMenu
{
    Q_OBJECT

public:
    using QMenu::QMenu;

    // "Ctrl+Super+A"; the first chord of the sequence only.
    static QString shortcutText(const QKeySequence& sequence);
    // The text the menu shows for the action, its key after a tab.
    QString shownText(const QAction* action) const;

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};
