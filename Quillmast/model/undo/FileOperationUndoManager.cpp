/*
 * Keeps the undo and redo stacks for file operations and runs their steps one at a time. Each
 * register method wraps its arguments in an operation and pushes it, which empties the redo stack.
 * undo() and redo() share run(), which takes the newest entry, has UndoPerformer work on the I/O
 * pool, and then puts the entry on the opposite stack. stacksChanged follows each change, so
 * listeners can read the descriptions again.
 */
#include "Quillmast/model/undo/FileOperationUndoManager.h"

#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/undo/UndoPerformer.h"
#include "TessalCore/runtime/Clock.h"

FileOperationUndoManager::FileOperationUndoManager(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
{
}

FileOperationUndoManager& FileOperationUndoManager::shared()
{
    // Allocated once and never deleted, so no destructor runs at program exit.
    static auto* manager = new FileOperationUndoManager(Clock::system());
    return *manager;
}

void FileOperationUndoManager::registerCopy(const QStringList& sources, const QString& destination,
                                            const QStringList& createdPaths, const QList<CopiedItem>& copies)
{
    push({CopyOperation{sources, destination, createdPaths, copies}});
}

void FileOperationUndoManager::registerMove(const QStringList& sources, const QStringList& destinations,
                                            const QList<MovedFolder>& folders)
{
    push({MoveOperation{sources, destinations, folders}});
}

void FileOperationUndoManager::registerDelete(const QList<TrashedPath>& trashedPaths)
{
    push({DeleteOperation{trashedPaths}});
}

void FileOperationUndoManager::registerMkdir(const QString& path)
{
    push({MkdirOperation{path}});
}

void FileOperationUndoManager::registerRename(const QString& oldPath, const QString& newPath)
{
    push({RenameOperation{oldPath, newPath}});
}

void FileOperationUndoManager::push(UndoableOperation operation)
{
    pushUndo({QUuid::createUuid(), std::move(operation), m_clock.wallNow()});
}

void FileOperationUndoManager::pushUndo(const UndoEntry& entry)
{
    m_undoStack.append(entry);
    trim(m_undoStack);
    // Redo steps assume the state their undo left behind, which a new operation may have changed.
    m_redoStack.clear();
    // Lets a run() that is waiting on the pool see that something was pushed meanwhile.
    ++m_pushes;
    Q_EMIT stacksChanged();
}

// Taken before a series of operations and later given to groupEntries; nullopt stands for an empty
// stack.
std::optional<QUuid> FileOperationUndoManager::undoMarker() const
{
    if (m_undoStack.isEmpty())
        return std::nullopt;
    return m_undoStack.last().id;
}

// Folds everything above the marker into one entry, so one undo reverts it all. With A, B, C on
// the stack and A as marker, the result is A and a group of B, C in that order. Without a marker
// the whole stack is folded.
void FileOperationUndoManager::groupEntries(const std::optional<QUuid>& marker, const QString& name)
{
    qsizetype start = 0;
    if (marker) {
        const auto found = std::find_if(m_undoStack.cbegin(), m_undoStack.cend(),
                                        [&marker](const UndoEntry& entry) { return entry.id == *marker; });
        // The marked entry may have been trimmed or undone since; where the group starts is then
        // unknown, so nothing is grouped.
        if (found == m_undoStack.cend())
            return;
        start = (found - m_undoStack.cbegin()) + 1;
    }
    // Nothing was pushed after the marker, and an empty group would be an undo step without
    // effect.
    if (start >= m_undoStack.size())
        return;
    GroupOperation group{name, {}};
    for (qsizetype i = start; i < m_undoStack.size(); ++i)
        group.operations.push_back(m_undoStack.at(i).operation);
    m_undoStack.resize(start);
    m_undoStack.append({QUuid::createUuid(), {std::move(group)}, m_clock.wallNow()});
    Q_EMIT stacksChanged();
}

bool FileOperationUndoManager::canUndo() const
{
    return !m_undoStack.isEmpty();
}

bool FileOperationUndoManager::canRedo() const
{
    return !m_redoStack.isEmpty();
}

std::optional<QString> FileOperationUndoManager::undoDescription() const
{
    if (m_undoStack.isEmpty())
        return std::nullopt;
    return m_undoStack.last().operation.description();
}

std::optional<QString> FileOperationUndoManager::redoDescription() const
{
    if (m_redoStack.isEmpty())
        return std::nullopt;
    return m_redoStack.last().operation.description();
}

QCoro::Task<std::optional<UndoOutcome>> FileOperationUndoManager::undo()
{
    return run(UndoOutcome::Direction::undo);
}

QCoro::Task<std::optional<UndoOutcome>> FileOperationUndoManager::redo()
{
    return run(UndoOutcome::Direction::redo);
}

QCoro::Task<std::optional<UndoOutcome>> FileOperationUndoManager::run(UndoOutcome::Direction direction)
{
    const bool isUndo = direction == UndoOutcome::Direction::undo;
    QList<UndoEntry>& from = isUndo ? m_undoStack : m_redoStack;
    // Returns nothing both when a step is still running and when there is nothing to do.
    if (m_busy || from.isEmpty())
        co_return std::nullopt;
    // Taken off before the wait, so an operation registered meanwhile cannot be mistaken for this
    // entry.
    UndoEntry entry = from.takeLast();
    m_busy = true;
    const quint64 pushesBefore = m_pushes;
    Q_EMIT stacksChanged();

    // The worker gets its own copy and never touches the stacks.
    const UndoableOperation operation = entry.operation;
    auto work = onIoPool([operation, isUndo] {
        return isUndo ? UndoPerformer::revert(operation) : UndoPerformer::reapply(operation);
    });
    UndoStepResult result;
    try {
        result = co_await work;
    } catch (...) {
        // Must be reset on failure too, or every later undo and redo would be turned away. The
        // entry goes back on neither stack.
        m_busy = false;
        Q_EMIT stacksChanged();
        throw;
    }
    m_busy = false;
    // The opposite step works from what the performer returned, not from the operation as first
    // registered; the entry's id stays the same.
    entry.operation = result.operation;
    if (isUndo) {
        // A push during the wait has already cleared the redo stack; adding this entry would bring
        // back a step older than that operation.
        if (m_pushes == pushesBefore) {
            m_redoStack.append(entry);
            trim(m_redoStack);
        }
    } else {
        m_undoStack.append(entry);
        trim(m_undoStack);
    }
    Q_EMIT stacksChanged();
    co_return UndoOutcome{direction, entry.operation.description(), result.missingPaths, result.handled};
}

void FileOperationUndoManager::clear()
{
    m_undoStack.clear();
    m_redoStack.clear();
    Q_EMIT stacksChanged();
}

// Removes from the front, where the oldest entries are, so the newest stay reachable.
void FileOperationUndoManager::trim(QList<UndoEntry>& stack)
{
    if (stack.size() > maxStackSize)
        stack.remove(0, stack.size() - maxStackSize);
}
