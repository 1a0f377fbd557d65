#pragma once

#include "Quillmast/model/transfer/ItemTransfer.h"
#include "Quillmast/model/transfer/TransferSettings.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <memory>

class BatchTransferAbility;
class FileTransferAbility;
class SFTPProvider;
class TessalProvider;
class TransferCancellationToken;

// A whole folder between the local disk and a server that moves files in
// batches (an SFTP server, say). The walk builds
// the folder tree and two lists: small files, which travel in one sftp batch
// session, and, with resume on, large files, which go one by one through
// partial files that a later transfer of the same tree continues. The first
// failure ends the transfer; what arrived stays. progress receives
// (fraction of the tree's bytes, files done) from any thread. Cancel and
// pause come from the thread's transfer binding.
class SftpTreeTransfer
{
public:
    SftpTreeTransfer(SFTPProvider& sftp, TransferSettings settings);
    // server's own abilities.
    SftpTreeTransfer(TessalProvider& server, FileTransferAbility& files, BatchTransferAbility& batches,
                     TransferSettings settings);

    // Blocking; the engine's coroutines below run them on the I/O pool.
    // Folders are created on the server before any file is sent, a parent
    // before its children; a folder that exists there is no failure.
    // Special files (FIFOs, sockets, devices) are passed over; a link to a
    // folder is sent as that folder, but a link back up the tree is not
    // entered again.
    void upload(const QString& localPath, const QString& remotePath,
                const TransferProgressFunction& progress);
    // Every server name is checked before it names a local file: an unsafe
    // one ends the download with invalidPath.
    void download(const QString& remotePath, const QString& localPath,
                  const TransferProgressFunction& progress);

private:
    TessalProvider& m_server;
    FileTransferAbility& m_files;
    BatchTransferAbility& m_batches;
    TransferSettings m_settings;
};

// On the GUI thread; the walk and the transfers run on the I/O pool, under
// the caller's transfer binding, cancellationToken (when given) taking the
// bound token's place.
QCoro::Task<> uploadDirectoryToSFTP(QString localPath, QString remotePath, std::shared_ptr<SFTPProvider> sftp,
                                    TransferSettings settings, TransferProgressFunction progress,
                                    std::shared_ptr<TransferCancellationToken> cancellationToken);
QCoro::Task<> downloadDirectoryFromSFTP(QString remotePath, QString localPath,
                                        std::shared_ptr<SFTPProvider> sftp, TransferSettings settings,
                                        TransferProgressFunction progress,
                                        std::shared_ptr<TransferCancellationToken> cancellationToken);
