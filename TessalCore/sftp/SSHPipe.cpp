#include "TessalCore/sftp/SSHPipe.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/RegularFileReader.h"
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

namespace {

// From the path in $p: the file t it names (a link followed on the server,
// "./" before a relative path, so no name reads as an option), and when
// that exists its mode, owner, group and link count. A folder is refused.
// GNU stat first, then BSD's.
const QString kFindTarget = QStringLiteral(
    "t=$p; "
    "if [ -L \"$p\" ]; then t=$(readlink -f -- \"$p\" && echo x) || exit 1; t=${t%?x}; fi; "
    "case $t in /*) ;; *) t=./$t ;; esac; "
    "if [ -d \"$t\" ]; then echo \"Is a folder: $p\" >&2; exit 1; fi; "
    "links=1; mode=; "
    "if [ -e \"$t\" ]; then "
    "a=$(stat -c '%a %u %g %h' -- \"$t\" 2>/dev/null) || a=$(stat -f '%Lp %u %g %l' -- \"$t\") || exit 1; "
    "set -- $a; mode=$1; owner=$2; group=$3; links=$4; "
    "case $mode$owner$group$links in ''|*[!0-9]*) echo \"Cannot read the mode of $p\" >&2; exit 1;; esac; "
    "fi; ");

// Puts the complete file tmp in the place of t: with the old file's mode,
// and its owner and group where the account may set them, by one rename.
// Exits 0 once done.
const QString kTakeOver
    = QStringLiteral("if [ -n \"$mode\" ]; then "
                     "chown \"$owner:$group\" \"$tmp\" 2>/dev/null || chgrp \"$group\" \"$tmp\" 2>/dev/null; "
                     "chmod \"$mode\" \"$tmp\" || exit 1; "
                     "fi; "
                     "mv -f -- \"$tmp\" \"$t\" && exit 0; ");

QString shellScript(const QString& script)
{
    return QStringLiteral("sh -c ") + SSHQuoting::forShell(script);
}

}  // namespace

QString SSHPipe::writingCommand(const QString& remotePath, qint64 size, bool replace)
{
    // Arguments: the path, the size, a fresh tag for the temporary sibling,
    // and "replace" or "keep". cat ends early on a cut connection or a
    // cancel, and the count then differs. "keep" puts a new file in place
    // by a hard link, which fails on anything that appeared there meanwhile.
    static const QString script
        = QStringLiteral("p=$1; size=$2; tag=$3; how=$4; ")
        + QStringLiteral("if [ \"$how\" = keep ] && { [ -e \"$p\" ] || [ -L \"$p\" ]; }; then "
                         "echo \"File exists: $p\" >&2; exit 1; fi; ")
        + kFindTarget
        + QStringLiteral(
              "tmp=${t%/*}/.qm-upload-$tag; "
              // More links stay one file only when it is written in place.
              "if [ \"$links\" -gt 1 ]; then cat > \"$t\" && [ $(wc -c < \"$t\") -eq \"$size\" ]; exit; fi; "
              "(set -C; : > \"$tmp\") || exit 1; "
              "if cat >> \"$tmp\" && [ $(wc -c < \"$tmp\") -eq \"$size\" ]; then "
              "if [ \"$how\" = keep ]; then ln -- \"$tmp\" \"$t\" && rm -f -- \"$tmp\" && exit 0; else ")
        + kTakeOver + QStringLiteral("fi; fi; rm -f -- \"$tmp\"; exit 1");
    const QString tag = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper();
    return shellScript(script) + QStringLiteral(" qm-write ") + SSHQuoting::shellPath(remotePath)
        + QLatin1Char(' ') + QString::number(size) + QLatin1Char(' ') + tag
        + (replace ? QStringLiteral(" replace") : QStringLiteral(" keep"));
}

QString SSHPipe::takingOverCommand(const QString& temporary, const QString& remotePath)
{
    static const QString script = QStringLiteral("tmp=$1; p=$2; ") + kFindTarget
        + QStringLiteral("if [ \"$links\" -gt 1 ]; then "
                         "cat -- \"$tmp\" > \"$t\" && rm -f -- \"$tmp\" && exit 0; else ")
        + kTakeOver + QStringLiteral("fi; exit 1");
    return shellScript(script) + QStringLiteral(" qm-take-over ") + SSHQuoting::shellPath(temporary)
        + QLatin1Char(' ') + SSHQuoting::shellPath(remotePath);
}

CommandResult SSHPipe::receive(SSHToolRun run, const QString& localPath, std::optional<qint64> expectedSize,
                               const Progress& progress)
{
    const QByteArray encoded = PathCodec::encode(localPath);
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
    return result;
}

CommandResult SSHPipe::send(SSHToolRun run, const QString& localPath, const Progress& progress)
{
    struct stat status;
    FileDescriptor file;
    try {
        file = RegularFileReader::open(localPath, status);
    } catch (const TessalError& error) {
        if (error.kind() == TessalError::Kind::notAFile)
            return failure(error.errorDescription());
        return failure(QStringLiteral("Cannot open local file: ") + localPath);
    }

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
