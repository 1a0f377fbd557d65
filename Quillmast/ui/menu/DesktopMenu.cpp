/*
 * Replaces the key text that QMenu puts into an item's style option with the one from
 * shortcutText(). shownText() runs the same initStyleOption(), so it returns the text that is
 * drawn.
 */
#include "Quillmast/ui/menu/DesktopMenu.h"

#include "Quillmast/model/keyboard/KeyboardShortcutFormatter.h"
#include "Quillmast/model/keyboard/ModifierFlags.h"

#include <QAction>
#include <QKeySequence>
#include <QStyleOptionMenuItem>

QString DesktopMenu::shortcutText(const QKeySequence& sequence)
{
    if (sequence.isEmpty())
        return {};
    const QKeyCombination chord = sequence[0];
    return KeyboardShortcutFormatter::modifierPrefix(ModifierFlags::fromQt(chord.keyboardModifiers()))
        + QKeySequence(chord.key()).toString(QKeySequence::NativeText);
}

QString DesktopMenu::shownText(const QAction* action) const
{
    QStyleOptionMenuItem option;
    initStyleOption(&option, action);
    return option.text;
}

void DesktopMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    QMenu::initStyleOption(option, action);
    const QString key = shortcutText(action->shortcut());
    // An action whose own text contains a tab already has its right-hand column and keeps it.
    if (key.isEmpty() || action->text().contains(QLatin1Char('\t')))
        return;
    // "Copy", a tab and "Meta+Ctrl+A" becomes "Copy", a tab and "Ctrl+Super+A".
    const qsizetype tab = option->text.indexOf(QLatin1Char('\t'));
    option->text = (tab < 0 ? option->text : option->text.left(tab)) + QLatin1Char('\t') + key;
}
