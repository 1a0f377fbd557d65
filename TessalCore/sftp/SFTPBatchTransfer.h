#pragma once

#include "TessalCore/sftp/SFTPBatchFile.h"

#include <QList>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class DiagnosticLog;
class SFTPProvider;
class TransferCancellationToken;

// Many files moved one way through a single sftp session: one login for the
// whole batch. Runs whatever the provider's shell-or-sftp mode. Blocking.
class SFTPBatchTransfer
{
public:
    using Progress = std::function<void(qint64 bytesDone, int filesDone)>;

    SFTPBatchTransfer(const SFTPProvider& provider, DiagnosticLog& log);

    // Files from this size on are followed by sftp's progress meter within
    // the file; a batch without one is followed file by file.
    static constexpr qint64 kMeteredFileBytes = 1024 * 1024;
    // How often the output of a batch without the meter is read.
    static constexpr std::chrono::milliseconds kUnmeteredOutputInterval{40};

    // The batch lines: a "-mkdir" per folder (a folder that exists or cannot
    // be made does not stop the batch), then, when there are files,
    // "progress" when metered and a put or get per file, in order. Uploads
    // to absolute destinations "cd" into each destination folder and put
    // files that keep their names there without naming the destination.
    static QStringList commands(bool upload, const QList<SFTPBatchFile>& files,
                                const QStringList& remoteDirectories, bool metered = true);

    // Creates the remote folders in the order given (a parent before its
    // children), then transfers the files. progress receives (bytes done,
    // files done) over the whole batch on the thread that reads sftp's output
    // (within a file only for a file of kMeteredFileBytes or more); the full
    // count comes only once the session succeeded. An empty batch
    // starts nothing. Throws operationCancelled, or connectionFailed with
    // sftp's words ("Upload failed" / "Download failed" when it said
    // nothing); files done so far stay.
    void run(bool upload, const QList<SFTPBatchFile>& files, const QStringList& remoteDirectories,
             const Progress& progress, std::shared_ptr<TransferCancellationToken> token) const;

private:
    const SFTPProvider& m_provider;
    DiagnosticLog& m_log;
};
