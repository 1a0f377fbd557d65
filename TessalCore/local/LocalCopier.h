#pragma once

#include "TessalCore/core/OperationProgress.h"
#include "TessalCore/local/LocalCopyEnvironment.h"

#include <QString>

#include <exception>
#include <optional>

// The local provider's copy of one item, a file, a link or a folder, from
// one local path to another.
//
// An existing destination is never overwritten in place: the copy is built
// under a "replace" sibling and put in its place by LocalReplace only once
// complete, so the destination name holds the old item or the new one at
// every moment, and a failure leaves the old one as it was. Each new file,
// also below a copied folder, takes its name only once whole
// (LocalFileCopier). What an interrupted copy left in the folder is tidied
// by the next copy or move into it (ReplaceLeftovers). With a progress callback the copy goes in 1 MiB chunks
// and honours the bound transfer token (pause, cancel) and throttle, or the setting
// "localCopyMaxBytesPerSec"; without one it lets the kernel copy in the
// largest steps it can. Thread-safe; blocking.
class LocalCopier
{
public:
    LocalCopier();
    explicit LocalCopier(LocalCopyEnvironment environment);

    // Throws TessalError: notFound(source); alreadyExists(destination) when
    // it exists and overwrite is false or it is source itself;
    // invalidPath(destination) for a folder copied into itself;
    // partiallyCompleted when entries of a folder were skipped;
    // operationCancelled; every other failure as a TessalError (foreign
    // ones wrapped as unknown). sizeHint, when given, is the progress total
    // and spares the size scan.
    void cp(const QString& source, const QString& destination, bool overwrite,
            const ProgressCallback& progress, std::optional<qint64> sizeHint = std::nullopt) const;

    // The bytes of the regular files at and below path, hidden items left
    // out; unreadable parts count 0. Throws TessalError::notFound.
    static qint64 calculateSize(const QString& path);

private:
    void copyWithProgress(const QString& source, const QString& target, qint64 totalSize,
                          const ProgressCallback& progress) const;
    void copyPlainOrStream(const QString& source, const QString& target, qint64 totalSize) const;
    [[noreturn]] void failCopy(const std::exception_ptr& failure, const QString& target, bool staged) const;
    void swapIntoPlace(const QString& staged, const QString& destination) const;
    void cleanupFailedCopy(const QString& destination) const;
    void log(const QString& category, const QString& message) const;

    LocalCopyEnvironment m_environment;
};
