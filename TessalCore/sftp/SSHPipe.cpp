#include "TessalCore/sftp/SSHPipe.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/sftp/SSHQuoting.h"
#include "TessalCore/sftp/SSHToolRun.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferPacer.h"
#include "TessalCore/transfer/TransferThrottle.h"

#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype kPieceSize = 256 * 1024;

CommandResult failure(const QString& reason)
{
    return CommandResult{std::nullopt, reason, -1};
}

qint64 capNow()
{
    const auto throttle = TransferThrottle::current();
    return throttle ? throttle->bytesPerSecond() : 0;
}

std::shared_ptr<TransferCancellationToken> tokenOf(const SSHToolRun& run)
{
    return run.token ? run.token : TransferCancellationToken::current();
}

bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size_t(size));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        data += wrote;
        size -= wrote;
    }
    return true;
}

}  // namespace

QString SSHPipe::temporarySibling(const QString& path, const QString& tag)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const QString folder = trimmed.left(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
    return folder + QStringLiteral(".qm-") + tag + QLatin1Char('-')
        + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper();
}

QString SSHPipe::replacingCommand(const QString& remotePath, qint64 size)
{
    const QString target = SSHQuoting::shellPath(remotePath);
    const QString temporary = SSHQuoting::shellPath(temporarySibling(remotePath, QStringLiteral("upload")));
    return QStringLiteral("[ ! -d ") + target + QStringLiteral(" ] && cat > ") + temporary
        + QStringLiteral(" && [ \"$(wc -c < ") + temporary + QStringLiteral(")\" -eq ")
        + QString::number(size) + QStringLiteral(" ] && mv -f -- ") + temporary + QLatin1Char(' ') + target
        + QStringLiteral(" || { rm -f -- ") + temporary + QStringLiteral("; exit 1; }");
}

CommandResult SSHPipe::receive(SSHToolRun run, const QString& localPath, std::optional<qint64> expectedSize,
                               const Progress& progress)
{
    const QString temporary = temporarySibling(localPath, QStringLiteral("download"));
    const QByteArray encoded = PathCodec::encode(temporary);
    const FileDescriptor file(::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!file.isValid())
        return failure(QStringLiteral("Cannot open local file for writing: ") + localPath
                       + QStringLiteral(" (") + PlatformError::fromErrno(errno, localPath).message
                       + QLatin1Char(')'));

    const qint64 cap = capNow();
    const auto token = tokenOf(run);
    TransferPacer pacer;
    qint64 received = 0;
    std::optional<int> writeError;
    run.onBytes = [&](const QByteArray& piece) {
        // After a failed write the rest is drained unread, so ssh never blocks.
        if (writeError)
            return;
        if (!writeAll(file.get(), piece.constData(), piece.size())) {
            writeError = errno;
            return;
        }
        received += piece.size();
        pacer.pace(received, cap, token.get());
        if (progress && expectedSize && *expectedSize > 0)
            progress(std::min(1.0, double(received) / double(*expectedSize)));
    };
    CommandResult result = run.run();
    if (progress)
        progress(1.0);
    if (writeError && result.status != -1)
        result = failure(QStringLiteral("IO error: ")
                         + PlatformError::fromErrno(*writeError, localPath).message);
    if (result.status == 0 && ::rename(encoded.constData(), PathCodec::encode(localPath).constData()) != 0)
        result = failure(QStringLiteral("IO error: ") + PlatformError::fromErrno(errno, localPath).message);
    if (result.status != 0)
        ::unlink(encoded.constData());
    return result;
}

CommandResult SSHPipe::send(SSHToolRun run, const QString& localPath, const Progress& progress)
{
    const FileDescriptor file(::open(PathCodec::encode(localPath).constData(), O_RDONLY | O_CLOEXEC));
    struct stat status;
    if (!file.isValid() || ::fstat(file.get(), &status) != 0 || S_ISDIR(status.st_mode))
        return failure(QStringLiteral("Cannot open local file: ") + localPath);

    const qint64 size = status.st_size;
    const qint64 cap = capNow();
    const auto token = tokenOf(run);
    TransferPacer pacer;
    qint64 sent = 0;
    std::optional<int> readError;
    run.inputSource = [&]() -> QByteArray {
        if (readError || (token && token->isCancelled()))
            return {};
        QByteArray piece(kPieceSize, Qt::Uninitialized);
        ssize_t got;
        do {
            got = ::read(file.get(), piece.data(), size_t(piece.size()));
        } while (got < 0 && errno == EINTR);
        if (got < 0)
            readError = errno;
        if (got <= 0)
            return {};
        piece.truncate(got);
        sent += got;
        pacer.pace(sent, cap, token.get());
        if (progress && size > 0)
            progress(std::min(1.0, double(sent) / double(size)));
        return piece;
    };
    CommandResult result = run.run();
    if (progress)
        progress(1.0);
    if (readError && result.status != -1)
        return failure(QStringLiteral("IO error: ")
                       + PlatformError::fromErrno(*readError, localPath).message);
    return result;
}
