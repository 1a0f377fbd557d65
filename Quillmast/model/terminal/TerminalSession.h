#pragma once

#include "Quillmast/model/terminal/PathSyncEngine.h"
#include "Quillmast/model/terminal/TerminalEmulator.h"
#include "Quillmast/model/terminal/TerminalHistory.h"
#include "Quillmast/model/terminal/TerminalSessionMode.h"

#include "TessalCore/sftp/SSHTools.h"

#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>

#include <chrono>
#include <functional>
#include <memory>

class AskpassFile;
class PtyProcess;
class UserDefaults;

// One terminal session: a login shell or an ssh session in a pty, its
// screen, and the rules around it. A local shell that ends comes back half
// a second later; an ended ssh session shows a notice and reconnects on
// Return. Everything runs on the GUI thread.
class TerminalSession : public QObject
{
    Q_OBJECT

public:
    // Runs a callback after a delay on the GUI thread; tests inject their own.
    using Scheduler = std::function<void(std::chrono::milliseconds, QObject* context, std::function<void()>)>;

    struct Services
    {
        UserDefaults* defaults = nullptr;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Where the zsh wrappers live (AppPaths::dataDir()).
        QString dataDir;
        QString homeDir;
        // Private folder of the askpass files (AppPaths::tempRoot()).
        QString tempFolder;
        SSHTools tools;
        Scheduler schedule;

        static Services standard();
    };

    static constexpr std::chrono::milliseconds hookDelay{300};
    static constexpr std::chrono::milliseconds restartDelay{500};
    static const QByteArray endedNotice;

    explicit TerminalSession(Services services, QObject* parent = nullptr);
    // Hangs up and reaps the child.
    ~TerminalSession() override;

    TerminalEmulator& emulator() { return m_emulator; }
    const TerminalEmulator& emulator() const { return m_emulator; }

    TerminalSessionMode mode() const { return m_mode; }
    void setMode(TerminalSessionMode mode) { m_mode = std::move(mode); }
    std::optional<QString> startDirectory() const { return m_startDirectory; }
    void setStartDirectory(std::optional<QString> folder) { m_startDirectory = std::move(folder); }
    QString currentDirectory() const { return m_currentDirectory; }
    bool isRunning() const { return m_isTerminalRunning; }
    bool shellIsIdle() const { return m_shellIsIdle; }
    bool shellHasIntegration() const { return m_shellHasIntegration; }
    bool isEnded() const { return bool(m_onReturnWhileEnded); }
    // The session's own folder exchange does not consult the engine; only
    // its direction is passed through.
    PathSyncEngine& pathSync() { return *m_pathSync; }
    PathSyncEngine::SyncDirection syncDirection() const { return m_pathSync->syncDirection(); }
    void setSyncDirection(PathSyncEngine::SyncDirection direction)
    {
        m_pathSync->setSyncDirection(direction);
    }
    TerminalHistory& history() { return m_history; }
    // The child's process id while one runs, else -1.
    qint64 processId() const;

    void startTerminal(const std::optional<QString>& folder = std::nullopt);
    // Marks the session stopped; the process is left alone.
    void stopTerminal();
    void restartTerminal();
    // Hangs up the child and reaps it; no restart follows.
    void closeProcess();

    // Every byte run bound for the process: keys, pasted and sent text.
    void sendToProcess(QByteArrayView bytes);
    void sendText(const QString& text);
    // Shows bytes as if the process had printed them.
    void feed(QByteArrayView bytes);
    // Types one command line and records it in the history.
    void sendCommand(const QString& command);
    // Types a quoted cd for the pane's folder into a running, idle shell
    // while sync is on; a move while the shell is busy is dropped.
    void changeDirectory(const QString& path);
    // "PathSyncEnabled": anything but a Boolean reads as on.
    bool isPathSyncEnabled() const;
    static QString reportedPath(const QByteArray& payload);
    void clear();
    void resize(int rows, int columns);

Q_SIGNALS:
    void screenChanged();
    void titleChanged(const QString& title);
    // The shell's OSC 7 report, decoded to a path.
    void shellDirectoryReported(const QString& path);
    // The shell moved on its own to another folder, while sync is on (for a
    // local shell, one that exists here): the pane may follow.
    void directoryChanged(const QString& path);
    void processStarted();
    void processEnded(std::optional<int> exitCode);

private:
    void startLocalShell(const QString& folder);
    void startSSHSession(const SFTPConnectionConfig& config);
    void launch(const QString& program, const QString& programName, const QStringList& arguments,
                const QStringList& environment, const QString& folder);
    void configureShellOSC7(quint64 generation);
    void processDidTerminate(quint64 generation, std::optional<int> exitCode);
    void onDirectoryReport(const QByteArray& payload);
    void schedule(std::chrono::milliseconds delay, std::function<void()> work);

    Services m_services;
    TerminalEmulator m_emulator;
    PathSyncEngine* m_pathSync;
    TerminalHistory m_history;
    TerminalSessionMode m_mode;
    std::optional<QString> m_startDirectory;
    QString m_currentDirectory;
    // The folder of the last cd typed for the pane, until the next report.
    std::optional<QString> m_pendingPaneDirectory;
    QPointer<PtyProcess> m_process;
    std::unique_ptr<AskpassFile> m_askpass;
    std::function<void()> m_onReturnWhileEnded;
    quint64 m_generation = 0;
    bool m_isTerminalRunning = false;
    bool m_shellIsIdle = true;
    bool m_suppressIdleTracking = false;
    bool m_shellHasIntegration = false;
    // False while output read when a program other than the shell held the
    // terminal goes through the emulator.
    bool m_outputFromShell = true;
};
