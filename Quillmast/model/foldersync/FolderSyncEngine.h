#pragma once

#include "Quillmast/model/foldersync/SyncItem.h"

#include <QString>

#include <functional>
#include <vector>

// Compares two local folder trees entry by entry and carries out one row's
// action at a time. Blocking and stateless: the window runs comparisons on
// the I/O pool and each row on the transfer pool.
class FolderSyncEngine
{
public:
    // The points a replacement passes: the copy is complete under its
    // temporary name; it holds the destination's name and the old version
    // the temporary one; the old version is in the Trash.
    enum class ReplaceStep { staged, exchanged, trashed };

    struct Hooks
    {
        // Called at each step on the working thread; a test throws here to
        // see what a failure at that point leaves.
        std::function<void(ReplaceStep, const QString& destination)> replaceStep;
    };

    // Every entry below either root (links not followed, hidden ones
    // included), matched by Unicode-composed name, ignoring case when
    // either volume does, sorted by that name. A key that two entries of
    // one side share gives conflict rows, never written. Never fails: what
    // cannot be read is absent.
    static std::vector<SyncItem> compare(const QString& leftPath, const QString& rightPath);

    // Carries out item's action. First reads both sides again and throws
    // FolderSyncError::changedSinceComparison when either no longer reads
    // as compared, or when a folder on the way to the entry on either side
    // is a link: nothing is copied, made or trashed through one. A copy
    // replaces the destination in one rename, the old version going to the
    // Trash (deleted where the volume has none); a delete moves to the
    // Trash likewise; a delete whose item is gone is done. Throws
    // TessalError or FolderSyncError; the destination is then as it was.
    static void apply(const SyncItem& item, const QString& leftRoot, const QString& rightRoot,
                      const Hooks& hooks = {});
};
