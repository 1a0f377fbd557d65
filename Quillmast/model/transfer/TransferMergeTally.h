#pragma once

#include "TessalCore/trash/Trash.h"

#include <QList>
#include <QString>
#include <QStringList>

// What one folder merge did, for the caller's undo entry and progress. The
// caller makes one per merged top-level item and shares it with every
// nested merge of that item, so one tally covers the whole tree. GUI thread only.
class TransferMergeTally
{
public:
    struct Move
    {
        QString source;
        QString dest;

        bool operator==(const Move&) const = default;
    };

    // Bytes of the file entries transferred or skipped so far.
    qint64 bytes = 0;
    // How many file entries those were.
    int files = 0;
    // Destination paths that copies of the merge newly created.
    QStringList created;
    // Every entry the merge moved, with its final destination.
    QList<Move> moved;
    // Every entry an Overwrite answer sent to the Trash to make room.
    QList<TrashedItem> trashed;

    // Before a retry of the same item: the counts start again, the lists
    // keep what earlier attempts did.
    void resetCounts()
    {
        bytes = 0;
        files = 0;
    }
};
