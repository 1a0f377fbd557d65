#pragma once

#include "TessalCore/core/FileItem.h"

#include <QList>
#include <QString>

// What the one who starts a command hands it besides the command itself.
struct CommandContext
{
    // A menu item's represented object: a sort key's or grouping's raw
    // value, a theme id; empty for none.
    QString argument;
    // Shift was held on a movement key: the selection grows with the cursor.
    bool extending = false;
    // The items a context menu acts on, for the commands that take them
    // as they were when the menu opened.
    QList<FileItem> items;
};
