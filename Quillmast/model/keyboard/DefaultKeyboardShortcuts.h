#pragma once

#include "Quillmast/model/keyboard/CustomKeyboardShortcut.h"
#include "Quillmast/model/keyboard/KeyboardAction.h"

#include <QList>
#include <QMap>
#include <QPair>

enum class KeyboardPreset;

// The shortcuts of each action, first one primary. An entry with an empty
// list unbinds the action; no entry means "no say".
using KeyboardShortcutTable = QMap<KeyboardAction, QList<CustomKeyboardShortcut>>;

// The built-in bindings and the overrides each preset writes, both without
// the chords the desktop keeps for itself (DesktopReservedChords).
class DefaultKeyboardShortcuts
{
public:
    // The orthodox two-pane layout, as the command rows give it (CommandTable):
    // F1 to F8, Vim letters, Ctrl chords and a few typed sequences. 78
    // entries: toggleSplit with an empty list; goBack, goForward and
    // copyToPaneAs have none. Built once.
    static const KeyboardShortcutTable& table();

    // The overrides a preset writes over an empty custom table, in the order
    // it writes them. Where a preset adds to an action's defaults, the entry
    // already holds the defaults followed by the additions. Empty for
    // orthodox.
    static QList<QPair<KeyboardAction, QList<CustomKeyboardShortcut>>> presetOverrides(KeyboardPreset preset);
};
