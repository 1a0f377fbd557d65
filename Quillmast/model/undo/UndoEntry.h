#pragma once

#include "Quillmast/model/undo/UndoableOperation.h"

#include <QDateTime>
#include <QUuid>

// One step on the undo or redo stack.
struct UndoEntry
{
    QUuid id;
    UndoableOperation operation;
    QDateTime timestamp;
};
