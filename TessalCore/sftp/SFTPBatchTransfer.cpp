#include "TessalCore/sftp/SFTPBatchTransfer.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/sftp/FailureText.h"
#include "TessalCore/sftp/SFTPBatchProgressTracker.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "TessalCore/sftp/SSHQuoting.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferThrottle.h"

#include <algorithm>

using namespace std::chrono_literals;

SFTPBatchTransfer::SFTPBatchTransfer(const SFTPProvider& provider, DiagnosticLog& log)
    : m_provider(provider)
    , m_log(log)
{
}

QStringList SFTPBatchTransfer::commands(bool upload, const QList<SFTPBatchFile>& files,
                                        const QStringList& remoteDirectories, bool metered)
{
    QStringList lines;
    for (const QString& folder : remoteDirectories)
        lines << QStringLiteral("-mkdir ") + SSHQuoting::sftpPath(folder);
    if (files.isEmpty())
        return lines;
    if (metered)
        lines << QStringLiteral("progress");
    const QString verb = upload ? QStringLiteral("put ") : QStringLiteral("get ");
    // sftp asks the server whether every destination a put names is a
    // folder, one round trip per file. A put that names none lands in the
    // remote working folder under the file's own name, unasked; a "cd"
    // into each folder of absolute destinations saves those trips. A
    // relative destination would then resolve elsewhere, so then every
    // line names its destination.
    const bool intoFolders = upload && std::all_of(files.begin(), files.end(), [](const SFTPBatchFile& file) {
                                 return file.destination.startsWith(QLatin1Char('/'));
                             });
    QString workingFolder;
    // The local side goes through the same quoting: sftp reads both operands
    // of a line alike, and globs neither once quoted.
    for (const SFTPBatchFile& file : files) {
        const qsizetype slash = file.destination.lastIndexOf(QLatin1Char('/'));
        const QString name = file.destination.mid(slash + 1);
        const QString folder = slash == 0 ? QStringLiteral("/") : file.destination.left(slash);
        if (intoFolders && !name.isEmpty() && file.source.section(QLatin1Char('/'), -1) == name) {
            if (folder != workingFolder)
                lines << QStringLiteral("cd ") + SSHQuoting::sftpPath(folder);
            workingFolder = folder;
            lines << verb + SSHQuoting::sftpPath(file.source);
            continue;
        }
        lines << verb + SSHQuoting::sftpPath(file.source) + QLatin1Char(' ')
                + SSHQuoting::sftpPath(file.destination);
    }
    return lines;
}

void SFTPBatchTransfer::run(bool upload, const QList<SFTPBatchFile>& files,
                            const QStringList& remoteDirectories, const Progress& progress,
                            std::shared_ptr<TransferCancellationToken> token) const
{
    if (files.isEmpty() && remoteDirectories.isEmpty())
        return;
    if (!token)
        token = TransferCancellationToken::current();
    std::vector<qint64> sizes;
    sizes.reserve(size_t(files.size()));
    for (const SFTPBatchFile& file : files)
        sizes.push_back(file.size);
    SFTPBatchProgressTracker tracker(std::move(sizes), upload, progress);

    SFTPBatchOptions batch;
    batch.idleTimeout = 86400s;
    batch.token = token;
    if (const auto throttle = TransferThrottle::current())
        batch.limitBytesPerSec = throttle->bytesPerSecond();
    // The meter costs sftp and this side system calls and a wake-up several
    // times per file: a tree of small files took a fifth longer than sftp's
    // own recursive put. Without it, sftp's echo of each command, which it
    // writes as it starts the file, still tells the files done.
    const bool metered = progress && std::any_of(files.begin(), files.end(), [](const SFTPBatchFile& file) {
                             return file.size >= kMeteredFileBytes;
                         });
    batch.usePTY = metered;
    // sftp echoes each command as a line of its own, two thousand wake-ups
    // of this thread for a tree of two thousand small files, each taking a
    // core from sftp, ssh or the server on a small machine. Progress drawn
    // 25 times a second looks no different.
    if (!metered)
        batch.outputInterval = kUnmeteredOutputInterval;
    if (progress)
        (metered ? batch.onSegment : batch.onLine)
            = [&tracker](const QString& output) { tracker.consume(output); };
    const CommandResult result
        = m_provider.runSFTPCommands(commands(upload, files, remoteDirectories, metered), batch);

    if ((token && token->isCancelled())
        || (result.status == -1 && result.error == QLatin1String("Cancelled")))
        throw TessalError::operationCancelled();
    if (result.status == 0) {
        tracker.finish();
        return;
    }
    const QString verb = upload ? QStringLiteral("put") : QStringLiteral("get");
    m_log.log(QStringLiteral("sftp"),
              QStringLiteral("batch %1 of %2 files stopped (exit %3): %4")
                  .arg(verb, QString::number(files.size()), QString::number(result.status),
                       FailureText::logExcerpt(result)));
    const QString reason = result.error.value_or(QString()).trimmed();
    throw TessalError::connectionFailed(!reason.isEmpty() ? reason
                                            : upload      ? QStringLiteral("Upload failed")
                                                          : QStringLiteral("Download failed"));
}
