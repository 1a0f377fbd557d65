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
// the partial path cannot redirect the writes. Each transfer holds its
// partial file while it runs (PartialFile), which is also how other
// transfers (downloads) keep theirs by the same rules.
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
    // opened; operationCancelled; unknown for failed reads, writes and
    // renames. While another transfer holds the partial file, this copy is
    // built beside the destination instead and not resumable.
    void copyFileResumable(const QString& source, const QString& destination,
                           const ProgressCallback& progress) const;

    // The identity of a local source: "<size>:<modification seconds since
    // 1970 as the shortest plain decimal, at least one digit after the point>".
    static QString localIdentity(qint64 size, double modificationSeconds);

private:
    LocalCopyEnvironment m_environment;
};
