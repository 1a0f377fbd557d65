#pragma once

#include "TessalCore/core/UnavailableProvider.h"
#include "TessalCore/sftp/CommandResult.h"
#include "TessalCore/sftp/SFTPBatchOptions.h"
#include "TessalCore/sftp/SFTPConnectionConfig.h"
#include "TessalCore/sftp/SSHTools.h"

#include <QHash>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class DiagnosticLog;
class TessalError;
class PrivateKeyFile;
class TransferCancellationToken;
class UserDefaults;
struct SSHToolRun;

// A server reached through the system's ssh, sftp and scp. connect() finds
// out whether the server runs shell commands (shell mode) or offers only the
// SFTP subsystem (sftp-only mode); every later operation uses that mode.
// A password (or key passphrase) reaches the tools only through qm-askpass,
// answering ssh's own prompt for this connection, once. Listing, stat and
// existence work in both modes; the operations that change the server
// arrive with later work and until then fail with providerNotAvailable.
class SFTPProvider : public UnavailableProvider
{
public:
    static const QString kProviderID;

    // Runs nothing and does not connect. defaults and log: the shared ones
    // when null.
    explicit SFTPProvider(SFTPConnectionConfig config, QString rootPath = QStringLiteral("~"),
                          SSHTools tools = {}, UserDefaults* defaults = nullptr,
                          DiagnosticLog* log = nullptr);
    // Removes the private key copy.
    ~SFTPProvider() override;

    bool isConnected() const override { return m_isConnected; }

    // Probes the server, shell first, then the SFTP subsystem. Throws
    // connectionFailed with the tools' own words (or "SSH connection
    // failed" when they said nothing); a failed connect changes no state.
    void connect() override;
    // Marks the provider unconnected and removes the key copy; runs still
    // under way go on.
    void disconnect() override;

    // Entries stream in as the server's ls (shell mode) or sftp's ls prints
    // them; a failed run ends the stream with connectionFailed,
    // permissionDenied or notFound.
    AsyncStream<FileItem> ls(const QString& path, bool includeHidden) override;
    // Every failure, a lost connection too, is notFound(path).
    FileItem stat(const QString& path) override;
    // Any failure answers false.
    bool exists(const QString& path) override;

    // Servers are never watched: the stream ends at once.
    AsyncStream<FileSystemEvent> watch(const QString& path) override;
    void unwatch(const QString&) override { }

    SFTPConnectionConfig connectionConfig() const { return m_config; }
    // Shell mode (true) or sftp-only mode (false); true until a connect says otherwise.
    bool shellExecWorks() const { return m_shellExecWorks; }

    // "yes" when the setting sshStrictHostKeyChecking is on, else "accept-new".
    QString hostKeyCheckingValue() const;
    QStringList hostKeyArgs() const;
    // The options of this connection's sftp sessions and of ssh processes:
    // the leading options, time-outs, host-key policy, BatchMode (no with a
    // secret, else yes), one password prompt, jump host, key and port.
    QStringList sftpBaseArgs() const;
    QStringList sshArgs() const;
    // "-l" and the cap in kilobits per second (at least 1); none for 0 or less.
    static QStringList bandwidthLimitArgs(qint64 bytesPerSecond);

    // The "user@host" that ssh's password prompt names for this server, as
    // ssh resolves it with the user's configuration (its HostName, or its
    // HostKeyAlias); the record's own when ssh cannot say.
    QString passwordPromptTarget() const;

    // Runs one command line in the server's login shell. Blocking; never throws.
    CommandResult runSSHCommand(const QString& command,
                                std::optional<std::chrono::milliseconds> idleTimeout
                                = std::chrono::seconds(30),
                                const std::function<void(const QString&)>& onLine = {},
                                std::shared_ptr<TransferCancellationToken> token = {}) const;
    // Runs the commands as one sftp batch ("-b"), one connection. Blocking;
    // never throws.
    CommandResult runSFTPCommands(const QStringList& commands, const SFTPBatchOptions& batch = {}) const;

    // Removes what earlier runs left in the private temp folder more than an
    // hour ago. The application calls it once at launch, off the GUI thread.
    static void removeStaleTempFiles();

private:
    void requireConnection() const;
    FileItem statWithShell(const QString& path) const;
    FileItem statWithSFTP(const QString& path) const;
    TessalError listingError(const CommandResult& result, const QString& path) const;
    // Throws connectionFailed when a name could pass for an option or holds
    // control characters.
    void checkNames() const;
    bool hasSecret() const;
    QStringList commonArgs(bool forSFTP) const;
    SSHToolRun toolRun(const QString& program, const QStringList& arguments) const;
    QString connectionFailureReason(const CommandResult& sftp, const CommandResult& shell) const;
    // What `ssh -G` says it would use for this server.
    QHash<QString, QString> resolvedOptions() const;
    void logNewHostKey(const CommandResult& probe) const;
    QString hostKeyFingerprint() const;
    void log(const QString& message) const;

    SFTPConnectionConfig m_config;
    const SSHTools m_tools;
    UserDefaults& m_defaults;
    DiagnosticLog& m_log;
    const std::unique_ptr<PrivateKeyFile> m_key;
    std::atomic<bool> m_isConnected = false;
    std::atomic<bool> m_shellExecWorks = true;
};
