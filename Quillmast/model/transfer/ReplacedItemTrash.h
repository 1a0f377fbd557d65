#pragma once

#include "TessalCore/trash/Trash.h"

#include <optional>

class QString;
class TessalProvider;

// Sends an item that a transfer is about to replace to the Trash, so undo
// can bring it back, and gives it its place back when the replacement
// fails. Blocking, so never on the GUI thread.
class ReplacedItemTrash
{
public:
    // Where the item went; nothing when its volume has no Trash. Throws
    // TessalError naming path when the move fails.
    static std::optional<TrashedItem> setAside(const QString& path);

    // Puts a set-aside item back over whatever stands in its place, and
    // returns true. Returns false, leaving it in the Trash, when a move's
    // source is gone: the moved item arrived after all and is the only copy.
    // Throws when putting back fails.
    static bool putBack(TessalProvider& source, TessalProvider& target, const QString& sourcePath,
                        const TrashedItem& setAside, bool copy);
};
