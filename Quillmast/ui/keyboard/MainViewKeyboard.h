#pragma once

#include "Quillmast/model/app/AppContext.h"

#include <QObject>

#include <functional>
#include <memory>

class CommandRegistry;
class DualPaneCommands;
class DualPaneViewController;
class FileOperationUndoManager;
class FocusHints;
class FunctionKeyBar;
class KeyDispatchFilter;
class KeyboardHandler;
class KeyboardShortcutSettings;
class ResponderActions;
class ThemeManager;
class TypedSequence;

// What a main window's keyboard takes from the application; tests pass their own.
struct MainViewKeyboardServices
{
    // The shared store when null.
    KeyboardShortcutSettings* shortcuts = nullptr;
    // The shared sequence when null.
    TypedSequence* typedSequence = nullptr;
    // Where the keys read their settings.
    AppContext app;
    ThemeManager* themes = nullptr;
    // Whose descriptions title Undo and Redo.
    const FileOperationUndoManager* undo = nullptr;
};

// The keyboard of a main window's body: key presses in its panes and in the
// body itself go through the key dispatcher (Tab included, in every view
// mode, which switches the active pane rather than moving Qt's focus), and
// the function-key bar
// sits in the body's function-key slot and runs its commands. Both run the
// commands of the window's registry, where this registers the commands of
// the panes and the body.
class MainViewKeyboard : public QObject
{
    Q_OBJECT

public:
    // quit ends the application once the usual questions allow it.
    MainViewKeyboard(DualPaneViewController& view, CommandRegistry& commands, std::function<void()> quit,
                     const MainViewKeyboardServices& services, QObject* parent = nullptr);
    ~MainViewKeyboard() override;

    // The body as its commands reach it.
    DualPaneCommands& body() const { return *m_body; }
    KeyboardHandler& handler() const { return *m_handler; }
    ResponderActions& responderActions() const { return *m_actions; }
    FunctionKeyBar& functionKeyBar() const { return *m_bar; }
    FocusHints& focusHints() const { return *m_focusHints; }

private:
    void placeFunctionKeyBar(DualPaneViewController& view, ThemeManager& themes);
    void refreshFunctionKeys();

    CommandRegistry& m_commands;
    std::unique_ptr<DualPaneCommands> m_body;
    std::unique_ptr<KeyboardHandler> m_handler;
    std::unique_ptr<ResponderActions> m_actions;
    KeyDispatchFilter* m_filter = nullptr;
    FunctionKeyBar* m_bar = nullptr;
    FocusHints* m_focusHints = nullptr;
};
