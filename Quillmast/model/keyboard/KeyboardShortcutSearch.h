#pragma once

#include "Quillmast/model/keyboard/KeyboardAction.h"

#include <QList>
#include <QString>
#include <QStringList>

class KeyboardShortcutSettings;

// The texts the Keyboard Shortcuts page shows and searches for an action,
// read from the store at each call.
class KeyboardShortcutSearch
{
public:
    explicit KeyboardShortcutSearch(const KeyboardShortcutSettings& settings)
        : m_settings(settings)
    {
    }

    // The display texts of the action's current shortcuts joined by ", ";
    // empty without any.
    QString shortcutText(KeyboardAction action) const;
    // Name, category and each shortcut's display text, joined by spaces, folded.
    QString searchText(KeyboardAction action) const;
    // Every action in the action list's order when words is empty, else
    // those whose search text holds every (folded) word.
    QList<KeyboardAction> actionsMatching(const QStringList& words) const;

private:
    const KeyboardShortcutSettings& m_settings;
};
