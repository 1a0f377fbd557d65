#include "TessalCore/sftp/SFTPProvider.h"

#include "TessalCore/core/DiagnosticLog.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/IoPool.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/process/ProcessRunner.h"
#include "TessalCore/sftp/FailureText.h"
#include "TessalCore/sftp/LsLineParser.h"
#include "TessalCore/sftp/PrivateKeyFile.h"
#include "TessalCore/sftp/SSHQuoting.h"
#include "TessalCore/sftp/SSHToolRun.h"

#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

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

// The private temp folder, or nothing when it cannot be had.
std::optional<QString> tempFolder()
{
    try {
        return AppPaths::tempRoot();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool mayPassForOption(const QString& name)
{
    if (name.trimmed().startsWith(QLatin1Char('-')))
        return true;
    return std::any_of(name.begin(), name.end(),
                       [](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
}

// A path below the login folder keeps its "~" outside the quotes, where the
// remote shell still expands it.
QString shellOperand(const QString& path)
{
    if (path == QLatin1String("~"))
        return path;
    if (path.startsWith(QLatin1String("~/")))
        return QStringLiteral("~/") + SSHQuoting::forShell(path.mid(2));
    return SSHQuoting::forShell(path);
}

// One operand of an sftp batch line. A line break would end the line and
// start a command of its own, so such a path is refused; one that could
// pass for an option is made "./"-relative. A batch starts in the login
// folder, so "~" is that folder.
QString sftpOperand(const QString& path)
{
    if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')) || path.contains(QChar(0)))
        throw TessalError::invalidPath(path);
    QString operand = path;
    if (operand == QLatin1String("~"))
        operand = QStringLiteral(".");
    else if (operand.startsWith(QLatin1String("~/")))
        operand = operand.mid(2);
    if (operand.startsWith(QLatin1Char('-')))
        operand.prepend(QStringLiteral("./"));
    return SSHQuoting::forSFTP(operand.isEmpty() ? QStringLiteral(".") : operand);
}

// The folder and the last component, a trailing slash ignored; "/" is its
// own parent and name, and a bare name has an empty parent.
std::pair<QString, QString> splitLast(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path == QLatin1String("/"))
        return {path, path};
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {QString(), path};
    return {slash == 0 ? QStringLiteral("/") : path.left(slash), path.mid(slash + 1)};
}

bool isListingLine(const QString& line)
{
    return !line.isEmpty() && !line.startsWith(QLatin1String("total"));
}

SFTPBatchOptions listingBatch(std::function<void(const QString&)> onLine = {})
{
    SFTPBatchOptions batch;
    batch.onLine = std::move(onLine);
    return batch;
}

}  // namespace

const QString SFTPProvider::kProviderID = QStringLiteral("sftp");

SFTPProvider::SFTPProvider(SFTPConnectionConfig config, QString rootPath, SSHTools tools,
                           UserDefaults* defaults, DiagnosticLog* log)
    : UnavailableProvider(
        kProviderID,
        QStringLiteral("SFTP: ")
            + (config.nickname && !config.nickname->isEmpty() ? *config.nickname : config.host),
        std::move(rootPath))
    , m_config(std::move(config))
    , m_tools(std::move(tools))
    , m_defaults(defaults ? *defaults : UserDefaults::standard())
    , m_log(log ? *log : DiagnosticLog::shared())
    , m_key(std::make_unique<PrivateKeyFile>(optionalText(m_config.privateKeyPath)))
{
}

SFTPProvider::~SFTPProvider() = default;

void SFTPProvider::connect()
{
    checkNames();
    const QString who = m_config.sshTarget();
    const CommandResult shell = runSSHCommand(kShellProbe);
    if (shell.status == 0 && shell.output && shell.output->contains(kShellMarker)) {
        logNewHostKey(shell);
        m_shellExecWorks = true;
        m_isConnected = true;
        log(who + QStringLiteral(": Unix shell found, using shell commands"));
        return;
    }
    log(who + QStringLiteral(": no Unix shell (exit ") + QString::number(shell.status) + QStringLiteral("): ")
        + FailureText::logExcerpt(shell));
    // The server refused the login: a second try through sftp would only
    // count one more failed login against the account.
    if (shell.status == 255 && shell.error && shell.error->contains(QLatin1String("Permission denied")))
        throw TessalError::connectionFailed(connectionFailureReason({}, shell));

    const CommandResult sftp = runSFTPCommands({QStringLiteral("pwd")});
    if (sftp.status == 0) {
        // The shell probe may have met the new key before it failed.
        logNewHostKey(shell);
        logNewHostKey(sftp);
        m_shellExecWorks = false;
        m_isConnected = true;
        log(who + QStringLiteral(": using the SFTP subsystem only"));
        return;
    }
    log(who + QStringLiteral(": SFTP subsystem failed (exit ") + QString::number(sftp.status)
        + QStringLiteral("): ") + FailureText::logExcerpt(sftp));
    throw TessalError::connectionFailed(connectionFailureReason(sftp, shell));
}

void SFTPProvider::disconnect()
{
    m_isConnected = false;
    m_key->cleanup();
}

void SFTPProvider::requireConnection() const
{
    if (!m_isConnected)
        throw TessalError::connectionFailed(QStringLiteral("Not connected"));
}

AsyncStream<FileItem> SFTPProvider::ls(const QString& path, bool includeHidden)
{
    if (!m_isConnected)
        return AsyncStream<FileItem>::failed(TessalError::connectionFailed(QStringLiteral("Not connected")));
    const bool shell = m_shellExecWorks;
    return AsyncStream<FileItem>::run(ioPool(), [this, path, includeHidden, shell](const auto& continuation) {
        const QString trimmed = path.trimmed();
        const auto onLine = [&](const QString& line) {
            if (!isListingLine(line))
                return;
            const std::optional<FileItem> item = LsLineParser::parse(line, path, std::nullopt, shell);
            if (item && (includeHidden || !item->isHidden()))
                continuation.yield(*item);
        };
        CommandResult result;
        if (shell) {
            // Times in UTC and the C locale's month names, whatever the
            // server's own settings.
            const QString command = QStringLiteral("export LC_ALL=C && cd -- ") + shellOperand(trimmed)
                + QStringLiteral(" && env TZ=UTC0 ")
                + (includeHidden ? QStringLiteral("ls -la") : QStringLiteral("ls -l"));
            result = runSSHCommand(command, std::chrono::seconds(30), onLine);
        } else {
            result
                = runSFTPCommands({QStringLiteral("cd ") + sftpOperand(trimmed), QStringLiteral("ls -lan")},
                                  listingBatch(onLine));
        }
        if (result.status != 0)
            throw listingError(result, path);
    });
}

TessalError SFTPProvider::listingError(const CommandResult& result, const QString& path) const
{
    log(QStringLiteral("listing ") + path + QStringLiteral(" failed (exit ") + QString::number(result.status)
        + QStringLiteral(", ") + (m_shellExecWorks ? QStringLiteral("shell") : QStringLiteral("sftp"))
        + QStringLiteral("): ") + FailureText::logExcerpt(result));
    const QString error = result.error.value_or(QString()).trimmed();
    if (result.status == 124 || result.status == 255 || result.status < 0)
        return TessalError::connectionFailed(
            error.isEmpty() ? QStringLiteral("The connection to the server was lost.") : error);
    if (error.contains(QLatin1String("permission denied"), Qt::CaseInsensitive))
        return TessalError::permissionDenied(path);
    return TessalError::notFound(path);
}

FileItem SFTPProvider::stat(const QString& path)
{
    requireConnection();
    try {
        return m_shellExecWorks ? statWithShell(path) : statWithSFTP(path);
    } catch (const TessalError&) {
        throw TessalError::notFound(path);
    }
}

FileItem SFTPProvider::statWithShell(const QString& path) const
{
    const CommandResult result
        = runSSHCommand(QStringLiteral("env LC_ALL=C TZ=UTC0 ls -ld -- ") + shellOperand(path));
    if (result.status != 0 || !result.output)
        throw TessalError::notFound(path);
    const auto [parent, name] = splitLast(path);
    for (const QString& line : result.output->split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (std::optional<FileItem> item = LsLineParser::parse(trimmed, parent, name, true))
            return *item;
    }
    throw TessalError::notFound(path);
}

FileItem SFTPProvider::statWithSFTP(const QString& path) const
{
    const auto [parent, name] = splitLast(path);
    const CommandResult result = runSFTPCommands(
        {QStringLiteral("cd ") + sftpOperand(parent.isEmpty() ? QStringLiteral(".") : parent),
         QStringLiteral("ls -lan")},
        listingBatch());
    if (result.status != 0)
        throw TessalError::notFound(path);
    for (const QString& line : result.output.value_or(QString()).split(QLatin1Char('\n'))) {
        if (!isListingLine(line))
            continue;
        const std::optional<FileItem> item = LsLineParser::parse(line, parent, std::nullopt, false);
        if (item && item->name() == name)
            return *item;
    }
    throw TessalError::notFound(path);
}

bool SFTPProvider::exists(const QString& path)
{
    if (!m_isConnected)
        return false;
    try {
        if (m_shellExecWorks) {
            const CommandResult result = runSSHCommand(QStringLiteral("test -e ") + shellOperand(path)
                                                       + QStringLiteral(" && echo yes"));
            return result.status == 0 && result.output && result.output->contains(QLatin1String("yes"));
        }
        SFTPBatchOptions batch;
        batch.idleTimeout = std::chrono::seconds(15);
        return runSFTPCommands({QStringLiteral("ls -lan ") + sftpOperand(path)}, batch).status == 0;
    } catch (const TessalError&) {
        return false;
    }
}

AsyncStream<FileSystemEvent> SFTPProvider::watch(const QString&)
{
    auto [stream, continuation] = AsyncStream<FileSystemEvent>::make();
    continuation.finish();
    return stream;
}

QString SFTPProvider::hostKeyCheckingValue() const
{
    return m_defaults.boolForKey(QStringLiteral("sshStrictHostKeyChecking")) ? QStringLiteral("yes")
                                                                             : QStringLiteral("accept-new");
}

QStringList SFTPProvider::hostKeyArgs() const
{
    return {QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=") + hostKeyCheckingValue()};
}

QStringList SFTPProvider::commonArgs(bool forSFTP) const
{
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
    if (const std::optional<QString> folder = tempFolder()) {
        if (const std::optional<QString> key = m_key->effectivePath(*folder))
            args << QStringLiteral("-i") << *key;
    } else if (m_config.privateKeyPath && !m_config.privateKeyPath->isEmpty()) {
        args << QStringLiteral("-i") << *m_config.privateKeyPath;
    }
    if (m_config.port != 22)
        args << (forSFTP ? QStringLiteral("-P") : QStringLiteral("-p")) << QString::number(m_config.port);
    return args;
}

QStringList SFTPProvider::sftpBaseArgs() const
{
    return commonArgs(true);
}

QStringList SFTPProvider::sshArgs() const
{
    return commonArgs(false);
}

QStringList SFTPProvider::bandwidthLimitArgs(qint64 bytesPerSecond)
{
    if (bytesPerSecond <= 0)
        return {};
    return {QStringLiteral("-l"), QString::number(std::max<qint64>(1, bytesPerSecond / 125))};
}

QHash<QString, QString> SFTPProvider::resolvedOptions() const
{
    ProcessRequest request;
    request.program = m_tools.ssh;
    request.arguments = m_tools.leadingOptions;
    request.arguments << QStringLiteral("-G") << QStringLiteral("-l") << m_config.username;
    if (m_config.port != 22)
        request.arguments << QStringLiteral("-p") << QString::number(m_config.port);
    request.arguments << QStringLiteral("--") << m_config.host;
    request.timeout = 10s;
    QHash<QString, QString> options;
    try {
        const ProcessResult result = ProcessRunner::run(request);
        for (const QString& line : QString::fromUtf8(result.standardOutput).split(QLatin1Char('\n'))) {
            const qsizetype space = line.indexOf(QLatin1Char(' '));
            if (space > 0)
                options.insert(line.left(space), line.mid(space + 1));
        }
    } catch (const TessalError&) {
        // ssh could not say: callers fall back to the record.
    }
    return options;
}

QString SFTPProvider::passwordPromptTarget() const
{
    const QHash<QString, QString> options = resolvedOptions();
    const QString user = options.value(QStringLiteral("user"), m_config.username);
    const QString host = options.value(QStringLiteral("hostkeyalias"),
                                       options.value(QStringLiteral("hostname"), m_config.host));
    return user + QLatin1Char('@') + host;
}

CommandResult SFTPProvider::runSSHCommand(const QString& command,
                                          std::optional<std::chrono::milliseconds> idleTimeout,
                                          const std::function<void(const QString&)>& onLine,
                                          std::shared_ptr<TransferCancellationToken> token) const
{
    QStringList arguments = sshArgs();
    arguments << QStringLiteral("--") << m_config.sshTarget() << command;
    SSHToolRun run = toolRun(m_tools.ssh, arguments);
    run.idleTimeout = idleTimeout;
    run.onLine = onLine;
    run.token = std::move(token);
    return run.run();
}

CommandResult SFTPProvider::runSFTPCommands(const QStringList& commands, const SFTPBatchOptions& batch) const
{
    const std::optional<QString> folder = tempFolder();
    if (!folder)
        return {std::nullopt, QStringLiteral("Failed to create sftp batch file: no private temporary folder"),
                -1};
    const QString batchPath = *folder + QStringLiteral("/qm_sftp_")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".batch");
    const QByteArray encodedPath = PathCodec::encode(batchPath);
    const QByteArray content = commands.join(QLatin1Char('\n')).toUtf8() + '\n';
    {
        // Created readable by the user only from the start: the lines name
        // remote paths.
        const int fd = ::open(encodedPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const bool written
            = fd >= 0 && ::write(fd, content.constData(), size_t(content.size())) == content.size();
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
    QStringList arguments = sftpBaseArgs();
    arguments << bandwidthLimitArgs(batch.limitBytesPerSec) << batch.extraArgs;
    arguments << QStringLiteral("-b") << batchPath << QStringLiteral("--") << m_config.sshTarget();
    SSHToolRun run = toolRun(m_tools.sftp, arguments);
    run.idleTimeout = batch.idleTimeout;
    run.terminal = batch.usePTY;
    run.onLine = batch.onLine;
    run.progress = batch.progress;
    run.progressTotalBytes = batch.usePTY ? batch.progressTotalBytes : 0;
    run.onSegment = batch.usePTY ? batch.onSegment : nullptr;
    run.token = batch.token;
    const CommandResult result = run.run();
    ::unlink(encodedPath.constData());
    return result;
}

void SFTPProvider::removeStaleTempFiles()
{
    if (const std::optional<QString> folder = tempFolder())
        PrivateKeyFile::removeStaleTempFiles(*folder, QDateTime::currentDateTimeUtc());
}

void SFTPProvider::checkNames() const
{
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

bool SFTPProvider::hasSecret() const
{
    return m_config.password && !m_config.password->isEmpty();
}

SSHToolRun SFTPProvider::toolRun(const QString& program, const QStringList& arguments) const
{
    SSHToolRun run;
    run.program = program;
    run.arguments = arguments;
    if (!hasSecret())
        return run;
    run.secret = *m_config.password;
    run.askpassProgram = m_tools.askpass.isEmpty() ? SSHTools::bundledAskpass() : m_tools.askpass;
    run.tempFolder = tempFolder().value_or(QString());
    run.promptTarget = passwordPromptTarget();
    // The keys ssh is given: the main one (as passed with -i) and the jump key.
    const qsizetype key = arguments.indexOf(QStringLiteral("-i"), m_tools.leadingOptions.size());
    if (key >= 0 && key + 1 < arguments.size())
        run.keyPaths << arguments[key + 1];
    if (m_config.jumpKeyPath && !m_config.jumpKeyPath->isEmpty())
        run.keyPaths << *m_config.jumpKeyPath;
    return run;
}

QString SFTPProvider::connectionFailureReason(const CommandResult& sftp, const CommandResult& shell) const
{
    QString reason = QStringLiteral("SSH connection failed");
    for (const std::optional<QString>& text : {sftp.error, sftp.output, shell.error, shell.output}) {
        if (text && !text->trimmed().isEmpty()) {
            reason = text->trimmed();
            break;
        }
    }
    if (!hasSecret() && PrivateKeyFile::isEncrypted(optionalText(m_config.privateKeyPath)))
        return QStringLiteral(
                   "This private key is passphrase-protected — enter its passphrase in the Password "
                   "field. (ssh: ")
            + reason + QLatin1Char(')');
    return reason;
}

void SFTPProvider::logNewHostKey(const CommandResult& probe) const
{
    if (!probe.error || !probe.error->contains(QLatin1String("Permanently added")))
        return;
    log(m_config.sshTarget() + QStringLiteral(": new host key accepted: ") + hostKeyFingerprint());
}

QString SFTPProvider::hostKeyFingerprint() const
{
    // ssh's own notice names no fingerprint: ask ssh-keygen for the entry
    // just written to the known-hosts file that ssh used.
    const QHash<QString, QString> options = resolvedOptions();
    QString knownHosts = options.value(QStringLiteral("userknownhostsfile")).section(QLatin1Char(' '), 0, 0);
    if (knownHosts.startsWith(QLatin1String("~/"))) {
        const passwd* account = ::getpwuid(::getuid());
        knownHosts = account ? PathCodec::decode(account->pw_dir) + knownHosts.mid(1) : QString();
    }
    QString name = options.value(QStringLiteral("hostkeyalias"));
    if (name.isEmpty()) {
        const QString host = options.value(QStringLiteral("hostname"), m_config.host);
        const QString port = options.value(QStringLiteral("port"), QString::number(m_config.port));
        name = port == QLatin1String("22") ? host : QLatin1Char('[') + host + QStringLiteral("]:") + port;
    }
    ProcessRequest request;
    request.program = m_tools.ssh.section(QLatin1Char('/'), 0, -2) + QStringLiteral("/ssh-keygen");
    request.arguments = {QStringLiteral("-l"), QStringLiteral("-F"), name, QStringLiteral("-f"), knownHosts};
    request.timeout = 10s;
    QStringList fingerprints;
    try {
        const ProcessResult result = ProcessRunner::run(request);
        for (const QString& line : QString::fromUtf8(result.standardOutput).split(QLatin1Char('\n'))) {
            if (!line.startsWith(QLatin1Char('#')) && line.contains(QLatin1String("SHA256:")))
                fingerprints.append(line.trimmed());
        }
    } catch (const TessalError&) {
        // The entry's name still tells which key was taken.
    }
    return fingerprints.isEmpty() ? name : fingerprints.join(QStringLiteral(", "));
}

void SFTPProvider::log(const QString& message) const
{
    m_log.log(QStringLiteral("sftp"), message);
}
