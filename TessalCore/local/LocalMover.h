#pragma once

#include "TessalCore/core/OperationProgress.h"
#include "TessalCore/local/LocalCopyEnvironment.h"

#include <QString>

#include <optional>

struct PlatformError;

// The local provider's move. On one volume it is a rename; a replaced
// destination is replaced in one step (LocalReplace), so its name never
// stands empty. Between volumes, and when the kernel refuses the rename as
// crossing devices, it is a copy with progress followed by the deletion of
// the source.
//
// A move never loses its source: renames that must not replace use
// RENAME_NOREPLACE; a move onto the very entry it starts from (the same
// folder, reached through a link, "..", or another spelling) changes
// nothing; a move between two names of one file (hard links) removes the
// source name only when the two really are two directory entries; and the
// fall-back after a refused rename removes nothing it did not create.
// Thread-safe; blocking. Every decision is logged under "move".
class LocalMover
{
public:
    LocalMover();
    explicit LocalMover(LocalCopyEnvironment environment);

    // Throws TessalError: notFound(source); alreadyExists(destination) when
    // a different item is there and overwrite is false; the copy's errors
    // between volumes; unknown for a failed rename or deletion.
    void mv(const QString& source, const QString& destination, bool overwrite,
            const ProgressCallback& progress, std::optional<qint64> sizeHint = std::nullopt) const;

private:
    enum class CopyForm { crossVolume, fallback };

    bool isCrossVolumeMove(const QString& source, const QString& destination) const;
    // Handles a move between two names of one file; false when the two are
    // a link and the item it leads to, which are two items.
    bool moveOntoSameFile(const QString& source, const QString& destination) const;
    void replaceDestination(const QString& source, const QString& destination, bool overwrite,
                            const ProgressCallback& progress, std::optional<qint64> sizeHint) const;
    void failedRename(const PlatformError& error, const QString& source, const QString& destination,
                      bool overwrite, const ProgressCallback& progress, std::optional<qint64> sizeHint) const;
    void copyAndDelete(CopyForm form, const QString& source, const QString& destination, bool overwrite,
                       const ProgressCallback& progress, std::optional<qint64> sizeHint) const;
    void log(const QString& message) const;

    LocalCopyEnvironment m_environment;
};
