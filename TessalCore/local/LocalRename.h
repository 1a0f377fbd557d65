#pragma once

#include "TessalCore/platform/PlatformError.h"

#include <QString>

#include <optional>

// The renames of the local copy and move, reporting failure as a value so
// that a clean-up step can ignore it and a main step can throw it.
class LocalRename
{
public:
    // Renames without ever replacing an item at to (renameat2 with
    // RENAME_NOREPLACE): a racing item that appeared there fails the rename
    // with EEXIST instead of being lost. File systems without the flag get
    // an existence check before a plain rename.
    static std::optional<PlatformError> withoutReplacing(const QString& from, const QString& to);
    // The same for a file just made under a private name: where the file
    // system cannot refuse to replace, a hard link refuses instead, and only
    // where it has no hard links either (FUSE shares) comes the look first.
    static std::optional<PlatformError> newFileWithoutReplacing(const QString& from, const QString& to);
    // A plain rename, replacing what is at to.
    static std::optional<PlatformError> replacing(const QString& from, const QString& to);
    // Swaps the two items in one step (renameat2 with RENAME_EXCHANGE); both
    // must exist. EINVAL means the file system cannot exchange.
    static std::optional<PlatformError> exchanging(const QString& first, const QString& second);
};
