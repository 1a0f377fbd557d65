#pragma once

#include "Quillmast/model/transfer/TransferMergeTally.h"
#include "Quillmast/model/undo/UndoableOperation.h"

#include <QList>
#include <QString>

class TessalProvider;

// What a move that stopped part-way had moved, read from both sides
// afterwards: each entry at the destination whose source is gone (a folder
// gone whole is one entry), and the folders it made that stand on both
// sides with entries still to come. Only for a destination the move made
// itself, where everything below came from the source.
struct PartialMove
{
    QList<TransferMergeTally::Move> moved;
    // Parents first.
    QList<MovedFolder> folders;

    // Blocking; never throws: what cannot be read counts as not moved.
    static PartialMove survey(TessalProvider& source, const QString& sourcePath, TessalProvider& destination,
                              const QString& destPath);
};
