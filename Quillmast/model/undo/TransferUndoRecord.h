#pragma once

#include "Quillmast/model/alerts/FileOperationType.h"
#include "Quillmast/model/transfer/TransferMergeTally.h"
#include "Quillmast/model/undo/UndoableOperation.h"

#include <QList>
#include <QString>
#include <QStringList>

class FileOperationUndoManager;

// What one copy or move batch between local folders changed, for its undo
// entry: the copies made, the items moved, and the items a Replace sent to
// the Trash to make room for them.
struct TransferUndoRecord
{
    FileOperationType operation = FileOperationType::copy;
    // The batch's items, for the entry's name.
    int itemCount = 0;
    QStringList sources;
    // The folder the copies went into.
    QString folder;
    QStringList created;
    // What each created path was made from; empty when not known.
    QList<CopiedItem> copies;
    QList<TransferMergeTally::Move> moved;
    QList<TrashedPath> trashed;
    // Folders the moves made and filled entry by entry, parents first.
    QList<MovedFolder> movedFolders;

    // One undo entry for all of it. With replaced items, the Trash moves and
    // the copy or move are one group, so undo puts the new items away and
    // the old ones back, and redo does it the other way round.
    void registerOn(FileOperationUndoManager& undo) const;

    // "Copy 1 Item", "Move 3 Items".
    static QString groupName(FileOperationType operation, int itemCount);
};
