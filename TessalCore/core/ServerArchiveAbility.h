#pragma once

#include <QStringList>

#include <functional>
#include <memory>

class TessalProvider;
class TransferCancellationToken;
struct RemoteExtractProgress;
struct RemoteExtractResult;
enum class RemoteArchiveFormat;
enum class RemoteArchiveCreateFormat;

// An optional ability: a server that unpacks and packs archives with its own
// tools, next to the items, so that no byte comes down here. Blocking; a
// cancelled token ends the work on the server.
class ServerArchiveAbility
{
public:
    virtual ~ServerArchiveAbility() = default;
    // The ability of provider, if it has it; the one place that looks.
    static ServerArchiveAbility* of(TessalProvider* provider);
    // Unpacks archives of one format into destinationPath, up to
    // parallelism at a time; each failure is in the result, not thrown.
    virtual RemoteExtractResult
    extractArchivesRemoteBatch(const QStringList& archivePaths, const QString& destinationPath,
                               RemoteArchiveFormat format, int parallelism,
                               std::shared_ptr<TransferCancellationToken> token = {},
                               const std::function<void(const RemoteExtractProgress&)>& onProgress = {})
        = 0;
    // Packs the items of directory into a new archive there, named after
    // preferredBaseName; returns the archive's name. onProgress gets the
    // bytes written so far.
    virtual QString createRemoteArchive(const QString& directory, const QStringList& itemNames,
                                        const QString& preferredBaseName, RemoteArchiveCreateFormat format,
                                        std::shared_ptr<TransferCancellationToken> token = {},
                                        const std::function<void(qint64)>& onProgress = {})
        = 0;
};
