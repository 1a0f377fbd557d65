#pragma once

#include <QString>
#include <QStringList>

// What an undo or redo that went through did, for the status line.
struct UndoOutcome
{
    enum class Direction { undo, redo };

    Direction direction = Direction::undo;
    // The entry's description ("Copy 3 Items").
    QString description;
    // Items that were no longer where the entry left them and so were passed over.
    QStringList missingPaths;
    int handled = 0;

    // "Undid: Copy 3 Items" when every item was found; otherwise it says
    // which were not, so nobody believes they came back.
    QString statusMessage() const;
};
