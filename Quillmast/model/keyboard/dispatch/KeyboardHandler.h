#pragma once

#include "Quillmast/model/keyboard/dispatch/MainViewCommands.h"

#include <QString>

#include <optional>

enum class KeyboardAction;
class KeyboardShortcutSettings;
class PaneManager;
class TypedSequence;
class UserDefaults;
struct KeyPress;

// Turns one key press in a main window into at most one command on the
// active pane, its view or the window. In this order:
//   1. while a text field has the keyboard and the terminal is shown, only
//      the toggleTerminal chord is taken;
//   2. the typed-sequence stage may take the key or name an action;
//   3. a fixed chain of tests against the shortcut store runs the first
//      command whose test succeeds (the earlier test wins a shared chord);
//   4. the actions the chain does not test, by any of their shortcuts;
//   5. type-ahead: a letter or digit moves the active pane's cursor to the
//      first name that begins with what was typed.
// A command whose subsystem is missing fails its test, so the key goes on.
// Commands that wait for file-system work start their task and return; the
// key counts as taken once the task has started. GUI thread only.
class KeyboardHandler
{
public:
    static inline const QString typeAheadSearchEnabledKey = QStringLiteral("typeAheadSearchEnabled");
    static inline const QString openArchivesAsFoldersKey = QStringLiteral("openArchivesAsFolders");
    // Rows moved by Page Up and Page Down.
    static constexpr int pageSize = 20;

    KeyboardHandler(MainViewCommands& view, const KeyboardShortcutSettings& settings, TypedSequence& sequence,
                    const UserDefaults& defaults);

    // True when the key was taken and must travel no further.
    bool handleKeyDown(const KeyPress& press);

private:
    struct Dispatch;
    struct ChainRow;
    using RowCommand = bool (KeyboardHandler::*)(const Dispatch&);

    static const QList<ChainRow>& chain();
    static const QList<ChainRow>& untestedActions();
    bool runRows(const QList<ChainRow>& rows, const Dispatch& dispatch);
    bool succeeds(const ChainRow& row, const Dispatch& dispatch);
    bool matches(const Dispatch& dispatch, KeyboardAction action) const;
    bool matchesIgnoringShift(const Dispatch& dispatch, KeyboardAction action) const;
    bool handleWhileEditingWithTerminal(const KeyPress& press);
    bool typeAhead(const Dispatch& dispatch);
    bool perform(MainCommand command);
    bool openItem(ItemOpening opening, const FileItem& item, PaneManager& pane);

    // --- commands of the chain ---
    bool toggleVisualMode(const Dispatch& dispatch);
    bool moveUp(const Dispatch& dispatch);
    bool moveDown(const Dispatch& dispatch);
    bool goParent(const Dispatch& dispatch);
    bool enterItem(const Dispatch& dispatch);
    bool pageUp(const Dispatch& dispatch);
    bool pageDown(const Dispatch& dispatch);
    bool jumpToTop(const Dispatch& dispatch);
    bool jumpToBottom(const Dispatch& dispatch);
    bool jumpToVisibleTop(const Dispatch& dispatch);
    bool jumpToVisibleMiddle(const Dispatch& dispatch);
    bool jumpToVisibleBottom(const Dispatch& dispatch);
    bool scrollCursorToCenter(const Dispatch& dispatch);
    bool scrollCursorToTop(const Dispatch& dispatch);
    bool scrollCursorToBottom(const Dispatch& dispatch);
    bool scrollLineDown(const Dispatch& dispatch);
    bool scrollLineUp(const Dispatch& dispatch);
    bool previousFilterMatch(const Dispatch& dispatch);
    bool nextFilterMatch(const Dispatch& dispatch);
    bool toggleSelect(const Dispatch& dispatch);
    bool selectAll(const Dispatch& dispatch);
    bool invertSelection(const Dispatch& dispatch);
    bool deselectAll(const Dispatch& dispatch);
    bool clearFilter(const Dispatch& dispatch);
    bool switchPane(const Dispatch& dispatch);
    bool newTab(const Dispatch& dispatch);
    bool closeTab(const Dispatch& dispatch);
    bool nextTab(const Dispatch& dispatch);
    bool previousTab(const Dispatch& dispatch);
    bool refresh(const Dispatch& dispatch);
    bool toggleHidden(const Dispatch& dispatch);
    bool toggleSplit(const Dispatch& dispatch);
    bool goHome(const Dispatch& dispatch);
    bool goRoot(const Dispatch& dispatch);
    bool setPermissions(const Dispatch& dispatch);
    bool goBack(const Dispatch& dispatch);
    bool goForward(const Dispatch& dispatch);

    MainViewCommands& m_view;
    const KeyboardShortcutSettings& m_settings;
    TypedSequence& m_sequence;
    const UserDefaults& m_defaults;
};
