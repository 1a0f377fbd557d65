#pragma once

#include "TessalCore/core/OperationProgress.h"
#include "TessalCore/local/LocalCopyEnvironment.h"

#include <QString>

#include <optional>

// The local provider's move. On one volume it is a rename, with a replaced
// destination parked under an "old" sibling until the rename has succeeded
// and put back when it fails. Between volumes, and when the kernel refuses
// the rename as crossing devices, it is a copy with progress followed by the
// deletion of the source.
//
// A move never loses its source: renames that must not replace use
// RENAME_NOREPLACE; a rename between two names of one file (hard links),
// which the kernel answers by doing nothing, removes the source name only
// when it really is a second entry of the destination's file; and the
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
    void copyAndDelete(CopyForm form, const QString& source, const QString& destination, bool overwrite,
                       const ProgressCallback& progress, std::optional<qint64> sizeHint) const;
    void restoreParked(const QString& parked, const QString& destination) const;
    void finishRenameOfSameFile(const QString& source, const QString& destination) const;
    void log(const QString& message) const;

    LocalCopyEnvironment m_environment;
};
