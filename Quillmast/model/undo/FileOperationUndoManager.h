#pragma once

#include "Quillmast/model/undo/UndoEntry.h"
#include "Quillmast/model/undo/UndoOutcome.h"

#include <QList>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <optional>

class Clock;

// The application's undo and redo stacks of file operations on the local
// disk, oldest first, at most 50 each, in memory only. Undo and redo do
// their file work on a worker and resume on the GUI thread; one runs at a
// time. GUI thread only.
class FileOperationUndoManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxStackSize = 50;

    explicit FileOperationUndoManager(Clock& clock, QObject* parent = nullptr);

    // Made on first use with the system clock; never destroyed.
    static FileOperationUndoManager& shared();

    // copies says what each created path was made from; see CopyOperation.
    void registerCopy(const QStringList& sources, const QString& destination, const QStringList& createdPaths,
                      const QList<CopiedItem>& copies = {});
    void registerMove(const QStringList& sources, const QStringList& destinations,
                      const QList<MovedFolder>& folders = {});
    void registerDelete(const QList<TrashedPath>& trashedPaths);
    void registerMkdir(const QString& path);
    void registerRename(const QString& oldPath, const QString& newPath);
    // Pushes an entry, keeps the newest 50 and ends the redo history.
    void pushUndo(const UndoEntry& entry);

    // The newest undo entry's id: a command with several steps takes it
    // before its first and hands it to groupEntries() after its last.
    std::optional<QUuid> undoMarker() const;
    // Folds every entry pushed after marker (all of them without one) into
    // one group entry named name; nothing when the marker is gone or
    // nothing followed it.
    void groupEntries(const std::optional<QUuid>& marker, const QString& name);

    bool canUndo() const;
    bool canRedo() const;
    std::optional<QString> undoDescription() const;
    std::optional<QString> redoDescription() const;
    bool isBusy() const { return m_busy; }

    // Reverts the newest undo entry and moves it to the redo stack. Nothing
    // when there is none or another undo or redo is running. A failure drops
    // the entry from both stacks, keeps the steps already done and is
    // rethrown (UndoError, TessalError or PlatformException).
    QCoro::Task<std::optional<UndoOutcome>> undo();
    // The mirror image with the redo stack.
    QCoro::Task<std::optional<UndoOutcome>> redo();
    void clear();

    const QList<UndoEntry>& undoStack() const { return m_undoStack; }
    const QList<UndoEntry>& redoStack() const { return m_redoStack; }

Q_SIGNALS:
    // Either stack changed.
    void stacksChanged();

private:
    void push(UndoableOperation operation);
    static void trim(QList<UndoEntry>& stack);
    QCoro::Task<std::optional<UndoOutcome>> run(UndoOutcome::Direction direction);

    Clock& m_clock;
    QList<UndoEntry> m_undoStack;
    QList<UndoEntry> m_redoStack;
    bool m_busy = false;
    // Counts pushes, so that an undo that ends after a new operation was
    // recorded does not bring back the redo history that operation ended.
    quint64 m_pushes = 0;
};
