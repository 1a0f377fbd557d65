#include "Quillmast/model/keyboard/dispatch/ResponderActions.h"

#include "Quillmast/model/window/DualPaneController.h"

ResponderActions::ResponderActions(MainViewCommands& view)
    : m_view(view)
{
}

QList<FileItem> ResponderActions::itemsForCommand() const
{
    return m_view.panes().activePaneManager().itemsForOperation();
}

MainCommand ResponderActions::command(EditAction action)
{
    switch (action) {
    case EditAction::undo: return MainCommand::undo;
    case EditAction::redo: return MainCommand::redo;
    case EditAction::cut: return MainCommand::cutToClipboard;
    case EditAction::copy: return MainCommand::copyToClipboard;
    case EditAction::paste: return MainCommand::pasteFromClipboard;
    }
    return MainCommand::undo;
}

EditActionState ResponderActions::validate(EditAction action) const
{
    switch (action) {
    case EditAction::undo:
    case EditAction::redo: return undoState(action);
    case EditAction::cut:
    case EditAction::copy:
        return {m_view.filePaneHasFocus() && !itemsForCommand().isEmpty()
                && m_view.canPerform(command(action))};
    case EditAction::paste:
        // Text on the clipboard is no reason to paste files.
        return {m_view.filePaneHasFocus() && m_view.clipboardHoldsFiles()
                && m_view.canPerform(MainCommand::pasteFromClipboard)};
    }
    return {};
}

EditActionState ResponderActions::undoState(EditAction action) const
{
    const QString verb = action == EditAction::undo ? QStringLiteral("Undo") : QStringLiteral("Redo");
    if (!m_view.filePaneHasFocus())
        return {false, verb};
    const QString description = m_view.undoDescription(command(action));
    const QString title = description.isEmpty() ? verb : verb + QLatin1Char(' ') + description;
    return {m_view.canPerform(command(action)), title};
}

void ResponderActions::perform(EditAction action)
{
    if (validate(action).enabled)
        m_view.perform(command(action));
}

MainCommand ResponderActions::command(FunctionKey key)
{
    switch (key) {
    case FunctionKey::f1Help: return MainCommand::toggleShortcutsHelp;
    case FunctionKey::f2Rename: return MainCommand::rename;
    case FunctionKey::f3View: return MainCommand::viewFile;
    case FunctionKey::f4Edit: return MainCommand::editFile;
    case FunctionKey::f5Copy: return MainCommand::copyToOtherPane;
    case FunctionKey::f6Move: return MainCommand::moveToOtherPane;
    case FunctionKey::f7Mkdir: return MainCommand::createDirectory;
    case FunctionKey::f8Delete: return MainCommand::deleteToTrash;
    case FunctionKey::f9Diff: return MainCommand::compareFiles;
    case FunctionKey::f10Quit: return MainCommand::quit;
    }
    return MainCommand::quit;
}

bool ResponderActions::canRun(FunctionKey key) const
{
    return m_view.canPerform(command(key));
}

void ResponderActions::run(FunctionKey key)
{
    if (canRun(key))
        m_view.perform(command(key));
}
