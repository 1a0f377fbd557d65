/*
 * Runs the OpenSSH tools for one server account and turns their results into a mode, a result or a
 * readable error. probe comes first: it checks the names that go on the command lines and finds
 * out whether the server offers a shell or just the SFTP subsystem. ssh and sftp share one set of
 * arguments from commonArgs, and toolRun adds what is needed to hand over a secret. The remaining
 * methods ask "ssh -G" and ssh-keygen which host name, known-hosts file and fingerprints apply, so
 * that prompts, log lines and errors match what ssh itself used.
 */
#include "TessalCore/sftp/SFTPSession.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/platform/PlatformError.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/process/ProcessRunner.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/sftp/ChangedHostKey.h"
#include "TessalCore/sftp/FailureText.h"
#include "TessalCore/sftp/PrivateKeyFile.h"
#include "TessalCore/sftp/PrivateTempFile.h"
#include "TessalCore/sftp/SSHToolRun.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A batch's lines into sftp's FIFO; false once sftp is gone.
bool writeAll(int fd, const QByteArray& bytes)
{
    // write may take part of the bytes, so the loop goes on from where it stopped, and a call
    // broken off by a signal is repeated. The calling thread must block SIGPIPE: a reader that is
    // gone then gives an error here instead of ending the process.
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        written += wrote;
    }
    return true;
}

using namespace std::chrono_literals;

// Must equal the two pieces in kShellProbe put together: "__qm_shell_" and "probe_ok__".
const QString kShellMarker = QStringLiteral("__qm_shell_probe_ok__");
// Printed only by a shell that runs the printf: the command line holds the
// marker in two pieces, so a server that echoes it back is not taken for one.
const QString kShellProbe = QStringLiteral("printf '%s%s\\n' __qm_shell_ probe_ok__");
// Keeps idle connections through NAT and notices a dead server within a minute.
const QString kServerAlive = QStringLiteral("ServerAliveInterval=15");

QString optionalText(const std::optional<QString>& text)
{
    return text.value_or(QString());
}

// Finds names a tool could read as an option or that hold control characters. "-p" and " -p" are
// both caught, since blanks are dropped first; "my-host" passes. An empty name passes too and is
// dealt with in checkNames.
bool mayPassForOption(const QString& name)
{
    if (name.trimmed().startsWith(QLatin1Char('-')))
        return true;
    return std::any_of(name.begin(), name.end(),
                       [](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
}

}  // namespace

// The key file is built from m_config because config has already been moved from. m_config must
// therefore be declared before m_key, as members are set up in the order of their declaration.
SFTPSession::SFTPSession(SFTPConnectionConfig config, SSHTools tools, UserDefaults& defaults,
                         DiagnosticLog& log)
    : m_config(std::move(config))
    , m_tools(std::move(tools))
    , m_defaults(defaults)
    , m_log(log)
    , m_key(std::make_unique<PrivateKeyFile>(optionalText(m_config.privateKeyPath)))
{
}

// Defined here, where PrivateKeyFile is a complete type, as unique_ptr needs to delete it.
SFTPSession::~SFTPSession() = default;

void SFTPSession::removeKeyCopy()
{
    m_key->cleanup();
}

// Tries the shell first and the SFTP subsystem second. A changed host key or a refused login ends
// the probe after the first try; otherwise an error is thrown only when both have failed.
SFTPSession::Mode SFTPSession::probe() const
{
    checkNames();
    const QString who = m_config.sshTarget();
    const CommandResult shell = runSSHCommand(kShellProbe);
    // Status 0 alone is not enough: a server with a fixed command may print a notice of its own
    // and still succeed. The marker proves that the printf ran.
    if (shell.status == 0 && shell.output && shell.output->contains(kShellMarker)) {
        logNewHostKey(shell);
        log(who + QStringLiteral(": Unix shell found, using shell commands"));
        return Mode::shell;
    }
    log(who + QStringLiteral(": no Unix shell (exit ") + QString::number(shell.status) + QStringLiteral("): ")
        + FailureText::logExcerpt(shell));
    // Refused by ssh under every policy given; a second try would only say it again.
    if (const std::optional<ChangedHostKey> changed
        = ChangedHostKey::fromWarning(shell.error.value_or(QString()), knownHostsName()))
        throw TessalError::connectionFailed(changedHostKeyReason(*changed, *shell.error));
    // The server refused the login: a second try through sftp would only
    // count one more failed login against the account.
    if (shell.status == 255 && shell.error && shell.error->contains(QLatin1String("Permission denied")))
        throw TessalError::connectionFailed(connectionFailureReason({}, shell));

    // A small command that needs a working subsystem and changes nothing on the server.
    const CommandResult sftp = runSFTPCommands({QStringLiteral("pwd")});
    if (sftp.status == 0) {
        // The shell probe may have met the new key before it failed.
        logNewHostKey(shell);
        logNewHostKey(sftp);
        log(who + QStringLiteral(": using the SFTP subsystem only"));
        return Mode::sftpOnly;
    }
    log(who + QStringLiteral(": SFTP subsystem failed (exit ") + QString::number(sftp.status)
        + QStringLiteral("): ") + FailureText::logExcerpt(sftp));
    // Both results go along; the words of sftp are preferred and those of the shell probe fill in
    // when sftp said nothing.
    throw TessalError::connectionFailed(connectionFailureReason(sftp, shell));
}

QString SFTPSession::hostKeyCheckingValue() const
{
    // "yes" refuses a host that is not in the known-hosts file; "accept-new" records an unknown
    // host but still refuses a changed key.
    return m_defaults.boolForKey(QStringLiteral("sshStrictHostKeyChecking")) ? QStringLiteral("yes")
                                                                             : QStringLiteral("accept-new");
}

QStringList SFTPSession::hostKeyArgs() const
{
    return {QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=") + hostKeyCheckingValue()};
}

QStringList SFTPSession::commonArgs(bool forSFTP) const
{
    // ssh keeps the first value it gets for an option, so the leading options win over those added
    // below. Moving them further back would reverse that.
    QStringList args = m_tools.leadingOptions;
    args << QStringLiteral("-o") << QStringLiteral("ConnectTimeout=10") << hostKeyArgs();
    // BatchMode=yes also keeps ssh from asking qm-askpass, so it goes only
    // where there is no secret to give.
    args << QStringLiteral("-o")
         << (hasSecret() ? QStringLiteral("BatchMode=no") : QStringLiteral("BatchMode=yes"));
    // A wrong secret is tried once, not until the server locks the account.
    args << QStringLiteral("-o") << QStringLiteral("NumberOfPasswordPrompts=1");
    args << QStringLiteral("-o") << kServerAlive;
    args << m_config.jumpHostArgs(hostKeyCheckingValue(), m_tools.ssh, m_tools.leadingOptions);
    // With a private folder the key file object decides which path to pass, and may decide on
    // none. Without the folder, the configured path is passed as it is.
    if (const std::optional<QString> folder = PrivateTempFile::folder()) {
        if (const std::optional<QString> key = m_key->effectivePath(*folder))
            args << QStringLiteral("-i") << *key;
    } else if (m_config.privateKeyPath && !m_config.privateKeyPath->isEmpty()) {
        args << QStringLiteral("-i") << *m_config.privateKeyPath;
    }
    // sftp takes the port as -P, since its -p means keeping times and modes; ssh takes it as -p.
    if (m_config.port != 22)
        args << (forSFTP ? QStringLiteral("-P") : QStringLiteral("-p")) << QString::number(m_config.port);
    return args;
}

QStringList SFTPSession::sftpBaseArgs() const
{
    return commonArgs(true);
}

QStringList SFTPSession::sshArgs() const
{
    return commonArgs(false);
}

QStringList SFTPSession::bandwidthLimitArgs(qint64 bytesPerSecond)
{
    // A cap of zero or less means no limit, so no option is given.
    if (bytesPerSecond <= 0)
        return {};
    // sftp's -l counts kilobits per second, and bytes × 8 / 1000 is bytes / 125. 1000000 bytes per
    // second become 8000; 100 would become 0 and is raised to 1.
    return {QStringLiteral("-l"), QString::number(std::max<qint64>(1, bytesPerSecond / 125))};
}

QHash<QString, QString> SFTPSession::resolvedOptions() const
{
    ProcessRequest request;
    request.program = m_tools.ssh;
    request.arguments = m_tools.leadingOptions;
    // -G makes ssh print the settings it would use for this host, with its configuration files
    // applied, and exit without connecting.
    request.arguments << QStringLiteral("-G") << QStringLiteral("-l") << m_config.username;
    if (m_config.port != 22)
        request.arguments << QStringLiteral("-p") << QString::number(m_config.port);
    request.arguments << QStringLiteral("--") << m_config.host;
    request.timeout = 10s;
    QHash<QString, QString> options;
    try {
        const ProcessResult result = ProcessRunner::run(request);
        for (const QString& line : QString::fromUtf8(result.standardOutput).split(QLatin1Char('\n'))) {
            // Cut at the first blank, so a value with blanks stays whole: "userknownhostsfile a b"
            // gives the value "a b". When a keyword is printed on several lines, the last one
            // stays in the map.
            const qsizetype space = line.indexOf(QLatin1Char(' '));
            if (space > 0)
                options.insert(line.left(space), line.mid(space + 1));
        }
    } catch (const TessalError&) {
        // ssh could not say: callers fall back to the record.
    }
    return options;
}

QString SFTPSession::passwordPromptTarget() const
{
    // ssh's password prompt names the host by its alias if one is set, else by the resolved host
    // name. User "ann" with alias "box" gives "ann@box". If ssh -G gave nothing, the record's own
    // values are used.
    const QHash<QString, QString> options = resolvedOptions();
    const QString user = options.value(QStringLiteral("user"), m_config.username);
    const QString host = options.value(QStringLiteral("hostkeyalias"),
                                       options.value(QStringLiteral("hostname"), m_config.host));
    return user + QLatin1Char('@') + host;
}

SSHToolRun SFTPSession::sshRun(const QString& command) const
{
    QStringList arguments = sshArgs();
    // "--" ends the options, so the target cannot be read as one. The command is a single
    // argument, which the server's shell takes apart.
    arguments << QStringLiteral("--") << m_config.sshTarget() << command;
    return toolRun(m_tools.ssh, arguments);
}

SSHToolRun SFTPSession::subsystemRun() const
{
    QStringList arguments = sshArgs();
    // What sftp itself asks of the ssh it starts: nothing forwarded, no
    // local command.
    for (const char* option :
         {"ForwardX11=no", "ForwardAgent=no", "PermitLocalCommand=no", "ClearAllForwardings=yes"})
        arguments << QStringLiteral("-o") << QString::fromLatin1(option);
    // With -s the last word names a subsystem instead of a command, so the process speaks the SFTP
    // protocol over its standard input and output.
    arguments << QStringLiteral("-s") << QStringLiteral("--") << m_config.sshTarget()
              << QStringLiteral("sftp");
    return toolRun(m_tools.ssh, arguments);
}

CommandResult SFTPSession::runSSHCommand(const QString& command,
                                         std::optional<std::chrono::milliseconds> idleTimeout,
                                         const std::function<void(const QString&)>& onLine,
                                         std::shared_ptr<TransferCancellationToken> token) const
{
    SSHToolRun run = sshRun(command);
    run.idleTimeout = idleTimeout;
    run.onLine = onLine;
    run.token = std::move(token);
    return run.run();
}

CommandResult SFTPSession::runSFTPCommands(const QStringList& commands, const SFTPBatchOptions& batch) const
{
    // Failures to prepare the batch come back as a result with status -1 and a text, not as an
    // exception, so callers handle them like a failed sftp run.
    const std::optional<QString> folder = PrivateTempFile::folder();
    if (!folder)
        return {std::nullopt, QStringLiteral("Failed to create sftp batch file: no private temporary folder"),
                -1};
    // A new UUID for each batch keeps batches that run side by side out of each other's files.
    const QString batchPath = *folder + QStringLiteral("/qm_sftp_")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".batch");
    const QByteArray encodedPath = PathCodec::encode(batchPath);
    // Through the path codec: a name that is not UTF-8 keeps its bytes.
    const QByteArray content = PathCodec::encode(commands.join(QLatin1Char('\n'))) + '\n';
    // Declared before the writer: removed once it has ended.
    const auto removeBatch = qScopeGuard([&] { ::unlink(encodedPath.constData()); });
    std::thread laterWriter;
    // Guards run in reverse order, so the writer has ended before the file is removed. A thread
    // still joinable at destruction would end the whole process, so this must cover the early
    // returns as well.
    const auto joinWriter = qScopeGuard([&] {
        if (!laterWriter.joinable())
            return;
        // A writer still waiting for sftp to open the FIFO (sftp ended
        // before it read its batch) opens now and writes into the void.
        const int release = ::open(encodedPath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // Waits also for a later() call that is still under way, so this method does not return
        // before that call does.
        laterWriter.join();
        if (release >= 0)
            ::close(release);
    });
    // With laterCommands the end of the batch is not known when sftp starts: it reads the first
    // lines from a FIFO and gets the rest once the callback returns. Otherwise a plain file holds
    // the whole batch.
    if (batch.laterCommands) {
        if (::mkfifo(encodedPath.constData(), 0600) != 0) {
            return {std::nullopt,
                    QStringLiteral("Failed to create sftp batch file: ")
                        + PlatformError::fromErrno(errno, batchPath).localizedDescription(),
                    -1};
        }
        // Opening waits for sftp to open its end, so nothing is written
        // before a reader holds it; closing ends sftp's batch.
        laterWriter = std::thread([encodedPath, content, later = batch.laterCommands] {
            // Blocked in this thread alone. When sftp ends early, writing to the FIFO then fails
            // with EPIPE and writeAll returns false, where the signal's default action would end
            // the process.
            sigset_t pipeSignal;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
            const int fd = ::open(encodedPath.constData(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0 && writeAll(fd, content)) {
                // May take as long as it needs. The writing end stays open meanwhile, so sftp
                // waits for the next line instead of seeing the end of its batch.
                const QStringList lines = later();
                if (!lines.isEmpty())
                    writeAll(fd, PathCodec::encode(lines.join(QLatin1Char('\n'))) + '\n');
            } else {
                // Called even when nothing could be written, so the callback runs once on either
                // path; its lines are dropped because no sftp is left to read them.
                later();
            }
            if (fd >= 0)
                ::close(fd);
        });
    } else {
        // Created readable by the user only from the start: the lines name
        // remote paths.
        const int fd = ::open(encodedPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // The file counts as written only if one write took the whole content; a shorter one could
        // end the batch in the middle of a command.
        const bool written
            = fd >= 0 && ::write(fd, content.constData(), size_t(content.size())) == content.size();
        // Kept before close and unlink, which may both overwrite errno.
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        if (!written) {
            ::unlink(encodedPath.constData());
            return {std::nullopt,
                    QStringLiteral("Failed to create sftp batch file: ")
                        + PlatformError::fromErrno(error, batchPath).localizedDescription(),
                    -1};
        }
    }
    // The base arguments must stay ahead of -b. For a batch, sftp passes a batch mode of its own
    // to ssh, and ssh keeps the first value: BatchMode=no placed later would be ignored, and a
    // password could not be asked for.
    QStringList arguments = sftpBaseArgs();
    arguments << bandwidthLimitArgs(batch.limitBytesPerSec) << batch.extraArgs;
    // In a batch sftp stops at the first command that fails, unless that command starts with a
    // dash. Callers rely on this when a later line needs the one before it.
    arguments << QStringLiteral("-b") << batchPath << QStringLiteral("--") << m_config.sshTarget();
    SSHToolRun run = toolRun(m_tools.sftp, arguments);
    run.idleTimeout = batch.idleTimeout;
    run.terminal = batch.usePTY;
    run.onLine = batch.onLine;
    run.progress = batch.progress;
    // The meter is drawn on a terminal only, so without one the total and the segment callback are
    // left out.
    run.progressTotalBytes = batch.usePTY ? batch.progressTotalBytes : 0;
    run.onSegment = batch.usePTY ? batch.onSegment : nullptr;
    run.token = batch.token;
    run.outputInterval = batch.outputInterval;
    return run.run();
}

void SFTPSession::removeStaleTempFiles()
{
    if (const std::optional<QString> folder = PrivateTempFile::folder())
        PrivateKeyFile::removeStaleTempFiles(*folder, QDateTime::currentDateTimeUtc());
}

void SFTPSession::checkNames() const
{
    // A jump host may be a list, and each entry is checked by itself: "a,-b" is refused because of
    // "-b". The host and the user name must also not be empty; the jump fields may be.
    QStringList names{m_config.host, m_config.username};
    if (m_config.jumpHost)
        names << m_config.jumpHost->split(QLatin1Char(','));
    if (m_config.jumpUsername)
        names << *m_config.jumpUsername;
    for (const QString& name : names) {
        if (mayPassForOption(name))
            throw TessalError::connectionFailed(QStringLiteral("Not a usable host or user name: ")
                                                + name.trimmed());
    }
    if (m_config.host.isEmpty() || m_config.username.isEmpty())
        throw TessalError::connectionFailed(QStringLiteral("A host and a user name are needed"));
}

bool SFTPSession::hasSecret() const
{
    // An empty password counts as none, which also decides between BatchMode=yes and no in
    // commonArgs.
    return m_config.password && !m_config.password->isEmpty();
}

SSHToolRun SFTPSession::toolRun(const QString& program, const QStringList& arguments) const
{
    SSHToolRun run;
    run.program = program;
    run.arguments = arguments;
    // Without a secret the run needs no askpass program and no prompt target, which saves the
    // extra "ssh -G" process behind passwordPromptTarget.
    if (!hasSecret())
        return run;
    run.secret = *m_config.password;
    run.askpassProgram = m_tools.askpass.isEmpty() ? SSHTools::bundledAskpass() : m_tools.askpass;
    run.tempFolder = PrivateTempFile::folder().value_or(QString());
    run.promptTarget = passwordPromptTarget();
    // The keys ssh is given: the main one (as passed with -i) and the jump key.
    const qsizetype key = arguments.indexOf(QStringLiteral("-i"), m_tools.leadingOptions.size());
    if (key >= 0 && key + 1 < arguments.size())
        run.keyPaths << arguments[key + 1];
    if (m_config.jumpKeyPath && !m_config.jumpKeyPath->isEmpty())
        run.jumpKeyPaths << *m_config.jumpKeyPath;
    return run;
}

QString SFTPSession::connectionFailureReason(const CommandResult& sftp, const CommandResult& shell) const
{
    QString reason = QStringLiteral("SSH connection failed");
    // The first text that is not blank wins: sftp's error, sftp's output, then the same two from
    // the shell probe. After a refused login, probe passes an empty sftp result, so the shell's
    // words are used.
    for (const std::optional<QString>& text : {sftp.error, sftp.output, shell.error, shell.output}) {
        if (text && !text->trimmed().isEmpty()) {
            reason = text->trimmed();
            break;
        }
    }
    // The first line says why in ssh's own words; all it wrote follows.
    const bool severalLines = reason.contains(QLatin1Char('\n'));
    // A single line is its own headline and is not repeated. For several lines, the summary goes
    // on top and the full text follows below it.
    QString headline = severalLines ? FailureText::summarizeSSHFailure(reason) : reason;
    // Without a secret ssh runs in batch mode and cannot ask for the passphrase, so its own
    // message would not tell the user what to do. The password field serves as passphrase too.
    if (!hasSecret() && PrivateKeyFile::isEncrypted(optionalText(m_config.privateKeyPath)))
        headline = QStringLiteral(
                       "This private key is passphrase-protected — enter its passphrase in the Password "
                       "field. (ssh: ")
            + headline + QLatin1Char(')');
    return severalLines ? headline + QLatin1Char('\n') + reason : headline;
}

void SFTPSession::logNewHostKey(const CommandResult& probe) const
{
    // ssh writes this notice when it records a new key. Looking for it first saves the two or more
    // extra processes that the fingerprint costs on an ordinary connection.
    if (!probe.error || !probe.error->contains(QLatin1String("Permanently added")))
        return;
    log(m_config.sshTarget() + QStringLiteral(": new host key accepted: ") + hostKeyFingerprint());
}

QString SFTPSession::hostKeyFingerprint() const
{
    // The name is looked up as ssh writes it in the file, so both values come from the resolved
    // settings and not from the record alone.
    const QStringList fingerprints = recordedFingerprints(knownHostsName(), knownHostsFile());
    // The entry's name still tells which key was taken.
    return fingerprints.isEmpty() ? knownHostsName() : fingerprints.join(QStringLiteral(", "));
}

QString SFTPSession::knownHostsFile() const
{
    const QHash<QString, QString> options = resolvedOptions();
    // The setting may list several files, parted by blanks; the first one is taken.
    // "~/.ssh/known_hosts ~/.ssh/known_hosts2" gives "~/.ssh/known_hosts".
    QString knownHosts = options.value(QStringLiteral("userknownhostsfile")).section(QLatin1Char(' '), 0, 0);
    if (knownHosts.startsWith(QLatin1String("~/"))) {
        // No shell is there to expand the tilde. The home folder comes from the account database,
        // as in ssh itself, and not from HOME: "~/x" becomes "/home/ann/x". Without an account
        // entry the result is empty.
        const passwd* account = ::getpwuid(::getuid());
        knownHosts = account ? PathCodec::decode(account->pw_dir) + knownHosts.mid(1) : QString();
    }
    return knownHosts;
}

QString SFTPSession::knownHostsName() const
{
    const QHash<QString, QString> options = resolvedOptions();
    // An alias stands in the known-hosts file as it is, without a port, so it is returned before
    // the port is looked at.
    const QString alias = options.value(QStringLiteral("hostkeyalias"));
    if (!alias.isEmpty())
        return alias;
    const QString host = options.value(QStringLiteral("hostname"), m_config.host);
    const QString port = options.value(QStringLiteral("port"), QString::number(m_config.port));
    // Entries for a port other than 22 are written with brackets, such as "[example.org]:2222".
    // The port is the resolved one, so a port set in ssh's configuration counts too.
    return port == QLatin1String("22") ? host : QLatin1Char('[') + host + QStringLiteral("]:") + port;
}

QStringList SFTPSession::recordedFingerprints(const QString& name, const QString& file) const
{
    // ssh's own notices name no recorded fingerprint: ssh-keygen reads the
    // entries of the known-hosts file that ssh used.
    ProcessRequest request;
    // Taken from the folder ssh is in, so both come from the same installation: "/usr/bin/ssh"
    // gives "/usr/bin/ssh-keygen".
    request.program = m_tools.ssh.section(QLatin1Char('/'), 0, -2) + QStringLiteral("/ssh-keygen");
    // -F finds the entries for a name, hashed ones included, and -l prints their fingerprints
    // instead of the keys.
    request.arguments = {QStringLiteral("-l"), QStringLiteral("-F"), name, QStringLiteral("-f"), file};
    request.timeout = 10s;
    QStringList fingerprints;
    try {
        const ProcessResult result = ProcessRunner::run(request);
        for (const QString& line : QString::fromUtf8(result.standardOutput).split(QLatin1Char('\n'))) {
            if (!line.startsWith(QLatin1Char('#')) && line.contains(QLatin1String("SHA256:")))
                fingerprints.append(line.trimmed());
        }
    } catch (const TessalError&) {
        // Nothing to show but ssh's own words.
    }
    return fingerprints;
}

QString SFTPSession::changedHostKeyReason(const ChangedHostKey& key, const QString& errorText) const
{
    // The file named in ssh's warning is preferred, since that is where the conflicting key was
    // found; the resolved setting stands in when the warning named none.
    const QString file = key.knownHostsFile.isEmpty() ? knownHostsFile() : key.knownHostsFile;
    return key.message(recordedFingerprints(key.hostName, file), errorText);
}

void SFTPSession::log(const QString& message) const
{
    m_log.log(QStringLiteral("sftp"), message);
}
