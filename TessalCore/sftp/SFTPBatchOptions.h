#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class TransferCancellationToken;

// How SFTPProvider::runSFTPCommands runs one sftp batch and what it reports.
struct SFTPBatchOptions
{
    // The run ends with status 124 after this long without output.
    std::optional<std::chrono::milliseconds> idleTimeout = std::chrono::seconds(30);
    std::function<void(double)> progress;
    std::function<void(const QString&)> onLine;
    // Bytes per second; 0 or less is no cap.
    qint64 limitBytesPerSec = 0;
    // sftp options placed before "-b".
    QStringList extraArgs;
    // On a pseudo-terminal, where sftp prints its progress meter (the
    // batch turns it on with its "progress" command).
    bool usePTY = false;
    qint64 progressTotalBytes = 0;
    std::function<void(const QString&)> onSegment;
    std::shared_ptr<TransferCancellationToken> token;
    // See ProcessRequest::outputInterval.
    std::optional<std::chrono::milliseconds> outputInterval;
    // Lines that follow the batch's own once they are known: asked for on a
    // thread of its own while sftp works through the first ones, so a slow
    // answer (another login) overlaps the transfer. sftp then reads its
    // batch through a FIFO. Must not throw.
    std::function<QStringList()> laterCommands;
};
