/*
 * Runs a local shell or an ssh client behind a terminal emulator. startTerminal chooses the kind
 * from m_mode, and both ways end in launch, which feeds the process output to the emulator; the
 * emulator's replies return through sendToProcess and its directory reports reach
 * onDirectoryReport. Each launch and close raises m_generation, so timers and exit signals that
 * belong to an earlier process are recognised and dropped. m_shellIsIdle and m_currentDirectory
 * decide whether a folder change from outside may be typed into the shell.
 */
#include "Quillmast/model/terminal/TerminalSession.h"

#include "Quillmast/model/terminal/PTYManager.h"
#include "Quillmast/model/terminal/PtyProcess.h"
#include "Quillmast/model/terminal/TerminalLaunch.h"
#include "Quillmast/model/terminal/ZshIntegration.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/sftp/AskpassFile.h"
#include "TessalCore/sftp/SFTPSession.h"

#include <QFileInfo>
#include <QTimer>

const QByteArray TerminalSession::endedNotice
    = QByteArrayLiteral("\r\n\x1b[33m[ssh session ended \xe2\x80\x94 press Return to reconnect]\x1b[0m\r\n");

TerminalSession::Services TerminalSession::Services::standard()
{
    Services services;
    services.defaults = &UserDefaults::standard();
    services.dataDir = AppPaths::dataDir();
    services.homeDir = AppPaths::homeDir();
    services.tempFolder = AppPaths::tempRoot();
    return services;
}

// The parameter is moved from, so the later initialisers must read m_services and not services.
TerminalSession::TerminalSession(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_emulator(24, 80)
    , m_pathSync(new PathSyncEngine(*m_services.defaults, this))
    , m_history(*m_services.defaults)
    , m_currentDirectory(m_services.homeDir)
{
    m_emulator.setCallbacks({
        [this](QByteArrayView bytes) { sendToProcess(bytes); },
        [this] { Q_EMIT screenChanged(); },
        [this](const QByteArray& payload) { onDirectoryReport(payload); },
        [this](const QByteArray& title) { Q_EMIT titleChanged(QString::fromUtf8(title)); },
        {},
    });
}

TerminalSession::~TerminalSession()
{
    closeProcess();
}

qint64 TerminalSession::processId() const
{
    return m_process && m_process->isRunning() ? qint64(m_process->pid()) : -1;
}

void TerminalSession::schedule(std::chrono::milliseconds delay, std::function<void()> work)
{
    // A scheduler in the services replaces the Qt timer. Passing this as the timer's context drops
    // the pending call if the session is destroyed first.
    if (m_services.schedule)
        m_services.schedule(delay, this, std::move(work));
    else
        QTimer::singleShot(delay, this, std::move(work));
}

void TerminalSession::startTerminal(const std::optional<QString>& folder)
{
    // While this callback is set, sendToProcess swallows all input, so it has to be gone before a
    // new process runs.
    m_onReturnWhileEnded = nullptr;
    if (m_mode.sshConfig) {
        startSSHSession(*m_mode.sshConfig);
        return;
    }
    // The folder asked for wins, then the session's start directory, then the directory last
    // known.
    m_currentDirectory = folder.value_or(m_startDirectory.value_or(m_currentDirectory));
    startLocalShell(m_currentDirectory);
}

void TerminalSession::startLocalShell(const QString& folder)
{
    const QString shell = TerminalLaunch::defaultShell(m_services.environment);
    const QString dataDir = m_services.dataDir;
    const TerminalLaunch::Environment environment = TerminalLaunch::buildEnvironment({
        m_services.environment,
        m_currentDirectory,
        m_services.homeDir,
        shell,
        [dataDir] { return ZshIntegration::directory(dataDir); },
    });
    // Read later by configureShellOSC7, which types the hook only into a shell without the
    // wrappers.
    m_shellHasIntegration = environment.hasZshIntegration;
    const QFileInfo info(folder);
    launch(shell, QFileInfo(shell).fileName(), {QStringLiteral("-i"), QStringLiteral("-l")},
           environment.entries, info.isDir() ? folder : QString());
    // Taken after launch, which raises m_generation; a number read earlier would be stale and the
    // hook would never be sent.
    const quint64 generation = m_generation;
    schedule(hookDelay, [this, generation] { configureShellOSC7(generation); });
}

void TerminalSession::startSSHSession(const SFTPConnectionConfig& config)
{
    const SFTPSession sftp(config, m_services.tools, *m_services.defaults, DiagnosticLog::shared());
    QStringList arguments = m_services.tools.leadingOptions;
    arguments << TerminalLaunch::sshArguments(config, sftp.hostKeyArgs(),
                                              config.jumpHostArgs(sftp.hostKeyCheckingValue(),
                                                                  m_services.tools.ssh,
                                                                  m_services.tools.leadingOptions),
                                              m_startDirectory);
    m_shellHasIntegration = false;
    QStringList environment = TerminalLaunch::buildEnvironment({
                                                                   m_services.environment,
                                                                   m_currentDirectory,
                                                                   m_services.homeDir,
                                                                   std::nullopt,
                                                                   {},
                                                               })
                                  .entries;
    // Lets go of the file of an earlier start, so a start that needs no helper holds none.
    m_askpass.reset();
    const QString askpassProgram
        = m_services.tools.askpass.isEmpty() ? SSHTools::bundledAskpass() : m_services.tools.askpass;
    if (TerminalLaunch::usesAskpass(config, askpassProgram)) {
        try {
            QStringList keyPaths;
            if (config.privateKeyPath && !config.privateKeyPath->isEmpty())
                keyPaths << *config.privateKeyPath;
            // usesAskpass requires a password, so it can be dereferenced here. The file is held by
            // a member because ssh runs the helper after this function has returned; it is
            // released when the process ends or the session closes.
            m_askpass = std::make_unique<AskpassFile>(m_services.tempFolder, *config.password,
                                                      config.sshTarget(), keyPaths);
            for (const auto& [name, value] : m_askpass->environment(askpassProgram))
                environment << name + QLatin1Char('=') + value;
        } catch (const TessalError&) {
            // Without the file ssh asks for the password in the terminal.
            m_askpass.reset();
        }
    }
    // No local folder is passed: the start directory concerns the remote side and is already part
    // of the arguments.
    launch(m_services.tools.ssh, QStringLiteral("ssh"), arguments, environment, QString());
}

void TerminalSession::launch(const QString& program, const QString& programName, const QStringList& arguments,
                             const QStringList& environment, const QString& folder)
{
    if (m_process) {
        m_process->close();
        m_process->deleteLater();
    }
    // The finish handler captures this number, which ties an exit to the process it came from.
    const quint64 generation = ++m_generation;
    auto* process = new PtyProcess(this);
    m_process = process;
    connect(process, &PtyProcess::dataReceived, this, [this, process](const QByteArray& bytes) {
        // A local shell's report counts only from the shell itself: a program
        // it runs in the foreground may print any folder. The remote shell
        // of an ssh session is out of sight, so its reports always count.
        m_outputFromShell = m_mode.isSSH() || process->childHoldsForeground();
        feed(bytes);
        // onDirectoryReport reads the flag while the bytes are parsed. It goes back to true for
        // text that does not come from the process, such as the ended notice.
        m_outputFromShell = true;
    });
    connect(process, &PtyProcess::finished, this,
            [this, generation](std::optional<int> exitCode) { processDidTerminate(generation, exitCode); });
    m_shellIsIdle = true;
    try {
        process->start(
            {program, programName, arguments, environment, folder, m_emulator.rows(), m_emulator.columns()});
    } catch (const std::exception& error) {
        // A failed start is shown as text on the screen; processStarted is not emitted and no
        // restart is scheduled here.
        feed(QByteArray("\r\n") + error.what() + "\r\n");
        m_isTerminalRunning = false;
        return;
    }
    m_isTerminalRunning = true;
    Q_EMIT processStarted();
}

void TerminalSession::configureShellOSC7(quint64 generation)
{
    // By the time the delay has passed, the shell may have been replaced or have ended.
    if (generation != m_generation || !m_isTerminalRunning || m_shellHasIntegration)
        return;
    // A carriage return in the hook would otherwise mark the shell as busy and make
    // changeDirectory hold back.
    m_suppressIdleTracking = true;
    sendToProcess(TerminalLaunch::reportHook(TerminalLaunch::defaultShell(m_services.environment)));
    m_suppressIdleTracking = false;
}

void TerminalSession::processDidTerminate(quint64 generation, std::optional<int> exitCode)
{
    // launch and closeProcess have already raised the number for a process they gave up, so its
    // late exit cannot tear down its successor.
    if (generation != m_generation)
        return;
    m_isTerminalRunning = false;
    m_askpass.reset();
    if (m_process) {
        m_process->deleteLater();
        m_process = nullptr;
    }
    Q_EMIT processEnded(exitCode);
    if (!m_mode.isSSH()) {
        // A local shell comes back by itself. The generation is tested again after the delay, so a
        // start or close in the meantime cancels this restart.
        schedule(restartDelay, [this, generation] {
            if (generation == m_generation && !m_isTerminalRunning)
                startTerminal();
        });
        return;
    }
    feed(endedNotice);
    // An ssh session waits for the user instead: from here on sendToProcess forwards nothing, and
    // the first carriage return runs this callback.
    m_onReturnWhileEnded = [this] {
        if (!m_isTerminalRunning)
            startTerminal();
    };
}

void TerminalSession::stopTerminal()
{
    // Changes the flag alone. The process is not closed and its output still reaches the emulator,
    // but changeDirectory and the delayed hook do nothing.
    m_isTerminalRunning = false;
}

void TerminalSession::restartTerminal()
{
    // The old process needs no closing here, since launch closes the one it replaces.
    m_isTerminalRunning = false;
    startTerminal();
}

void TerminalSession::closeProcess()
{
    // Raised before closing, so an exit signal caused by the close is ignored and triggers neither
    // a restart nor the ended notice.
    ++m_generation;
    m_isTerminalRunning = false;
    if (m_process) {
        m_process->close();
        m_process->deleteLater();
        m_process = nullptr;
    }
    m_askpass.reset();
}

void TerminalSession::sendToProcess(QByteArrayView bytes)
{
    if (m_onReturnWhileEnded) {
        if (bytes.contains('\r')) {
            // The callback is moved out before it runs, because startTerminal assigns to the
            // member and would otherwise destroy the function while it executes. The bytes that
            // triggered it are not forwarded.
            const std::function<void()> reconnect = std::exchange(m_onReturnWhileEnded, nullptr);
            reconnect();
        }
        return;
    }
    if (m_process)
        m_process->write(bytes);
    // A carriage return may start a command, so the shell counts as busy until its next accepted
    // directory report.
    if (!m_suppressIdleTracking && bytes.contains('\r'))
        m_shellIsIdle = false;
}

void TerminalSession::sendText(const QString& text)
{
    sendToProcess(text.toUtf8());
}

void TerminalSession::feed(QByteArrayView bytes)
{
    m_emulator.feed(bytes);
}

void TerminalSession::sendCommand(const QString& command)
{
    if (!m_isTerminalRunning) {
        startTerminal();
        return;
    }
    sendText(command + QLatin1Char('\n'));
    // Queued, so the history is updated only once control is back in the event loop; the entry is
    // dropped if the session is destroyed before that.
    QMetaObject::invokeMethod(
        this, [this, command] { m_history.addCommand(command); }, Qt::QueuedConnection);
}

void TerminalSession::clear()
{
    // Form feed is what Ctrl+L sends: the program in the terminal is asked to clear and redraw,
    // and the emulator's cells are not touched directly.
    sendToProcess("\x0c");
}

void TerminalSession::resize(int rows, int columns)
{
    m_emulator.resize(rows, columns);
    // The size is read back from the emulator and not taken from the arguments, so the process is
    // told the size the emulator really has.
    if (m_process)
        m_process->resize(m_emulator.rows(), m_emulator.columns());
}

bool TerminalSession::isPathSyncEnabled() const
{
    // Sync counts as enabled until the setting is stored.
    return m_services.defaults->boolValue(PathSyncEngine::enabledKey).value_or(true);
}

void TerminalSession::changeDirectory(const QString& path)
{
    // Typing is limited to an idle shell, since a running program would receive the cd as its own
    // input.
    if (!m_isTerminalRunning || !isPathSyncEnabled() || path == m_currentDirectory || !m_shellIsIdle)
        return;
    // A folder whose name holds a control character is never typed: the
    // terminal would act on it even inside the quotes.
    const std::optional<QByteArray> command = PTYManager::cdCommand(path);
    if (!command)
        return;
    // The shell stays marked idle during this cd, so a further pane move can be typed without
    // waiting for a report.
    m_suppressIdleTracking = true;
    sendToProcess(*command);
    m_suppressIdleTracking = false;
    // The folder is assumed before the shell confirms it, which stops a repeated request from
    // typing the same cd. The pending copy lets the next report correct the assumption if the cd
    // failed.
    m_currentDirectory = path;
    m_pendingPaneDirectory = path;
}

// The report's path without a URL parser, so "#" or "?" in a name stays:
// from the first "/" after "file://" and the host, "%XX" read as bytes,
// then the path codec, so a name that is not UTF-8 arrives whole. Other
// texts are taken unchanged.
QString TerminalSession::reportedPath(const QByteArray& payload)
{
    if (!payload.startsWith("file://"))
        return PathCodec::decode(payload);
    const qsizetype slash = payload.indexOf('/', 7);
    if (slash < 0)
        return {};
    return PathCodec::decode(QByteArray::fromPercentEncoding(payload.mid(slash)));
}

void TerminalSession::onDirectoryReport(const QByteArray& payload)
{
    if (!m_outputFromShell)
        return;
    // A report means the shell is back at its prompt, so this is set before the path is compared
    // and holds even when the folder is unchanged.
    m_shellIsIdle = true;
    const QString path = reportedPath(payload);
    Q_EMIT shellDirectoryReported(path);
    // The first report after a cd typed for the pane is that cd's echo.
    if (const std::optional<QString> pending = std::exchange(m_pendingPaneDirectory, std::nullopt)) {
        // The shell ended up elsewhere, for instance because the cd failed. Its real folder is
        // recorded without emitting directoryChanged, so the pane is not pulled away from where it
        // just moved.
        if (path != *pending) {
            m_currentDirectory = path;
            return;
        }
    }
    if (path == m_currentDirectory)
        return;
    m_currentDirectory = path;
    if (!isPathSyncEnabled())
        return;
    // A remote path cannot be looked up on the local disk, so the existence test applies to local
    // shells only.
    if (m_mode.sshConfig || QFileInfo::exists(path))
        Q_EMIT directoryChanged(path);
}
