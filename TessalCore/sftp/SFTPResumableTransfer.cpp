/*
 * Copies one file to or from a server through sftp and picks up an earlier attempt where its bytes
 * can still be used. Both directions first find how much of a partial file to keep, then hand sftp
 * one batch of commands through run, and give the file its final name after the bytes are
 * complete. PartialFile keeps the identity of a download; an upload has a record of its own in the
 * defaults, written before the batch starts and removed after the last step. That record is one
 * shared map, so its reads and changes pass through a process-wide lock.
 */
#include "TessalCore/sftp/SFTPResumableTransfer.h"

#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/PartialFile.h"
#include "TessalCore/local/PartialFiles.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/sftp/FailureText.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "TessalCore/sftp/SSHPipe.h"
#include "TessalCore/sftp/SSHQuoting.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferThrottle.h"

#include <mutex>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// Uploads may run side by side; each reads, changes and writes back the
// whole record, so one at a time, or an entry would be lost.
std::mutex& stampMutex()
{
    // One lock for the process rather than one per object, since separate transfer objects change
    // the same map.
    static std::mutex mutex;
    return mutex;
}

QString q(const QString& path)
{
    return SSHQuoting::sftpPath(path);
}

// The lines that put the complete partial file in the place of remotePath.
QStringList takeOverLines(SFTPProvider& provider, const QString& partial, const QString& remotePath)
{
    // A file that is there keeps its mode, and its hard links where the
    // server can copy onto it; a link is replaced as before.
    if (provider.linkedWriteWithSFTP(remotePath) == SFTPProvider::LinkedWrite::copyOnServer)
        return SFTPProvider::copyOntoLinkedFile(partial, remotePath);
    // The chmod goes before the rename, so the file does not appear under its final name with the
    // wrong mode. The mode is written in octal: permissions of 420 decimal become "chmod 644".
    QStringList lines;
    try {
        const FileItem old = provider.stat(remotePath);
        if (!old.isSymlink() && !old.isDirectory())
            lines << QStringLiteral("chmod ") + QString::number(old.posixPermissions(), 8) + QLatin1Char(' ')
                    + q(partial);
    } catch (const TessalError&) {
        // Nothing there, or nothing to keep.
    }
    return lines << QStringLiteral("rename ") + q(partial) + QLatin1Char(' ') + q(remotePath);
}

}  // namespace

SFTPResumableTransfer::SFTPResumableTransfer(SFTPProvider& provider, UserDefaults& defaults,
                                             DiagnosticLog& log)
    : m_provider(provider)
    , m_defaults(defaults)
    , m_log(log)
{
}

void SFTPResumableTransfer::download(const QString& remotePath, const QString& localPath, qint64 remoteSize,
                                     const QDateTime& remoteModified, const Fraction& progress,
                                     std::shared_ptr<TransferCancellationToken> token) const
{
    if (!token)
        token = TransferCancellationToken::current();
    // A change in connection, path, size or modification time gives another stamp, so bytes of an
    // older version are not continued. The time is cut to whole seconds: 1700000000999 ms becomes
    // 1700000000.
    const QString stamp = m_provider.connectionConfig().sessionFingerprint() + QLatin1Char('|') + remotePath
        + QLatin1Char('|') + QString::number(remoteSize) + QLatin1Char('|')
        + QString::number(remoteModified.toMSecsSinceEpoch() / 1000);
    PartialFile partial(localPath, stamp, remoteSize, downloadBackOff);
    const qint64 offset = partial.offset();
    // Nothing is left to fetch, so no sftp session is started. An empty remote file ends here too:
    // offset 0 is not below size 0.
    if (offset >= remoteSize) {
        partial.finish(false);
        return;
    }
    QString verb = QStringLiteral("get ");
    if (offset > 0) {
        m_log.log(QStringLiteral("sftp"),
                  QStringLiteral("resuming download of %1 at %2/%3")
                      .arg(remotePath, QString::number(offset), QString::number(remoteSize)));
        verb = QStringLiteral("reget ");
    }
    // sftp turns its progress meter off for a batch; the "progress" line toggles it on again, and
    // without it no fractions could be read.
    run({QStringLiteral("progress"), verb + q(remotePath) + QLatin1Char(' ') + q(partial.path())}, remoteSize,
        progress, token, QStringLiteral("download of ") + remotePath, QStringLiteral("Download failed"));
    // Reached only when run returned normally. It throws on a failure or a cancel, which leaves
    // the partial file unfinished for the next attempt.
    partial.finish(false);
}

void SFTPResumableTransfer::upload(const QString& localPath, const QString& remotePath,
                                   const Fraction& progress,
                                   std::shared_ptr<TransferCancellationToken> token) const
{
    if (!token)
        token = TransferCancellationToken::current();
    struct stat status;
    // stat follows a symbolic link, so a link to a regular file is accepted, while a folder, pipe
    // or device is refused because its size says nothing about the bytes to send.
    if (::stat(PathCodec::encode(localPath).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        throw TessalError::notFound(localPath);
    const qint64 localSize = status.st_size;
    // Seconds and nanoseconds in one number: 1700000000 s and 500000000 ns give 1700000000.5, so
    // two edits within the same second can still be told apart.
    const double modified = double(status.st_mtim.tv_sec) + double(status.st_mtim.tv_nsec) / 1e9;
    // The same plain shortest form as a local partial file's identity,
    // "<size>:<seconds>"; neither part holds a colon.
    const QString value = localPath + QLatin1Char('|')
        + PartialFiles::localIdentity(localSize, modified).replace(QLatin1Char(':'), QLatin1Char('|'));
    const QString partial = remotePath + PartialFiles::partialSuffix;
    // The key names the place on the server and the value names the local file. Another local file
    // sent to the same place finds a value that differs and starts from zero.
    const QString key = m_provider.connectionConfig().sessionFingerprint() + QLatin1Char('|') + partial;

    // Must be asked before the new stamp is stored below, or the comparison with the stored one
    // would match whatever the partial holds.
    const qint64 offset = keptUploadBytes(key, value, partial, localSize);
    QStringList lines;
    // The dash before rm lets the batch go on when there is no old partial; sftp otherwise ends a
    // batch at the first command that fails.
    if (offset == 0) {
        // An empty file too is put, so the rename finds a partial to move.
        lines << QStringLiteral("-rm ") + q(partial) << QStringLiteral("progress")
              << QStringLiteral("put ") + q(localPath) + QLatin1Char(' ') + q(partial);
    } else {
        m_log.log(QStringLiteral("sftp"),
                  QStringLiteral("resuming upload to %1 at %2/%3")
                      .arg(remotePath, QString::number(offset), QString::number(localSize)));
        // With 100 of 100 bytes already there, nothing is sent and only the move into place
        // remains.
        if (offset < localSize)
            lines << QStringLiteral("progress")
                  << QStringLiteral("reput ") + q(localPath) + QLatin1Char(' ') + q(partial);
    }
    // With a shell, the move is a separate ssh command after the transfer. Without one, its lines
    // end the same batch, and a failed put or reput stops sftp before it reaches them.
    const bool shell = m_provider.shellExecWorks();
    if (!shell)
        lines << takeOverLines(m_provider, partial, remotePath);

    // Stored before a byte goes out, so a process that dies midway leaves a partial whose owner is
    // on record.
    setPartialUploadStamp(key, value);
    run(lines, localSize, progress, token, QStringLiteral("upload to ") + remotePath,
        QStringLiteral("Upload failed"));
    if (shell) {
        // The partial file stays for the next attempt when this fails.
        const CommandResult placed
            = m_provider.runSSHCommand(SSHPipe::takingOverCommand(partial, remotePath), 60s, {}, token);
        if (placed.status != 0) {
            const QString reason = placed.error.value_or(QString()).trimmed();
            throw TessalError::connectionFailed(reason.isEmpty() ? QStringLiteral("Upload failed") : reason);
        }
    }
    // Removed last: an exception from the transfer or the move skips this line, and the next
    // attempt finds the record.
    setPartialUploadStamp(key, std::nullopt);
}

qint64 SFTPResumableTransfer::keptUploadBytes(const QString& key, const QString& value,
                                              const QString& partial, qint64 localSize) const
{
    // A missing record compares unequal to any text, so a partial nobody recorded is not
    // continued.
    if (partialUploadStamp(key) != value)
        return 0;
    try {
        const FileItem item = m_provider.stat(partial);
        // For a local file of 100 bytes, a partial of 40 is kept and continued at 40, one of 100
        // needs no more data, and one of 120 cannot be the start of this file and counts as 0. A
        // folder under that name counts as 0 as well.
        const qint64 remoteSize = item.isDirectory() ? 0 : item.size();
        return remoteSize <= localSize ? remoteSize : 0;
    } catch (const TessalError&) {
        // Not there, or not to be examined: start over.
        return 0;
    }
}

void SFTPResumableTransfer::run(const QStringList& commands, qint64 total, const Fraction& progress,
                                const std::shared_ptr<TransferCancellationToken>& token, const QString& what,
                                const QString& failure) const
{
    SFTPBatchOptions batch;
    // 24 hours, so a transfer that is quiet for long is not ended for that reason.
    batch.idleTimeout = 86400s;
    batch.progress = progress;
    batch.progressTotalBytes = total;
    batch.extraArgs = {QStringLiteral("-R"), QStringLiteral("64")};
    // sftp draws its progress meter only on a terminal.
    batch.usePTY = true;
    batch.token = token;
    // The cap is read once, as the batch starts; a later change does not reach this transfer.
    if (const auto throttle = TransferThrottle::current())
        batch.limitBytesPerSec = throttle->bytesPerSecond();
    const CommandResult result = m_provider.runSFTPCommands(commands, batch);
    // Tested before the exit status, because a cancelled sftp also ends with a failure and would
    // be reported as a lost connection.
    if ((token && token->isCancelled())
        || (result.status == -1 && result.error == QLatin1String("Cancelled")))
        throw TessalError::operationCancelled();
    if (result.status == 0)
        return;
    m_log.log(QStringLiteral("sftp"),
              QStringLiteral("%1 stopped (exit %2), partial kept: %3")
                  .arg(what, QString::number(result.status), FailureText::logExcerpt(result)));
    const QString reason = result.error.value_or(QString()).trimmed();
    throw TessalError::connectionFailed(reason.isEmpty() ? failure : reason);
}

std::optional<QString> SFTPResumableTransfer::partialUploadStamp(const QString& key) const
{
    const std::lock_guard lock(stampMutex());
    const QVariant value = m_defaults.value(partialUploadsKey).toMap().value(key);
    // A missing entry is an invalid QVariant, so it and an entry of another type both count as no
    // record.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

void SFTPResumableTransfer::setPartialUploadStamp(const QString& key,
                                                  const std::optional<QString>& value) const
{
    // Held from reading the map to writing it back. The mutex is not recursive, so
    // partialUploadStamp must not be called from here.
    const std::lock_guard lock(stampMutex());
    QVariantMap stamps;
    // Anything stored under the key that is not a dictionary is treated as empty and replaced by
    // the new map.
    if (m_defaults.typeOf(partialUploadsKey) == UserDefaults::StoredType::dictionary)
        stamps = m_defaults.value(partialUploadsKey).toMap();
    if (value)
        stamps.insert(key, *value);
    else
        stamps.remove(key);
    m_defaults.set(partialUploadsKey, stamps);
}
