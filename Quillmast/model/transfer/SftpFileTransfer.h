#pragma once

#include "Quillmast/model/transfer/TransferDecisions.h"

#include <QString>

#include <functional>

class FileItem;
class FileTransferAbility;
class TransferSettings;

// One file between the local disk and a provider with the file transfer
// ability: through a partial file that a later attempt continues when the
// settings ask for resuming, the file qualifies and the caller's side of it
// may keep one, else whole. The folder transfers and the copy of a single
// file send their files through here, so all resume alike. Blocking, under
// the thread's transfer binding; failures are the provider's.
class SftpFileTransfer
{
public:
    using FractionCallback = std::function<void(double)>;

    SftpFileTransfer(FileTransferAbility& transfers, const TransferSettings& settings);

    // With resume on, a file of this size is worth a partial file on the server.
    bool mayResumeUpload(qint64 size) const;
    // Resumable when mayResume and mayResumeUpload(size); the provider
    // replaces a file already at remotePath whole.
    void upload(const QString& localPath, const QString& remotePath, qint64 size, bool overwrite,
                const FractionCallback& progress, bool mayResume = true);
    // Resumable when mayResume and TransferDecisions::shouldResumeRemoteDownload
    // hold, which is only when nothing is at localPath; an item that appears
    // there meanwhile is then kept (alreadyExists), overwrite or not.
    // Otherwise whole, replacing an item at localPath only with overwrite.
    void download(const FileItem& item, const QString& localPath, bool overwrite,
                  const FractionCallback& progress, bool mayResume = true);

private:
    FileTransferAbility& m_transfers;
    const TransferSettings& m_settings;
    TransferDecisions m_decisions;
};
