/*
 * Packs items of a server folder into a new archive in that folder, by a shell command over ssh.
 * run() goes through the names candidateName() gives. For each, script() puts a check for a taken
 * name in front of the RemoteWatchdog wrapper around the archiver, and the exit status decides: 0
 * is done, 17 means the next name, others end in an error. Meanwhile the output lines supply the
 * process id and the progress. The exit numbers in script() and the switch in run() have to agree.
 */
#include "TessalCore/sftp/SFTPArchiveCreation.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/sftp/RemotePidBox.h"
#include "TessalCore/sftp/RemoteWatchdog.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "TessalCore/sftp/SSHQuoting.h"
#include "TessalCore/transfer/TransferCancellationToken.h"

using namespace std::chrono_literals;

namespace {

constexpr int kAttempts = 50;

bool isCancelled(const std::shared_ptr<TransferCancellationToken>& token)
{
    // No token counts as not cancelled.
    return token && token->isCancelled();
}

QString trimmedDirectory(const QString& directory)
{
    return directory.trimmed();
}

// "./" in front: no archive name, whatever its first character, reaches
// test, rm or the archiver as an option.
QString quotedName(const QString& name)
{
    return SSHQuoting::shellPath(QStringLiteral("./") + name);
}

// Quotes each name as a word of its own. A NUL cannot be part of a shell argument, so such a name
// is refused before anything runs.
QString quotedItems(const QStringList& itemNames, RemoteArchiveCreateFormat format)
{
    QStringList quoted;
    for (const QString& name : itemNames) {
        if (name.contains(QChar(0)))
            throw TessalError::invalidPath(name);
        // zip would still read a name starting with "-" after "--" as an
        // option on some builds; "./" never is one.
        quoted << SSHQuoting::forShell(format == RemoteArchiveCreateFormat::zip ? QStringLiteral("./") + name
                                                                                : name);
    }
    return quoted.join(QLatin1Char(' '));
}

TessalError creationError(const CommandResult& result, RemoteArchiveCreateFormat format)
{
    // The tool's own message comes first; when it printed none, the text reads like "tar exited
    // with status 2".
    QString text = result.error.value_or(QString()).trimmed();
    if (text.isEmpty())
        text = RemoteArchiveCreateFormats::archiverName(format) + QStringLiteral(" exited with status ")
            + QString::number(result.status);
    return TessalError::unknown(
        PlatformError{QStringLiteral("SFTPProvider"),
                      result.status,
                      QStringLiteral("The server couldn't create the archive: ") + text,
                      {}});
}

}  // namespace

// "photos" as tar.gz gives "photos.tar.gz" for k = 0 and "photos 2.tar.gz" for k = 2.
QString SFTPArchiveCreation::candidateName(const QString& preferredBaseName, RemoteArchiveCreateFormat format,
                                           int k)
{
    const QString suffix = QLatin1Char('.') + RemoteArchiveCreateFormats::rawValue(format);
    return k == 0 ? preferredBaseName + suffix
                  : preferredBaseName + QLatin1Char(' ') + QString::number(k) + suffix;
}

// The name check must stay ahead of the watchdog part. Its exit 17 leaves while no trap is set, so
// the existing file is not touched; once the traps are in place, a failed or stopped job removes
// the file of that name.
QString SFTPArchiveCreation::script(const QString& directory, const QStringList& itemNames,
                                    const QString& name, RemoteArchiveCreateFormat format)
{
    const QString quoted = quotedName(name);
    // A dangling link of that name counts as taken: the archiver would
    // write through it.
    const QString first = QStringLiteral("export LC_ALL=C; cd -- ")
        + SSHQuoting::shellPath(trimmedDirectory(directory)) + QStringLiteral(" || exit 8; { test -e ")
        + quoted + QStringLiteral(" || test -L ") + quoted + QStringLiteral("; } && exit 17; ")
        + (format == RemoteArchiveCreateFormat::zip
               ? QStringLiteral("command -v zip >/dev/null 2>&1 || exit 9")
               : QStringLiteral(":"));
    const QString start = RemoteArchiveCreateFormats::command(format, quoted, quotedItems(itemNames, format));
    // Reading from standard input makes wc print the count without a file name, so the line parses
    // as a number. Until the archiver has created the file, 0 is reported.
    const QString progress = QStringLiteral("if [ -f ") + quoted + QStringLiteral(" ]; then wc -c < ")
        + quoted + QStringLiteral("; else echo 0; fi");
    return first + QLatin1Char('\n')
        + RemoteWatchdog::script(start, QStringLiteral("rm -f -- ") + quoted, progress);
}

// Returns the name of the archive made, not its path. onProgress gets the size in bytes of the
// growing archive, not a share of the work.
QString SFTPArchiveCreation::run(SFTPProvider& provider, const QString& directory,
                                 const QStringList& itemNames, const QString& preferredBaseName,
                                 RemoteArchiveCreateFormat format,
                                 std::shared_ptr<TransferCancellationToken> token,
                                 const std::function<void(qint64)>& onProgress)
{
    if (!provider.isConnected())
        throw TessalError::connectionFailed(QStringLiteral("Not connected"));
    if (!provider.shellExecWorks())
        throw TessalError::connectionFailed(
            QStringLiteral("This server only allows SFTP (no shell), so archives can't be created on it."));
    const QString folder = trimmedDirectory(directory);
    // A slash could place the archive in another folder than directory.
    if (preferredBaseName.contains(QLatin1Char('/')))
        throw TessalError::invalidPath(folder + QLatin1Char('/') + preferredBaseName);
    if (!token)
        token = TransferCancellationToken::current();
    if (isCancelled(token))
        throw TessalError::operationCancelled();

    for (int k = 0; k < kAttempts; ++k) {
        const QString name = candidateName(preferredBaseName, format, k);
        // The whole script is quoted once more as a single word, so the account's login shell only
        // starts sh, and sh reads the script.
        const QString command
            = QStringLiteral("sh -c ") + SSHQuoting::forShell(script(directory, itemNames, name, format));
        // A new box for each name, so that no process id carries over from another attempt.
        RemotePidBox pid;
        const CommandResult result = provider.runSSHCommand(
            command, std::nullopt,
            [&](const QString& line) {
                const RemoteWatchdog::Line parsed = RemoteWatchdog::parseLine(line);
                if (parsed.pid)
                    pid.set(*parsed.pid);
                if (parsed.progress && onProgress)
                    onProgress(*parsed.progress);
            },
            token);
        // Tested before the status: if the cancel arrives just as the archiver finishes, the
        // complete archive is removed too, provided its process id was reported.
        if (isCancelled(token)) {
            // Without a process id the attempt may have ended at the name
            // check, so a file of that name may be someone else's; the
            // watchdog removes its own partial archive when it is stopped.
            // The clean-up has a token of its own: the cancelled one would
            // stop it before it starts.
            if (const std::optional<qint64> archiver = pid.value())
                provider.runSSHCommand(QStringLiteral("kill ") + QString::number(*archiver)
                                           + QStringLiteral(" 2>/dev/null; sleep 1; cd -- ")
                                           + SSHQuoting::shellPath(folder) + QStringLiteral(" && rm -f -- ")
                                           + quotedName(name),
                                       30s, {}, std::make_shared<TransferCancellationToken>());
            throw TessalError::operationCancelled();
        }
        switch (result.status) {
        case 0: return name;
        case 17: continue;
        case 8: throw TessalError::notFound(directory);
        case 9:
            // Only the check for zip gives 9 this meaning; with tar it is reported as an ordinary
            // failure below.
            if (format == RemoteArchiveCreateFormat::zip)
                throw TessalError::unknown(PlatformError{
                    QStringLiteral("SFTPProvider"),
                    9,
                    QStringLiteral("zip isn't installed on this server. Choose a .tar format instead."),
                    {}});
            break;
        default: break;
        }
        throw creationError(result, format);
    }
    // Reached when all 50 names were taken; the error names the first, the one without a number.
    throw TessalError::alreadyExists(folder + QLatin1Char('/') + candidateName(preferredBaseName, format, 0));
}
