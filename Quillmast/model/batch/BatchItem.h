#pragma once

#include "Quillmast/model/transfer/SizeTotals.h"
#include "Quillmast/model/transfer/TransferMergeTally.h"
#include "Quillmast/model/undo/UndoableOperation.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/trash/Trash.h"

#include <exception>
#include <optional>

// The item a copy or move batch has in hand, from its name to its end.
struct BatchItem
{
    FileItem item;
    QString destPath;
    bool overwrite = false;
    // A folder merged into the existing folder of its name.
    bool merge = false;
    // Something stood at destPath before the batch wrote there.
    bool destinationExisted = false;
    // An attempt ran, so what is at destPath may be the batch's own.
    bool started = false;
    SizeTotals size;
    TransferMergeTally tally;
    // Destination folders a move made and filled entry by entry, parents first.
    QList<MovedFolder> movedFolders;
    // Automatic retries made since the last one the user asked for.
    int attempt = 0;
    // The item a Replace took the place of, in the Trash until this item ends.
    std::optional<TrashedItem> setAside;
};

// How one transfer attempt of a batch item ended: no failure is success.
struct BatchAttempt
{
    std::exception_ptr failure;
};
