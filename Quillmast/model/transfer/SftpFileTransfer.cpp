/*
 * Turns one file's upload or download into a FileTransferRequest and hands it to the transfer
 * ability, which does the copying. Resuming needs the caller's consent and a rule's: uploads go by
 * the settings and the size, downloads by m_decisions.
 */
#include "Quillmast/model/transfer/SftpFileTransfer.h"

#include "Quillmast/model/transfer/TransferSettings.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/FileTransferAbility.h"

SftpFileTransfer::SftpFileTransfer(FileTransferAbility& transfers, const TransferSettings& settings)
    : m_transfers(transfers)
    , m_settings(settings)
    , m_decisions(settings)
{
}

bool SftpFileTransfer::mayResumeUpload(qint64 size) const
{
    // A file of exactly the minimum size may resume.
    return m_settings.resumeInterruptedTransfers() && size >= TransferSettings::resumeMinimumBytes;
}

void SftpFileTransfer::upload(const QString& localPath, const QString& remotePath, qint64 size,
                              bool overwrite, const FractionCallback& progress, bool mayResume)
{
    FileTransferRequest request;
    request.progress = progress;
    request.sizeHint = size > 0 ? std::optional(size) : std::nullopt;
    request.overwrite = overwrite;
    // The caller can only forbid resuming; passing true does not override the setting or the
    // minimum size.
    request.resume = mayResume && mayResumeUpload(size);
    m_transfers.uploadFromLocal(localPath, remotePath, request);
}

void SftpFileTransfer::download(const FileItem& item, const QString& localPath, bool overwrite,
                                const FractionCallback& progress, bool mayResume)
{
    FileTransferRequest request;
    request.progress = progress;
    request.sizeHint = item.size() > 0 ? std::optional(item.size()) : std::nullopt;
    request.modified = item.modificationDate();
    request.overwrite = overwrite;
    // With mayResume false the decision is not asked for at all.
    request.resume = mayResume && m_decisions.shouldResumeRemoteDownload(item.size(), localPath);
    m_transfers.downloadToLocal(item.path(), localPath, request);
}
