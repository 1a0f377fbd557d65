/*
 * Copies a file between two SSH servers by one of two routes and reports which one did it. run
 * picks the route; sendDirect returns its outcome as a value instead of throwing, so run can still
 * turn to the relay. Both routes fill the same temporary file on the destination, and finishCopy
 * then moves it to the final name. Pairs of servers whose direct route cannot work are remembered
 * in a process-wide set behind a mutex. Clean-up commands run under a token of their own, so they
 * still work after the copy was cancelled.
 */
#include "TessalCore/sftp/SFTPServerToServerCopy.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/sftp/RemotePidBox.h"
#include "TessalCore/sftp/RemoteWatchdog.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "TessalCore/sftp/SFTPSession.h"
#include "TessalCore/sftp/SFTPStreamedRelay.h"
#include "TessalCore/sftp/SSHPipe.h"
#include "TessalCore/sftp/SSHQuoting.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferThrottle.h"

#include <QSet>
#include <QUuid>

#include <mutex>

using namespace std::chrono_literals;

namespace ServerCopyRoutes {

// A route other than direct is written as "streamed". A new route needs its own text here and a
// place in the list that fromRawValue walks.
QString rawValue(ServerCopyRoute route)
{
    return route == ServerCopyRoute::direct ? QStringLiteral("direct") : QStringLiteral("streamed");
}

std::optional<ServerCopyRoute> fromRawValue(const QString& text)
{
    // Compares with the texts of rawValue, so the two directions cannot drift apart; an unknown
    // text gives nothing.
    for (ServerCopyRoute route : {ServerCopyRoute::direct, ServerCopyRoute::streamed}) {
        if (rawValue(route) == text)
            return route;
    }
    return std::nullopt;
}

}  // namespace ServerCopyRoutes

namespace {

// The limit for one file name, counted in encoded bytes and not in characters.
constexpr qsizetype kNameMax = 255;

// Route keys whose direct route proved unreachable; they only ever grow.
std::mutex& directRouteLock()
{
    static std::mutex lock;
    return lock;
}

QSet<QString>& directRouteUnreachable()
{
    static QSet<QString> keys;
    return keys;
}

// unavailable means the pair of servers cannot use the direct route and is remembered; failed
// concerns this one copy, and the next copy tries the direct route again. reason is filled for
// these two kinds.
struct DirectOutcome
{
    enum class Kind { succeeded, cancelled, unavailable, failed };
    Kind kind;
    QString reason;
};

QString withoutLineBreaksAroundPath(QString path)
{
    // "\n/a b \r\n" becomes "/a b ": the blank at the end and breaks inside the path stay.
    const auto isBreak = [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); };
    while (!path.isEmpty() && isBreak(path.front()))
        path.remove(0, 1);
    while (!path.isEmpty() && isBreak(path.back()))
        path.chop(1);
    return path;
}

// Clean-up runs after a cancel: a token of its own, so a cancelled one
// bound to the thread cannot stop it before it starts.
CommandResult runCleanup(const SFTPProvider& provider, const QString& command, std::chrono::seconds timeout)
{
    return provider.runSSHCommand(command, timeout, {}, std::make_shared<TransferCancellationToken>());
}

QString reasonOf(const CommandResult& result)
{
    // An empty error text is replaced by the status, such as "exit 255", so the log line has
    // something to show.
    const QString error = result.error.value_or(QString()).trimmed();
    return error.isEmpty() ? QStringLiteral("exit ") + QString::number(result.status) : error;
}

DirectOutcome sendDirect(const SFTPProvider& source, const SFTPConnectionConfig& destination,
                         const QString& sourcePath, const QString& temporary, std::optional<qint64> size,
                         const SFTPServerToServerCopy::Progress& progress,
                         const std::shared_ptr<TransferCancellationToken>& token)
{
    // The read test comes first and exits with 66, which counts as failed below. An unreadable
    // file therefore does not mark the whole pair of servers as unreachable. The sed line reads
    // how far the sender has got in its standard input, which is the source file: "pos: 1048576"
    // gives 1048576. On a server without /proc it prints nothing and the copy runs without
    // samples.
    const QString script = QStringLiteral("test -r ") + SSHQuoting::shellPath(sourcePath)
        + QStringLiteral(" || { echo 'cannot read the source file' >&2; exit 66; }\n")
        + RemoteWatchdog::script(SFTPServerToServerCopy::directCommand(
                                     destination, source.session().hostKeyCheckingValue(), sourcePath,
                                     temporary),
                                 QStringLiteral(":"),
                                 QStringLiteral("sed -n 's/^pos:[[:space:]]*//p' \"/proc/$qmp/fdinfo/0\" "
                                                "2>/dev/null"));
    RemotePidBox pid;
    const CommandResult result = source.runSSHCommand(
        QStringLiteral("sh -c ") + SSHQuoting::forShell(script), std::nullopt,
        [&](const QString& line) {
            // The sender's process id is kept as soon as its line arrives, because a cancel needs
            // it. With 50 of 200 bytes read, progress is 0.25; the cap at 1.0 covers a source that
            // grew after its size was taken. An unknown or zero size gives no samples and no
            // division by zero.
            const RemoteWatchdog::Line parsed = RemoteWatchdog::parseLine(line);
            if (parsed.pid)
                pid.set(*parsed.pid);
            if (parsed.progress && size && *size > 0 && progress)
                progress(std::min(1.0, double(*parsed.progress) / double(*size)));
        },
        token);
    // Looked at before the status, which says little about a run that was cut off. Ending the
    // local ssh need not end the command on the source server, so the sender is killed by its id
    // if one was received.
    if (token && token->isCancelled()) {
        if (const std::optional<qint64> sender = pid.value())
            runCleanup(source,
                       QStringLiteral("kill ") + QString::number(*sender) + QStringLiteral(" 2>/dev/null"),
                       30s);
        return {DirectOutcome::Kind::cancelled, {}};
    }
    if (result.status == 0)
        return {DirectOutcome::Kind::succeeded, {}};
    // 127: the source has no ssh; 255: it cannot reach or log in to the destination.
    if (result.status == 127 || result.status == 255)
        return {DirectOutcome::Kind::unavailable, reasonOf(result)};
    return {DirectOutcome::Kind::failed, reasonOf(result)};
}

void removeTemporary(const SFTPProvider& destination, const QString& temporary)
{
    // With -f an absent file is no error, so this may be called whether or not a route got as far
    // as creating it. The result is ignored.
    runCleanup(destination, QStringLiteral("rm -f -- ") + SSHQuoting::shellPath(temporary), 30s);
}

void finishCopy(const SFTPProvider& destination, const QString& temporary, const QString& final)
{
    // Runs under the clean-up token: once the bytes are complete, a late cancel does not stop the
    // move halfway.
    const CommandResult moved = runCleanup(destination, SSHPipe::takingOverCommand(temporary, final), 60s);
    if (moved.status == 0)
        return;
    removeTemporary(destination, temporary);
    const QString error = moved.error.value_or(QString()).trimmed();
    throw TessalError::connectionFailed(
        error.isEmpty() ? QStringLiteral("Couldn't move the copied file into place") : error);
}

}  // namespace

QString SFTPServerToServerCopy::temporaryPath(const QString& path)
{
    // "/srv/a.txt" gives "/srv/.a.txt.qmpart-1a2b3c4d". A path without a slash gives index -1, so
    // the whole path is the name and nothing is put before it.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = QLatin1Char('.') + path.mid(slash + 1) + QStringLiteral(".qmpart-")
        + QUuid::createUuid().toString(QUuid::Id128).left(8).toLower();
    // The dot, ".qmpart-" and eight digits add 17 bytes: a name of 238 bytes still fits with 255,
    // one of 239 takes the shorter form.
    if (PathCodec::encode(name).size() > kNameMax)
        return SSHPipe::temporarySibling(path, QStringLiteral("copy"));
    return path.left(slash + 1) + name;
}

QString SFTPServerToServerCopy::routeKey(const SFTPConnectionConfig& source,
                                         const SFTPConnectionConfig& destination)
{
    // The direction counts, as a server that cannot reach another may well be reachable from it.
    return source.sessionFingerprint() + QChar(0x2192) + destination.sessionFingerprint();
}

QString SFTPServerToServerCopy::directCommand(const SFTPConnectionConfig& destination,
                                              const QString& hostKeyChecking, const QString& sourcePath,
                                              const QString& target)
{
    // Nobody can answer a prompt on the source server, so BatchMode makes ssh fail there instead
    // of asking.
    QString options
        = QStringLiteral("-o BatchMode=yes -o ConnectTimeout=10 -o StrictHostKeyChecking=") + hostKeyChecking;
    if (destination.port != 22)
        options += QStringLiteral(" -p ") + QString::number(destination.port);
    // The target is quoted twice, for the destination's shell and then, with the cat around it,
    // for the source's shell. sourcePath is quoted once, since the source's shell opens it for the
    // redirection.
    return QStringLiteral("ssh ") + options + QStringLiteral(" -- ")
        + SSHQuoting::forShell(destination.username + QLatin1Char('@') + destination.host) + QLatin1Char(' ')
        + SSHQuoting::forShell(QStringLiteral("cat > ") + SSHQuoting::shellPath(target))
        + QStringLiteral(" < ") + SSHQuoting::shellPath(sourcePath);
}

std::optional<ServerCopyRoute>
SFTPServerToServerCopy::run(SFTPProvider& source, const QString& sourcePath, SFTPProvider& destination,
                            const QString& destinationPath, std::optional<qint64> size,
                            const Progress& progress, std::shared_ptr<TransferCancellationToken> token,
                            DiagnosticLog& log)
{
    if (!token)
        token = TransferCancellationToken::current();
    const auto throttle = TransferThrottle::current();
    const qint64 cap = throttle ? throttle->bytesPerSecond() : 0;
    // Decided before a temporary file exists, so there is nothing to undo on either server.
    if (!source.isConnected() || !destination.isConnected() || !source.shellExecWorks()
        || !destination.shellExecWorks())
        return std::nullopt;

    const QString from = withoutLineBreaksAroundPath(sourcePath);
    const QString to = withoutLineBreaksAroundPath(destinationPath);
    // Chosen once for both routes, so a single removal clears what either of them left.
    const QString temporary = temporaryPath(to);
    const SFTPConnectionConfig target = destination.connectionConfig();
    const QString key = routeKey(source.connectionConfig(), target);
    const QString where = target.host + QLatin1Char(':') + to;
    // Removes the temporary file and hands the exception back for the caller to throw.
    const auto cancelled = [&] {
        removeTemporary(destination, temporary);
        return TessalError::operationCancelled();
    };

    // The direct command can neither hold a rate nor pass through a jump host, so either one
    // leaves the relay.
    bool tryDirect = cap <= 0 && (!target.jumpHost || target.jumpHost->isEmpty());
    if (tryDirect) {
        // The lock covers the lookup and not the copy, so other copies are not held up.
        const std::lock_guard lock(directRouteLock());
        tryDirect = !directRouteUnreachable().contains(key);
    }
    if (tryDirect) {
        const DirectOutcome outcome = sendDirect(source, target, from, temporary, size, progress, token);
        switch (outcome.kind) {
        case DirectOutcome::Kind::succeeded:
            // Moved before full progress is reported: a move that fails throws, and 1.0 is not
            // shown for it.
            finishCopy(destination, temporary, to);
            // The samples come once a second: a short copy ends before the first.
            if (progress)
                progress(1.0);
            log.log(QStringLiteral("copy"),
                    QStringLiteral("server-to-server direct: ") + from + QStringLiteral(" \u2192 ") + where);
            return ServerCopyRoute::direct;
        case DirectOutcome::Kind::cancelled: throw cancelled();
        // The braces end the lock before the log line is written.
        case DirectOutcome::Kind::unavailable: {
            const std::lock_guard lock(directRouteLock());
            directRouteUnreachable().insert(key);
        }
            log.log(QStringLiteral("copy"),
                    QStringLiteral("server-to-server direct unavailable (") + outcome.reason
                        + QStringLiteral("); trying the next route"));
            break;
        case DirectOutcome::Kind::failed:
            log.log(QStringLiteral("copy"),
                    QStringLiteral("server-to-server direct failed (") + outcome.reason
                        + QStringLiteral("); trying the next route"));
            break;
        }
        // The relay starts again from the first byte, so the remains go and progress returns to 0.
        removeTemporary(destination, temporary);
        if (progress)
            progress(0);
    }

    const CommandResult relayed
        = SFTPStreamedRelay::run(source, from, destination, temporary, size, progress, cap, token);
    // As in the direct route, a cancel is tested before the status, which would otherwise be
    // reported as a failed copy.
    if (token && token->isCancelled())
        throw cancelled();
    if (relayed.status != 0) {
        removeTemporary(destination, temporary);
        const QString error = relayed.error.value_or(QString()).trimmed();
        throw TessalError::connectionFailed(error.isEmpty() ? QStringLiteral("Copy between servers failed")
                                                            : error);
    }
    finishCopy(destination, temporary, to);
    log.log(QStringLiteral("copy"),
            QStringLiteral("server-to-server streamed: ") + from + QStringLiteral(" \u2192 ") + where);
    return ServerCopyRoute::streamed;
}
