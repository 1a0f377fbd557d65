#pragma once

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

class CommandRegistry;
class DualPaneController;
class FileOperationUndoManager;
class UserPrompter;

// Undo and redo of file operations from the Edit menu and the keys: a beep
// when there is nothing to do, "Undo Failed" / "Redo Failed" with the
// reason, else both panes refreshed and the outcome in the status bar for
// two seconds, naming the items that were no longer there. GUI thread only.
class UndoCommands : public QObject
{
    Q_OBJECT

public:
    UndoCommands(DualPaneController& panes, FileOperationUndoManager& undo, UserPrompter& prompter,
                 QPointer<QObject> window, QObject* parent = nullptr);

    // undo and redo, available while no undo or redo runs.
    void registerOn(CommandRegistry& registry);

    QCoro::Task<> undoLastOperation();
    QCoro::Task<> redoLastOperation();

private:
    QCoro::Task<> run(bool isUndo);

    DualPaneController& m_panes;
    FileOperationUndoManager& m_undo;
    UserPrompter& m_prompter;
    QPointer<QObject> m_window;
};
