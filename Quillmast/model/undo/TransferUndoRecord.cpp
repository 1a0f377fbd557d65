/*
 * Turns what one transfer batch changed into undo entries: Trash moves first, then copies, then
 * moves, folded into one group when something was trashed. The order matters, because a group is
 * reverted from its last member to its first.
 */
#include "Quillmast/model/undo/TransferUndoRecord.h"

#include "Quillmast/model/undo/FileOperationUndoManager.h"

void TransferUndoRecord::registerOn(FileOperationUndoManager& undo) const
{
    // Must be read before the first push, since groupEntries() folds only what was pushed after
    // it.
    const std::optional<QUuid> marker = undo.undoMarker();
    if (!trashed.isEmpty())
        undo.registerDelete(trashed);
    if (!created.isEmpty())
        undo.registerCopy(sources, folder, created, copies);
    if (!moved.isEmpty()) {
        QStringList movedSources;
        QStringList destinations;
        for (const TransferMergeTally::Move& move : moved) {
            movedSources.append(move.source);
            destinations.append(move.dest);
        }
        undo.registerMove(movedSources, destinations, movedFolders);
    }
    if (!trashed.isEmpty())
        undo.groupEntries(marker, groupName(operation, itemCount));
}

QString TransferUndoRecord::groupName(FileOperationType operation, int itemCount)
{
    const QString verb
        = operation == FileOperationType::move ? QStringLiteral("Move") : QStringLiteral("Copy");
    return verb + QLatin1Char(' ') + itemCountText(itemCount);
}
