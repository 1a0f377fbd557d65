/*
 * Builds the shortcut texts for an action and filters the action list by them. Nothing is cached:
 * each search rebuilds the text of every action from the settings, so a changed binding is found
 * at once.
 */
#include "Quillmast/model/keyboard/KeyboardShortcutSearch.h"

#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/settings/SettingsSearchText.h"

QString KeyboardShortcutSearch::shortcutText(KeyboardAction action) const
{
    QStringList texts;
    for (const CustomKeyboardShortcut& shortcut : m_settings.shortcuts(action))
        texts.append(shortcut.displayString());
    return texts.join(QStringLiteral(", "));
}

QString KeyboardShortcutSearch::searchText(KeyboardAction action) const
{
    QStringList parts{displayName(action), category(action)};
    // These are the shortcuts in effect, so an overridden default is not searchable.
    for (const CustomKeyboardShortcut& shortcut : m_settings.shortcuts(action))
        parts.append(shortcut.displayString());
    return SettingsSearchText::fold(parts.join(QLatin1Char(' ')));
}

QList<KeyboardAction> KeyboardShortcutSearch::actionsMatching(const QStringList& words) const
{
    if (words.isEmpty())
        return allKeyboardActions();
    QList<KeyboardAction> matching;
    for (KeyboardAction action : allKeyboardActions()) {
        // Only the action's text is folded here; the caller must pass words that are folded
        // already.
        if (SettingsSearchText::containsAll(searchText(action), words))
            matching.append(action);
    }
    return matching;
}
