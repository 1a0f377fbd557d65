// The provider's archive work on the server and its copies between
// servers: thin entries into the classes that do them.
#include "TessalCore/sftp/SFTPProvider.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/sftp/RemoteExtractResult.h"
#include "TessalCore/sftp/SFTPArchiveCreation.h"
#include "TessalCore/sftp/SFTPArchiveExtraction.h"
#include "TessalCore/sftp/SFTPServerToServerCopy.h"
#include "TessalCore/sftp/SFTPStreamedRelay.h"
#include "TessalCore/sftp/SSHToolRun.h"
#include "TessalCore/transfer/TransferCancellationToken.h"

// Failures of single archives come back in the result's failed list, so a caller has to read that
// list; extractArchiveRemote does so and turns its first entry into an exception.
RemoteExtractResult
SFTPProvider::extractArchivesRemoteBatch(const QStringList& archivePaths, const QString& destinationPath,
                                         RemoteArchiveFormat format, int parallelism,
                                         std::shared_ptr<TransferCancellationToken> token,
                                         const std::function<void(const RemoteExtractProgress&)>& onProgress)
{
    return SFTPArchiveExtraction::run(*this, archivePaths, destinationPath, format, parallelism,
                                      std::move(token), onProgress);
}

// The batch call for one archive, with a parallelism of 1 and no progress callback of its own. Its
// caller gets an exception where the batch's caller gets a result to inspect.
void SFTPProvider::extractArchiveRemote(const QString& archivePath, const QString& destinationPath,
                                        RemoteArchiveFormat format,
                                        std::shared_ptr<TransferCancellationToken> token)
{
    const RemoteExtractResult result
        = extractArchivesRemoteBatch({archivePath}, destinationPath, format, 1, std::move(token));
    // One path went in, so the first failed entry speaks for it. Its text becomes the message of a
    // connectionFailed error, whatever the cause was.
    if (!result.failed.isEmpty())
        throw TessalError::connectionFailed(result.failed.first().error);
}

QString SFTPProvider::createRemoteArchive(const QString& directory, const QStringList& itemNames,
                                          const QString& preferredBaseName, RemoteArchiveCreateFormat format,
                                          std::shared_ptr<TransferCancellationToken> token,
                                          const std::function<void(qint64)>& onProgress)
{
    return SFTPArchiveCreation::run(*this, directory, itemNames, preferredBaseName, format, std::move(token),
                                    onProgress);
}

// This provider is the source and toServer the destination. copyTo reads a result without a route
// as "not copied".
std::optional<ServerCopyRoute> SFTPProvider::copyFile(const QString& sourcePath, SFTPProvider& toServer,
                                                      const QString& destinationPath,
                                                      std::optional<qint64> size,
                                                      const FractionCallback& progress,
                                                      std::shared_ptr<TransferCancellationToken> token)
{
    return SFTPServerToServerCopy::run(*this, sourcePath, toServer, destinationPath, size, progress,
                                       std::move(token), m_log);
}

// True when the peer is an SFTPProvider too and both ends are connected and can run shell
// commands; one end without a working shell is enough for false.
bool SFTPProvider::copiesTo(const TessalProvider& peer) const
{
    // The pointer form of dynamic_cast gives null for another kind of provider, and the chain
    // below tests that before it uses the pointer.
    const auto* server = dynamic_cast<const SFTPProvider*>(&peer);
    return server && isConnected() && server->isConnected() && shellExecWorks() && server->shellExecWorks();
}

// False means that the peer is no SFTPProvider or that copyFile gave no route; errors thrown by
// copyFile pass through. The conditions of copiesTo are not tested again here.
bool SFTPProvider::copyTo(const QString& path, TessalProvider& peer, const QString& peerPath,
                          const FileTransferRequest& request)
{
    auto* server = dynamic_cast<SFTPProvider*>(&peer);
    return server && copyFile(path, *server, peerPath, request.sizeHint, request.progress).has_value();
}

// The outcome comes back as a CommandResult for the caller to judge. The rate limit is a parameter
// here, while transferWithSFTP takes its limit from the current throttle.
CommandResult SFTPProvider::streamThroughHere(const QString& sourcePath, const SFTPProvider& toServer,
                                              const QString& target, std::optional<qint64> size,
                                              const FractionCallback& progress, qint64 limitBytesPerSec,
                                              std::shared_ptr<TransferCancellationToken> token) const
{
    return SFTPStreamedRelay::run(*this, sourcePath, toServer, target, size, progress, limitBytesPerSec,
                                  std::move(token));
}

// Hands out a prepared run that has not started: token and input can still be set on it before
// run(), as pipeUpload does.
SSHToolRun SFTPProvider::streamingSSH(const QString& command) const
{
    return sshRun(command);
}
