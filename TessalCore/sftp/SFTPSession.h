#pragma once

#include "TessalCore/sftp/CommandResult.h"
#include "TessalCore/sftp/SFTPBatchOptions.h"
#include "TessalCore/sftp/SFTPConnectionConfig.h"
#include "TessalCore/sftp/SSHTools.h"

#include <QHash>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct ChangedHostKey;
class DiagnosticLog;
class PrivateKeyFile;
class TransferCancellationToken;
class UserDefaults;
struct SSHToolRun;

// How this computer reaches one SSH server through the system's tools: the
// options of every ssh and sftp run (time-outs, host-key policy, BatchMode,
// one password prompt, jump hosts, key, port), the secret that reaches the
// tools only through qm-askpass answering ssh's own prompt, the sftp batch
// files, and the runs themselves. Each run logs in anew; nothing stays
// connected between runs. Thread-safe; every run blocks.
class SFTPSession
{
public:
    enum class Mode { shell, sftpOnly };

    SFTPSession(SFTPConnectionConfig config, SSHTools tools, UserDefaults& defaults, DiagnosticLog& log);
    // Removes the private key copy.
    ~SFTPSession();
    SFTPSession(const SFTPSession&) = delete;
    SFTPSession& operator=(const SFTPSession&) = delete;

    const SFTPConnectionConfig& config() const { return m_config; }

    // Logs in with a shell probe, then through the SFTP subsystem. Throws
    // connectionFailed with the tools' own words (or "SSH connection
    // failed" when they said nothing), or for a host or user name that could
    // pass for an option; a refused login is not tried a second time.
    Mode probe() const;
    // Removes the private key copy; a later run makes it again.
    void removeKeyCopy();

    // "yes" when the setting sshStrictHostKeyChecking is on, else "accept-new".
    QString hostKeyCheckingValue() const;
    QStringList hostKeyArgs() const;
    // The options of sftp sessions and of ssh processes: the leading
    // options, time-outs, host-key policy, BatchMode (no with a secret, else
    // yes), one password prompt, jump host, key and port.
    QStringList sftpBaseArgs() const;
    QStringList sshArgs() const;
    // "-l" and the cap in kilobits per second (at least 1); none for 0 or less.
    static QStringList bandwidthLimitArgs(qint64 bytesPerSecond);
    // The "user@host" that ssh's password prompt names for this server, as
    // ssh resolves it with the user's configuration (its HostName, or its
    // HostKeyAlias); the record's own when ssh cannot say.
    QString passwordPromptTarget() const;

    // One run of ssh executing command on the server, its secret included,
    // for the caller to set up further.
    SSHToolRun sshRun(const QString& command) const;
    // One run of ssh carrying the server's SFTP subsystem on its standard
    // input and output, for a conversation in the SFTP protocol; ssh still
    // does the login, the user's configuration and the jump hosts. It ends
    // with status 124 after 30 s without an answer.
    SSHToolRun subsystemRun() const;
    // Runs one command line in the server's login shell. Never throws.
    CommandResult runSSHCommand(const QString& command,
                                std::optional<std::chrono::milliseconds> idleTimeout
                                = std::chrono::seconds(30),
                                const std::function<void(const QString&)>& onLine = {},
                                std::shared_ptr<TransferCancellationToken> token = {}) const;
    // Runs the commands as one sftp batch ("-b", a 0600 file in the private
    // temp folder, removed after the run), one login. Never throws.
    CommandResult runSFTPCommands(const QStringList& commands, const SFTPBatchOptions& batch = {}) const;

    // Removes what earlier runs left in the private temp folder more than an
    // hour ago.
    static void removeStaleTempFiles();

private:
    void checkNames() const;
    bool hasSecret() const;
    QStringList commonArgs(bool forSFTP) const;
    SSHToolRun toolRun(const QString& program, const QStringList& arguments) const;
    QString connectionFailureReason(const CommandResult& sftp, const CommandResult& shell) const;
    // What `ssh -G` says it would use for this server.
    QHash<QString, QString> resolvedOptions() const;
    void logNewHostKey(const CommandResult& probe) const;
    QString hostKeyFingerprint() const;
    // The known-hosts file ssh uses for the server, and the server's name in it.
    QString knownHostsFile() const;
    QString knownHostsName() const;
    // The "ssh-keygen -l -F" lines of name's entries in file.
    QStringList recordedFingerprints(const QString& name, const QString& file) const;
    QString changedHostKeyReason(const ChangedHostKey& key, const QString& errorText) const;
    void log(const QString& message) const;

    const SFTPConnectionConfig m_config;
    const SSHTools m_tools;
    UserDefaults& m_defaults;
    DiagnosticLog& m_log;
    const std::unique_ptr<PrivateKeyFile> m_key;
};
