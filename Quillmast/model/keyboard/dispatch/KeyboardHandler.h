#pragma once

#include "Quillmast/model/keyboard/KeyboardAction.h"
#include "Quillmast/model/panecommands/CursorCommands.h"

#include <QString>

#include <optional>

class CommandRegistry;
class KeyboardShortcutSettings;
class MainViewCommands;
class PaneManager;
class TypedSequence;
class UserDefaults;
struct KeyPress;

// Turns one key press in a main window into at most one command of the
// window's command registry. In this order:
//   1. while a text field has the keyboard and the terminal is shown, only
//      the toggleTerminal chord is taken;
//   2. the typed-sequence stage may take the key or name an action;
//   3. a chain of tests against the shortcut store, in the commands' dispatch
//      rank (CommandTable), runs the first command whose test succeeds (the
//      earlier test wins a shared chord);
//   4. type-ahead: a letter or digit moves the active pane's cursor to the
//      first name that begins with what was typed.
// A key bound to a command takes the key even when the command cannot run
// now (its subsystem missing, or its validation refusing): it never falls
// through to another command's row. Only the bookmark digits and the
// permissions row test more than the key, and go on when that fails.
// Commands that wait for file-system work start their task and return; the
// key counts as taken once the task has started. GUI thread only.
class KeyboardHandler
{
public:
    static inline const QString typeAheadSearchEnabledKey = QStringLiteral("typeAheadSearchEnabled");
    static inline const QString& openArchivesAsFoldersKey = CursorCommands::openArchivesAsFoldersKey;
    static constexpr int pageSize = CursorCommands::pageSize;

    KeyboardHandler(MainViewCommands& view, CommandRegistry& commands,
                    const KeyboardShortcutSettings& settings, TypedSequence& sequence,
                    const UserDefaults& defaults);

    // True when the key was taken and must travel no further.
    bool handleKeyDown(const KeyPress& press);

private:
    struct Dispatch;
    struct ChainRow;

    static const QList<ChainRow>& chain();
    bool runRows(const QList<ChainRow>& rows, const Dispatch& dispatch);
    bool takes(const ChainRow& row, const Dispatch& dispatch);
    bool matches(const Dispatch& dispatch, KeyboardAction action) const;
    bool matchesIgnoringShift(const Dispatch& dispatch, KeyboardAction action) const;
    bool handleWhileEditingWithTerminal(const KeyPress& press);
    bool typeAhead(const Dispatch& dispatch);
    static bool hasPermissions(const PaneManager& pane);

    MainViewCommands& m_view;
    CommandRegistry& m_commands;
    const KeyboardShortcutSettings& m_settings;
    TypedSequence& m_sequence;
    const UserDefaults& m_defaults;
};
