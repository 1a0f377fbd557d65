/*
 * Undo and redo share one coroutine that checks the stack, awaits the undo manager and then either
 * reports a failure or refreshes both panes. The registry commands are gated on the manager being
 * idle, and its stack signal makes the registry announce availability again. The success message
 * is posted last, through the event queue. Since the object may vanish at each suspension, a
 * guarded pointer is tested before members are used again.
 */
#include "Quillmast/model/panecommands/UndoCommands.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/FileOperationErrorDialog.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "Quillmast/model/window/DualPaneController.h"

#include <chrono>

namespace {

constexpr std::chrono::milliseconds kStatusDuration{2000};

}  // namespace

UndoCommands::UndoCommands(DualPaneController& panes, FileOperationUndoManager& undo, UserPrompter& prompter,
                           QPointer<QObject> window, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_undo(undo)
    , m_prompter(prompter)
    , m_window(std::move(window))
{
}

void UndoCommands::registerOn(CommandRegistry& registry)
{
    // Available with empty stacks too: the key then beeps, as it should.
    const auto idle = [this](const CommandContext&) { return !m_undo.isBusy(); };
    registry.add(
        CommandId::undo, [this](const CommandContext&) { undoLastOperation(); }, idle);
    registry.add(
        CommandId::redo, [this](const CommandContext&) { redoLastOperation(); }, idle);
    connect(&m_undo, &FileOperationUndoManager::stacksChanged, &registry,
            &CommandRegistry::announceAvailabilityChange);
}

QCoro::Task<> UndoCommands::undoLastOperation()
{
    return run(true);
}

QCoro::Task<> UndoCommands::redoLastOperation()
{
    return run(false);
}

QCoro::Task<> UndoCommands::run(bool isUndo)
{
    QPointer<UndoCommands> self(this);
    // Checked before any await, so an empty stack only beeps and leaves the panes unrefreshed.
    if (isUndo ? !m_undo.canUndo() : !m_undo.canRedo()) {
        Q_EMIT m_panes.beepRequested();
        co_return;
    }
    std::optional<UndoOutcome> outcome;
    // The exception is carried out of the handler because C++ does not allow co_await inside a
    // catch block, and showing the alert needs one.
    std::exception_ptr failure;
    try {
        auto running = isUndo ? m_undo.undo() : m_undo.redo();
        outcome = co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        auto telling = m_prompter.ask(Alert::message(
            AlertStyle::warning, isUndo ? QStringLiteral("Undo Failed") : QStringLiteral("Redo Failed"),
            DisplayName::shown(FileOperationErrorDialog::fullText(failure)), m_window));
        co_await telling;
        co_return;
    }
    // Another undo or redo was still running.
    if (!outcome)
        co_return;
    // The panes are refreshed one after the other, left first. The guard is tested after each, as
    // the next step reads m_panes again.
    for (PaneManager* pane : {&m_panes.leftPaneManager(), &m_panes.rightPaneManager()}) {
        auto refreshing = pane->refresh();
        co_await refreshing;
        if (!self)
            co_return;
    }
    // Queued behind the status bar update that the refresh scheduled, which
    // would otherwise replace the message at once.
    QMetaObject::invokeMethod(
        &m_panes,
        [panes = QPointer<DualPaneController>(&m_panes), message = outcome->statusMessage()] {
            if (panes)
                Q_EMIT panes->temporaryMessageRequested(message, kStatusDuration);
        },
        Qt::QueuedConnection);
}
