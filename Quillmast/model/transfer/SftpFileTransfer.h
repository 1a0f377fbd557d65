#pragma once

#include "Quillmast/model/transfer/TransferDecisions.h"

#include <QString>

#include <functional>
#include <memory>

class FileItem;
class SFTPProvider;
class TransferCancellationToken;
class TransferSettings;

// One file between the local disk and an SFTP server: through a partial
// file that a later attempt continues when the settings ask for resuming
// and the file qualifies, else whole. The folder transfers and the copy of
// a single file send their files through here, so both resume alike.
// Blocking; failures are the provider's.
class SftpFileTransfer
{
public:
    using FractionCallback = std::function<void(double)>;

    SftpFileTransfer(SFTPProvider& sftp, const TransferSettings& settings);

    // With resume on, a file of this size is worth a partial file on the server.
    bool mayResumeUpload(qint64 size) const;
    // Resumable when mayResumeUpload(size) and nothing is at remotePath yet:
    // a file already on the server is replaced whole, resuming is for the
    // partial files of earlier attempts.
    void upload(const QString& localPath, const QString& remotePath, qint64 size,
                const FractionCallback& progress, const std::shared_ptr<TransferCancellationToken>& token);
    // Resumable where TransferDecisions::shouldResumeRemoteDownload holds,
    // which is only when nothing is at localPath; an item that appears there
    // meanwhile is then kept (alreadyExists), overwrite or not. Otherwise
    // whole, replacing an item at localPath only with overwrite.
    void download(const FileItem& item, const QString& localPath, bool overwrite,
                  const FractionCallback& progress, const std::shared_ptr<TransferCancellationToken>& token);

private:
    SFTPProvider& m_sftp;
    const TransferSettings& m_settings;
    TransferDecisions m_decisions;
};
