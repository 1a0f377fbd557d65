#include "Quillmast/model/transfer/SftpFileTransfer.h"

#include "Quillmast/model/transfer/TransferSettings.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/sftp/SFTPProvider.h"

SftpFileTransfer::SftpFileTransfer(SFTPProvider& sftp, const TransferSettings& settings)
    : m_sftp(sftp)
    , m_settings(settings)
    , m_decisions(settings)
{
}

bool SftpFileTransfer::mayResumeUpload(qint64 size) const
{
    return m_settings.resumeInterruptedTransfers() && size >= TransferSettings::resumeMinimumBytes;
}

void SftpFileTransfer::upload(const QString& localPath, const QString& remotePath, qint64 size,
                              const FractionCallback& progress,
                              const std::shared_ptr<TransferCancellationToken>& token)
{
    if (mayResumeUpload(size) && !m_sftp.exists(remotePath))
        m_sftp.uploadResumable(localPath, remotePath, progress, token);
    else
        m_sftp.upload(localPath, remotePath, progress, token);
}

void SftpFileTransfer::download(const FileItem& item, const QString& localPath, bool overwrite,
                                const FractionCallback& progress,
                                const std::shared_ptr<TransferCancellationToken>& token)
{
    if (m_decisions.shouldResumeRemoteDownload(item.size(), localPath)) {
        m_sftp.downloadResumable(item.path(), localPath, item.size(), item.modificationDate(), progress,
                                 token);
        return;
    }
    const std::optional<qint64> sizeHint = item.size() > 0 ? std::optional(item.size()) : std::nullopt;
    m_sftp.download(item.path(), localPath, progress, token, sizeHint, overwrite);
}
