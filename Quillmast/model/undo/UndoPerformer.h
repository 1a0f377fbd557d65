#pragma once

#include "Quillmast/model/undo/UndoableOperation.h"

#include <QStringList>

// What one undo or redo did.
struct UndoStepResult
{
    // The operation as it stands now: a redone deletion holds the items'
    // new places in the Trash.
    UndoableOperation operation;
    // Paths the step looked for and did not find, so it passed over them.
    QStringList missingPaths;
    // Items it did act on.
    int handled = 0;
};

// Reverts and re-applies file operations on the local disk. Items are taken
// in list order; an item that is no longer where the operation left it is
// passed over and reported; the first failure ends the step and is thrown
// (UndoError, or the file system's own TessalError or PlatformException).
// Nothing is ever overwritten. Blocking; run it on a worker.
class UndoPerformer
{
public:
    static UndoStepResult revert(const UndoableOperation& operation);
    static UndoStepResult reapply(const UndoableOperation& operation);
};
