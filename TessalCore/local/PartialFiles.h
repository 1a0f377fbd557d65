#pragma once

#include "TessalCore/core/OperationProgress.h"
#include "TessalCore/local/LocalCopyEnvironment.h"

#include <QString>

#include <optional>

// The partial-file convention of resumable transfers. A transfer writes
// into "<destination>.qmpart", whose user attribute
// "com.quillmast.partial-source" names the source it belongs to. A later
// attempt for the same destination continues from the partial file's length
// when the identity still matches and starts afresh when it does not; the
// complete file becomes the destination by a rename that never replaces.
//
// Partial files are opened without following links, so a link planted at
// the partial path cannot redirect the writes. One destination must have
// one writer at a time.
class PartialFiles
{
public:
    static inline const QString partialSuffix = QStringLiteral(".qmpart");
    // Stored as the Linux attribute "user.com.quillmast.partial-source".
    static inline const QString identityAttribute = QStringLiteral("com.quillmast.partial-source");

    PartialFiles();
    explicit PartialFiles(LocalCopyEnvironment environment);

    // A local file copy that follows the convention from start to end, in
    // 1 MiB chunks under the bound transfer token and throttle (or the
    // setting "localCopyMaxBytesPerSec"). A failed or cancelled copy keeps
    // its partial file for the next attempt. Throws TessalError:
    // notFound(source) for a missing source or a folder; notAFile(source)
    // for a FIFO, socket or device; alreadyExists(destination);
    // permissionDenied(destination) when the partial file cannot be made or
    // opened; operationCancelled; unknown for failed reads, writes and renames.
    void copyFileResumable(const QString& source, const QString& destination,
                           const ProgressCallback& progress) const;

    // Readies partialPath for a download of the source named by stamp and
    // returns where to append: a trusted partial file (same identity, at
    // most maxSize bytes) less backOff bytes, else 0 in a fresh file that
    // carries the identity. Throws TessalError::permissionDenied(partialPath)
    // when the file cannot be made or cut, unknown when cutting fails.
    static qint64 preparePartialDownload(const QString& partialPath, const QString& stamp, qint64 maxSize,
                                         qint64 backOff);

    // Makes the complete partial file the destination. Throws
    // TessalError::alreadyExists(destination) when something is there (the
    // partial file stays, without its identity), unknown when the rename fails.
    static void finishPartialDownload(const QString& partialPath, const QString& destination);
    // The same; with overwrite, a file at the destination is replaced by
    // one rename instead.
    static void finishPartialDownload(const QString& partialPath, const QString& destination, bool overwrite);

    // The identity of a local source: "<size>:<modification seconds since
    // 1970 as the shortest plain decimal, at least one digit after the point>".
    static QString localIdentity(qint64 size, double modificationSeconds);

private:
    LocalCopyEnvironment m_environment;
};
