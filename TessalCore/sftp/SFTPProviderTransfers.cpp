// The provider's single-file and batch transfers: ssh pipes in shell mode,
// sftp sessions otherwise, and the entries into the resumable and batch
// transfers.
#include "TessalCore/sftp/SFTPProvider.h"

#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalRename.h"
#include "TessalCore/local/RegularFileReader.h"
#include "TessalCore/platform/PlatformError.h"
#include "TessalCore/sftp/SFTPBatchTransfer.h"
#include "TessalCore/sftp/SFTPRefusedFolder.h"
#include "TessalCore/sftp/SFTPResumableTransfer.h"
#include "TessalCore/sftp/SSHPipe.h"
#include "TessalCore/sftp/SSHQuoting.h"
#include "TessalCore/sftp/SSHToolRun.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferThrottle.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A pasted path may bring a line break along; blanks at either end belong
// to the name.
QString withoutLineBreaksAround(QString path)
{
    const auto isBreak = [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); };
    // The test for an empty path comes first because back() and front() need a character; a path
    // of nothing but breaks ends up empty. "\n/a b \r\n" becomes "/a b ", with its last blank
    // kept.
    while (!path.isEmpty() && isBreak(path.back()))
        path.chop(1);
    while (!path.isEmpty() && isBreak(path.front()))
        path.remove(0, 1);
    return path;
}

// Turns a tool's result into an exception, or returns on success. Cancellation is tested before
// the status, so a cancelled token throws operationCancelled even when the command ended with 0.
void throwTransferFailure(const CommandResult& result,
                          const std::shared_ptr<TransferCancellationToken>& token, const QString& fallback)
{
    // The second test catches a run that reports its own cancellation, which also works without a
    // token.
    if ((token && token->isCancelled())
        || (result.status == -1 && result.error == QLatin1String("Cancelled")))
        throw TessalError::operationCancelled();
    if (result.status == 0)
        return;
    // A missing error text and one of blanks alone both give way to the fallback, so the message
    // is not empty as long as the fallback has words.
    const QString reason = result.error.value_or(QString()).trimmed();
    throw TessalError::connectionFailed(reason.isEmpty() ? fallback : reason);
}

}  // namespace

// The bytes go into a temporary beside localPath, and a rename puts them in place once the
// transfer has succeeded. Until then localPath keeps what it had, and a transfer that fails with a
// TessalError takes its temporary with it.
void SFTPProvider::download(const QString& remotePath, const QString& localPath,
                            const FractionCallback& progress,
                            std::shared_ptr<TransferCancellationToken> token, std::optional<qint64> sizeHint,
                            bool overwrite)
{
    requireConnection();
    const QString remote = withoutLineBreaksAround(remotePath);
    // downloadToLocal passes no token, so this fallback is what lets such a transfer be cancelled.
    if (!token)
        token = TransferCancellationToken::current();
    const QString temporary = SSHPipe::temporarySibling(localPath, QStringLiteral("download"));
    const QByteArray encoded = PathCodec::encode(temporary);
    try {
        if (m_shellExecWorks) {
            // The "--" ends cat's options, so a name that begins with a dash is read as a file.
            SSHToolRun run = sshRun(QStringLiteral("cat -- ") + SSHQuoting::shellPath(remote));
            run.token = token;
            throwTransferFailure(SSHPipe::receive(std::move(run), temporary, sizeHint, progress), token,
                                 QStringLiteral("Download failed"));
        } else {
            // An unknown size goes in as 0 here, while the pipe above gets the optional itself.
            transferWithSFTP({QStringLiteral("get ") + SSHQuoting::sftpPath(remote) + QLatin1Char(' ')
                              + SSHQuoting::sftpPath(temporary)},
                             sizeHint.value_or(0), progress, token, QStringLiteral("Download failed"));
        }
    } catch (const TessalError&) {
        ::unlink(encoded.constData());
        // Rethrown as it is, so the caller can still tell a cancellation from a failed connection.
        throw;
    }
    // Without overwrite, a file that appeared at localPath during the
    // transfer is somebody else's: it stays, and the download is a conflict.
    const std::optional<PlatformError> placed = overwrite
        ? LocalRename::replacing(temporary, localPath)
        : LocalRename::withoutReplacing(temporary, localPath);
    // The optional holds the rename's error; an empty one means the file is in place.
    if (!placed)
        return;
    ::unlink(encoded.constData());
    if (placed->code == EEXIST)
        throw TessalError::alreadyExists(localPath);
    throw TessalError::connectionFailed(QStringLiteral("IO error: ") + placed->message);
}

// Replaces what is at remotePath without asking. uploadFromLocal calls send itself so that it can
// pass the request's own overwrite flag.
void SFTPProvider::upload(const QString& localPath, const QString& remotePath,
                          const FractionCallback& progress, std::shared_ptr<TransferCancellationToken> token)
{
    requireConnection();
    send(localPath, withoutLineBreaksAround(remotePath), true, progress, std::move(token));
}

// The common way of both uploads: it rejects what is no regular file, then pipes through the shell
// if that works and uses an sftp batch otherwise. Line breaks around remotePath have to be gone by
// now, since the callers strip them.
void SFTPProvider::send(const QString& localPath, const QString& remotePath, bool overwrite,
                        const FractionCallback& progress, std::shared_ptr<TransferCancellationToken> token)
{
    if (!token)
        token = TransferCancellationToken::current();
    // sftp's put would wait on a FIFO for ever and read a device without end;
    // a missing file fails as the tools tell it.
    try {
        // Whatever open returns is dropped at once; the call is made for its notAFile error alone.
        RegularFileReader::open(localPath);
    } catch (const TessalError& error) {
        if (error.kind() == TessalError::Kind::notAFile)
            throw;
    }
    if (m_shellExecWorks) {
        const CommandResult result
            = pipeUpload(remotePath, std::nullopt, localPath, overwrite, progress, token);
        // This has to come before throwTransferFailure, which would report the same result as a
        // failed connection. It depends on the exact opening words of the error text.
        if (result.status != 0 && !overwrite && result.error
            && result.error->startsWith(QLatin1String("File exists: ")))
            throw TessalError::alreadyExists(remotePath);
        throwTransferFailure(result, token, QStringLiteral("Upload failed"));
        return;
    }
    sendWithSFTP(localPath, remotePath, overwrite, progress, token);
}

// With overwrite, the quick way through replaceWithSFTP is tried first. The rest handles what that
// leaves: links, folders and uploads that must not replace anything. It looks at the destination
// first, then puts a temporary, gives it the old mode and renames it.
void SFTPProvider::sendWithSFTP(const QString& localPath, const QString& remotePath, bool overwrite,
                                const FractionCallback& progress,
                                const std::shared_ptr<TransferCancellationToken>& token)
{
    struct stat status;
    // The size serves as the total for the progress meter. If stat fails it is 0, and the put
    // still runs and reports the error itself.
    const bool sized = ::stat(PathCodec::encode(localPath).constData(), &status) == 0;
    const qint64 size = sized ? status.st_size : 0;
    // False means that a link or folder was found at remotePath and the temporary dropped, so
    // nothing has been placed and the upload starts again below.
    if (overwrite && replaceWithSFTP(localPath, remotePath, size, progress, token))
        return;
    const QString put = QStringLiteral("put ") + SSHQuoting::sftpPath(localPath) + QLatin1Char(' ');
    QString target = remotePath;
    std::optional<FileItem> old = statIfAny(remotePath);
    if (old && !overwrite)
        throw TessalError::alreadyExists(remotePath);
    // A rename onto the link would replace the link and not the file behind it, so the work moves
    // to the path it resolves to.
    if (old && old->isSymlink()) {
        const std::optional<QString> resolved = resolvedWithSFTP(remotePath);
        if (!resolved) {
            // Through the link in place: the server's open follows it, so
            // the file it names keeps its mode, owner and links.
            transferWithSFTP({put + SSHQuoting::sftpPath(remotePath)}, size, progress, token,
                             QStringLiteral("Upload failed"));
            return;
        }
        target = *resolved;
        // The mode and kind that count from here on are those of the resolved file. If nothing is
        // there, old becomes empty and the upload creates the file without a chmod.
        old = statIfAny(target);
        if (old && !old->isDirectory() && writeLinkedWithSFTP(localPath, target, size, progress, token))
            return;
    }
    // A file cannot take a folder's place by rename. The error names remotePath, the path the
    // caller knows, even when target differs.
    if (old && old->isDirectory())
        throw TessalError::permissionDenied(remotePath);
    // Made from target and not from remotePath: with a link /a/x to /b/y, the rename ends on /b/y
    // and the link stays.
    const QString temporary = SSHPipe::temporarySibling(target, QStringLiteral("upload"));
    const QString quotedTemporary = SSHQuoting::sftpPath(temporary);
    QStringList lines{put + quotedTemporary};
    // The chmod comes before the rename, so the new file never shows under its final name with
    // another mode. Base 8 is what chmod reads: a value of 420 is written as 644.
    if (old)
        lines << QStringLiteral("chmod ") + QString::number(old->posixPermissions(), 8) + QLatin1Char(' ')
                + quotedTemporary;
    // sftp's rename replaces in one step (the server's POSIX rename); "-l"
    // is the plain rename, which keeps what appeared there meanwhile.
    lines << (overwrite ? QStringLiteral("rename ") : QStringLiteral("rename -l ")) + quotedTemporary
            + QLatin1Char(' ') + SSHQuoting::sftpPath(target);
    try {
        transferWithSFTP(lines, size, progress, token, QStringLiteral("Upload failed"));
    } catch (const TessalError&) {
        // A fresh token: the transfer's own may be the cancelled one.
        SFTPBatchOptions cleanup;
        cleanup.token = std::make_shared<TransferCancellationToken>();
        // The leading dash lets the batch go on if the removal fails, for instance because no
        // temporary was made. The result is ignored, since the first error is the one to report.
        runSFTPCommands({QStringLiteral("-rm ") + quotedTemporary}, cleanup);
        throw;
    }
}

// Saves a wait by looking at the destination while the bytes are already on their way to a
// temporary. Returns true once the file is in place and false, with the temporary removed, if a
// link or folder is there. An error from that look is thrown after the batch has ended.
bool SFTPProvider::replaceWithSFTP(const QString& localPath, const QString& remotePath, qint64 size,
                                   const FractionCallback& progress,
                                   const std::shared_ptr<TransferCancellationToken>& token)
{
    const QString temporary = SSHPipe::temporarySibling(remotePath, QStringLiteral("upload"));
    const QString quotedTemporary = SSHQuoting::sftpPath(temporary);
    const QString removeTemporary = QStringLiteral("-rm ") + quotedTemporary;
    // An exception inside the callback is kept here and not thrown through the running batch,
    // which still has to remove the temporary.
    std::exception_ptr statFailure;
    bool placed = false;
    // Runs beside sftp's put; what it finds decides the lines after it.
    const auto placeOrDrop = [&]() -> QStringList {
        std::optional<FileItem> old;
        try {
            old = statIfAny(remotePath);
        } catch (...) {
            statFailure = std::current_exception();
            return {removeTemporary};
        }
        // placed stays false, which sends the caller to its slower way for links and folders.
        if (old && (old->isSymlink() || old->isDirectory()))
            return {removeTemporary};
        // Set when the lines are chosen, before they have run. It counts only if the batch
        // succeeds, because a failed one throws before placed is returned.
        placed = true;
        QStringList lines;
        try {
            // A file found there may need its bytes written into it instead of being replaced. No
            // lines back means a plain rename will do, and a new file needs no such question.
            if (old)
                lines = linkedPlacingLines(localPath, temporary, remotePath);
        } catch (...) {
            statFailure = std::current_exception();
            placed = false;
            return {removeTemporary};
        }
        if (!lines.isEmpty())
            return lines;
        if (old)
            lines << QStringLiteral("chmod ") + QString::number(old->posixPermissions(), 8) + QLatin1Char(' ')
                    + quotedTemporary;
        // sftp's rename replaces in one step (the server's POSIX rename).
        lines << QStringLiteral("rename ") + quotedTemporary + QLatin1Char(' ')
                + SSHQuoting::sftpPath(remotePath);
        return lines;
    };
    try {
        // The callback goes in as the later commands, so what it returns follows the put in the
        // same batch.
        transferWithSFTP(
            {QStringLiteral("put ") + SSHQuoting::sftpPath(localPath) + QLatin1Char(' ') + quotedTemporary},
            size, progress, token, QStringLiteral("Upload failed"), placeOrDrop);
    } catch (const TessalError&) {
        // As in sendWithSFTP, the cleanup gets its own token, because a cancelled one would stop
        // the removal too.
        SFTPBatchOptions cleanup;
        cleanup.token = std::make_shared<TransferCancellationToken>();
        runSFTPCommands({removeTemporary}, cleanup);
        throw;
    }
    // Reached only when the batch succeeded, so the temporary is already gone. If the transfer
    // itself failed, its error was thrown above and this one is dropped.
    if (statFailure)
        std::rethrow_exception(statFailure);
    return placed;
}

// Writes into the existing file where a rename would part it from its other names. False means
// nothing was sent and the caller can go on with its temporary and rename; true means the upload
// is done.
bool SFTPProvider::writeLinkedWithSFTP(const QString& localPath, const QString& path, qint64 size,
                                       const FractionCallback& progress,
                                       const std::shared_ptr<TransferCancellationToken>& token)
{
    const LinkedWrite how = linkedWriteWithSFTP(path);
    if (how == LinkedWrite::none)
        return false;
    const QString put = QStringLiteral("put ") + SSHQuoting::sftpPath(localPath) + QLatin1Char(' ');
    // The put goes straight into the file, so there is no temporary to rename or clean up.
    if (how == LinkedWrite::inPlace) {
        transferWithSFTP({put + SSHQuoting::sftpPath(path)}, size, progress, token,
                         QStringLiteral("Upload failed"));
        return true;
    }
    const QString temporary = SSHPipe::temporarySibling(path, QStringLiteral("upload"));
    try {
        // Put, cp and rm run as one batch, which stops at the first failing line without a dash.
        // So the cp starts only after the whole temporary has arrived.
        transferWithSFTP(QStringList{put + SSHQuoting::sftpPath(temporary)}
                             + copyOntoLinkedFile(temporary, path),
                         size, progress, token, QStringLiteral("Upload failed"));
    } catch (const TessalError&) {
        SFTPBatchOptions cleanup;
        cleanup.token = std::make_shared<TransferCancellationToken>();
        runSFTPCommands({QStringLiteral("-rm ") + SSHQuoting::sftpPath(temporary)}, cleanup);
        throw;
    }
    return true;
}

// Makes the same choice as writeLinkedWithSFTP, but as lines to follow a put that is already
// running, so the temporary exists in each case and has to be used or removed. An empty list
// leaves the placing to the caller's chmod and rename.
QStringList SFTPProvider::linkedPlacingLines(const QString& localPath, const QString& temporary,
                                             const QString& path) const
{
    switch (linkedWriteWithSFTP(path)) {
    case LinkedWrite::none: return {};
    case LinkedWrite::copyOnServer: return copyOntoLinkedFile(temporary, path);
    case LinkedWrite::inPlace:
        // The upload beside it cannot be copied here: the bytes go again,
        // into the file itself, as shell mode writes such a file.
        return {QStringLiteral("put ") + SSHQuoting::sftpPath(localPath) + QLatin1Char(' ')
                    + SSHQuoting::sftpPath(path),
                QStringLiteral("-rm ") + SSHQuoting::sftpPath(temporary)};
    }
    // Reached only by a value the switch does not name; it is then treated like none.
    return {};
}

// The cp must stand before the rm: if it fails, the batch ends there and the caller's cleanup
// removes the temporary.
QStringList SFTPProvider::copyOntoLinkedFile(const QString& temporary, const QString& path)
{
    // sftp's cp has the server copy the bytes into the file, which it opens
    // and truncates: every name keeps the one file, with its mode.
    return {QStringLiteral("cp ") + SSHQuoting::sftpPath(temporary) + QLatin1Char(' ')
                + SSHQuoting::sftpPath(path),
            QStringLiteral("rm ") + SSHQuoting::sftpPath(temporary)};
}

// Turns notFound alone into an empty result. Other errors go on to the caller, so a lost
// connection is not mistaken for a free name.
std::optional<FileItem> SFTPProvider::statIfAny(const QString& path)
{
    try {
        return stat(path);
    } catch (const TessalError& error) {
        if (error.kind() == TessalError::Kind::notFound)
            return std::nullopt;
        throw;
    }
}

// Here the failure of the cd is the useful outcome, as its message holds the path. An empty result
// means the message did not have the expected form, and sendWithSFTP then writes through the link.
std::optional<QString> SFTPProvider::resolvedWithSFTP(const QString& path) const
{
    // The batch client has no readlink; its cd resolves the whole path on
    // the server and names the result when it is no folder.
    const CommandResult result = runBatch({QStringLiteral("cd ") + SSHQuoting::sftpPath(path)}, 30s);
    // A cd that works shows that the link leads to a folder, which an upload must not replace.
    if (result.status == 0)
        throw TessalError::permissionDenied(path);
    // For a link /a/x to the file /b/y, the text Can't change directory: "/b/y" is not a directory
    // gives /b/y.
    return SFTPRefusedFolder::resolvedPath(result.error.value_or(QString()));
}

void SFTPProvider::downloadResumable(const QString& remotePath, const QString& localPath, qint64 remoteSize,
                                     const QDateTime& remoteModified, const FractionCallback& progress,
                                     std::shared_ptr<TransferCancellationToken> token)
{
    requireConnection();
    SFTPResumableTransfer(*this, m_defaults, m_log)
        .download(withoutLineBreaksAround(remotePath), localPath, remoteSize, remoteModified, progress,
                  std::move(token));
}

void SFTPProvider::uploadResumable(const QString& localPath, const QString& remotePath,
                                   const FractionCallback& progress,
                                   std::shared_ptr<TransferCancellationToken> token)
{
    requireConnection();
    SFTPResumableTransfer(*this, m_defaults, m_log)
        .upload(localPath, withoutLineBreaksAround(remotePath), progress, std::move(token));
}

void SFTPProvider::transferBatch(bool upload, const QList<BatchFile>& files,
                                 const QStringList& remoteDirectories, const BatchProgress& progress,
                                 std::shared_ptr<TransferCancellationToken> token)
{
    requireConnection();
    SFTPBatchTransfer(*this, m_log).run(upload, files, remoteDirectories, progress, std::move(token));
}

// An unknown size reaches the resumable way as 0, but download as an empty optional. The overwrite
// flag goes to download alone.
void SFTPProvider::downloadToLocal(const QString& remotePath, const QString& localPath,
                                   const FileTransferRequest& request)
{
    if (request.resume)
        downloadResumable(remotePath, localPath, request.sizeHint.value_or(0), request.modified,
                          request.progress);
    else
        download(remotePath, localPath, request.progress, {}, request.sizeHint, request.overwrite);
}

void SFTPProvider::uploadFromLocal(const QString& localPath, const QString& remotePath,
                                   const FileTransferRequest& request)
{
    // Resuming is chosen only while nothing stands at remotePath. Otherwise the whole file is
    // sent, and the overwrite flag decides between replacing and alreadyExists.
    if (request.resume && !exists(remotePath)) {
        uploadResumable(localPath, remotePath, request.progress);
        return;
    }
    requireConnection();
    send(localPath, withoutLineBreaksAround(remotePath), request.overwrite, request.progress, {});
}

void SFTPProvider::transferFileBatch(bool upload, const QList<BatchFile>& files,
                                     const QStringList& remoteDirectories, const BatchProgress& progress)
{
    transferBatch(upload, files, remoteDirectories, progress);
}

// Runs the commands as one sftp batch and throws if it fails or is cancelled. laterCommands, if
// given, supplies further lines while the batch is running, as replaceWithSFTP needs.
void SFTPProvider::transferWithSFTP(const QStringList& commands, qint64 totalBytes,
                                    const FractionCallback& progress,
                                    const std::shared_ptr<TransferCancellationToken>& token,
                                    const QString& failure,
                                    const std::function<QStringList()>& laterCommands) const
{
    SFTPBatchOptions batch;
    batch.laterCommands = laterCommands;
    // 86400 seconds are one day, so a long transfer that shows no sign of life is not cut off
    // early.
    batch.idleTimeout = 86400s;
    batch.token = token;
    // The limit is read once, when the batch is set up; without a current throttle the option
    // keeps its default.
    if (const auto throttle = TransferThrottle::current())
        batch.limitBytesPerSec = throttle->bytesPerSecond();
    QStringList lines = commands;
    // The switch has to precede the put it should show, hence the prepend. Without a progress
    // callback the batch gets neither the terminal nor this line.
    if (progress) {
        // The meter shows only on a terminal; "progress" turns it on in a batch.
        lines.prepend(QStringLiteral("progress"));
        batch.usePTY = true;
        batch.progress = progress;
        batch.progressTotalBytes = totalBytes;
    }
    throwTransferFailure(runSFTPCommands(lines, batch), token, failure);
}

// Sends either data from memory or, if there is none, the file at localPath. Failures come back in
// the result and are not thrown; send turns them into exceptions.
CommandResult SFTPProvider::pipeUpload(const QString& remotePath, const std::optional<QByteArray>& data,
                                       const QString& localPath, bool overwrite,
                                       const FractionCallback& progress,
                                       const std::shared_ptr<TransferCancellationToken>& token) const
{
    qint64 size = data ? data->size() : 0;
    if (!data) {
        struct stat status;
        // A missing file or a folder is answered here, before any ssh run is made. The -1 makes
        // throwTransferFailure report it as a failed connection with this text.
        if (::stat(PathCodec::encode(localPath).constData(), &status) != 0 || S_ISDIR(status.st_mode))
            return {std::nullopt, QStringLiteral("Cannot open local file: ") + localPath, -1};
        size = status.st_size;
    }
    // The size is part of the remote command, so it has to be known before the run is built.
    SSHToolRun run = sshRun(SSHPipe::writingCommand(remotePath, size, overwrite));
    run.token = token;
    if (!data)
        return SSHPipe::send(std::move(run), localPath, progress);
    // Empty data leaves the input unset, but the command still runs, with a size of 0. The
    // progress callback is not used for data from memory.
    if (!data->isEmpty())
        run.input = data;
    return run.run();
}
