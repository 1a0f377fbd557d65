/*
 * Moves an item to the Trash ahead of its replacement and restores it on failure, checking a
 * move's source before deleting anything.
 */
#include "Quillmast/model/transfer/ReplacedItemTrash.h"

#include "TessalCore/core/TessalProvider.h"

std::optional<TrashedItem> ReplacedItemTrash::setAside(const QString& path)
{
    if (!Trash::volumeSupportsTrash(path))
        return std::nullopt;
    return Trash::moveToTrash(path);
}

bool ReplacedItemTrash::putBack(TessalProvider& source, TessalProvider& target, const QString& sourcePath,
                                const TrashedItem& setAside, bool copy)
{
    if (!copy && !source.exists(sourcePath))
        return false;
    // Whatever the failed transfer left goes first, so that the restore finds the path free.
    if (target.exists(setAside.original))
        target.rm(setAside.original, true);
    Trash::restore(setAside.trashPath, setAside.original);
    return true;
}
