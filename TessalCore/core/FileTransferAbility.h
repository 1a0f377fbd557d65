#pragma once

#include "TessalCore/core/FileTransferRequest.h"

#include <QString>

class TessalProvider;

// An optional ability: a provider that moves whole files between itself and
// a local path by its own means (a download or upload tool, a resumable or
// multipart protocol) instead of through readStream/writeStream. Each file
// arrives under its final name only once complete. Blocking; under the
// thread's transfer binding; throws operationCancelled on a cancel and the
// provider's own errors otherwise.
class FileTransferAbility
{
public:
    virtual ~FileTransferAbility() = default;

    // The file at path to localPath.
    virtual void downloadToLocal(const QString& path, const QString& localPath,
                                 const FileTransferRequest& request)
        = 0;
    // The local file at localPath to path.
    virtual void uploadFromLocal(const QString& localPath, const QString& path,
                                 const FileTransferRequest& request)
        = 0;
};

// The provider's file transfer ability, or null when it has none. The one
// place where the ability is looked for.
FileTransferAbility* transferAbility(TessalProvider& provider);
