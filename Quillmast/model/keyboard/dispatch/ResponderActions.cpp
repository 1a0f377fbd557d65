/*
 * Connects the edit menu and the function-key bar to the command registry. Each action or key is
 * mapped to a CommandId, checked for availability, and only then run. Edit actions also depend on
 * the view's focus and clipboard, while function keys ask the registry alone. No state is cached,
 * so each answer reflects the moment of the call.
 */
#include "Quillmast/model/keyboard/dispatch/ResponderActions.h"

#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/keyboard/dispatch/MainViewCommands.h"
#include "Quillmast/model/window/DualPaneController.h"

ResponderActions::ResponderActions(MainViewCommands& view, CommandRegistry& commands)
    : m_view(view)
    , m_commands(commands)
{
}

QList<FileItem> ResponderActions::itemsForCommand() const
{
    return m_view.panes().activePaneManager().itemsForOperation();
}

CommandId ResponderActions::command(EditAction action)
{
    switch (action) {
    case EditAction::undo: return CommandId::undo;
    case EditAction::redo: return CommandId::redo;
    case EditAction::cut: return CommandId::cutToClipboard;
    case EditAction::copy: return CommandId::copyToClipboard;
    case EditAction::paste: return CommandId::pasteFromClipboard;
    }
    // Reached only by a value outside the enumeration; each named action returns above.
    return CommandId::undo;
}

EditActionState ResponderActions::validate(EditAction action) const
{
    switch (action) {
    case EditAction::undo:
    case EditAction::redo: return undoState(action);
    case EditAction::cut:
    case EditAction::copy:
        // The title stays empty for cut, copy and paste. Focus is tested first, so without it the
        // items are not gathered at all.
        return {m_view.filePaneHasFocus() && !itemsForCommand().isEmpty()
                && m_commands.isAvailable(command(action))};
    case EditAction::paste:
        // Text on the clipboard is no reason to paste files.
        return {m_view.filePaneHasFocus() && m_view.clipboardHoldsFiles()
                && m_commands.isAvailable(CommandId::pasteFromClipboard)};
    }
    return {};
}

EditActionState ResponderActions::undoState(EditAction action) const
{
    const QString verb = action == EditAction::undo ? QStringLiteral("Undo") : QStringLiteral("Redo");
    // Without pane focus the title is the bare verb, even if there is an operation to undo.
    if (!m_view.filePaneHasFocus())
        return {false, verb};
    const QString description = m_view.undoDescription(command(action));
    // A description of "Move" gives "Undo Move"; an empty one gives "Undo" with no trailing space.
    const QString title = description.isEmpty() ? verb : verb + QLatin1Char(' ') + description;
    // With nothing to revert the item stays off; the key still reaches the
    // command, which beeps.
    return {!description.isEmpty() && m_commands.isAvailable(command(action)), title};
}

void ResponderActions::perform(EditAction action)
{
    // Validates again at the moment of running, since focus, selection or clipboard may have
    // changed since the menu was shown.
    if (validate(action).enabled)
        m_commands.run(command(action));
}

CommandId ResponderActions::command(FunctionKey key)
{
    switch (key) {
    case FunctionKey::f1Help: return CommandId::help;
    case FunctionKey::f2Rename: return CommandId::rename;
    case FunctionKey::f3View: return CommandId::viewFile;
    case FunctionKey::f4Edit: return CommandId::editFile;
    case FunctionKey::f5Copy: return CommandId::copyToPane;
    case FunctionKey::f6Move: return CommandId::moveToPane;
    case FunctionKey::f7Mkdir: return CommandId::makeDirectory;
    case FunctionKey::f8Delete: return CommandId::deleteFiles;
    case FunctionKey::f9Diff: return CommandId::compareFiles;
    case FunctionKey::f10Quit: return CommandId::quit;
    }
    return CommandId::quit;
}

bool ResponderActions::canRun(FunctionKey key) const
{
    return m_commands.isAvailable(command(key));
}

void ResponderActions::run(FunctionKey key)
{
    // Asks again rather than relying on an earlier canRun(), whose answer may be stale.
    if (canRun(key))
        m_commands.run(command(key));
}
