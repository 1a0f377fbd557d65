#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class DiagnosticLog;
class SFTPProvider;
class TransferCancellationToken;
class UserDefaults;

// One file copied to or from a server through a partial file that outlives
// a failed or cancelled attempt, so the next attempt on the same file goes
// on from there (sftp's reget and reput). Always one sftp session with 64
// requests in flight, whatever the provider's mode. Blocking.
//
// A download grows "<local path>.qmpart" by the local partial-file
// convention (see PartialFiles), tied to the connection, the remote path,
// its size and modification time. An upload grows "<remote path>.qmpart" on
// the server; which local file (path, size, modification time) it belongs
// to is kept in the defaults under "sftpPartialUploads", from the start of
// an attempt until that upload succeeds.
class SFTPResumableTransfer
{
public:
    using Fraction = std::function<void(double)>;

    static inline const QString partialUploadsKey = QStringLiteral("sftpPartialUploads");
    // A resumed download fetches this much of its partial file again.
    static constexpr qint64 downloadBackOff = 16 * 1024 * 1024;

    SFTPResumableTransfer(SFTPProvider& provider, UserDefaults& defaults, DiagnosticLog& log);

    // remotePath as the provider's operations take it (line breaks around it
    // already dropped). On return localPath holds the whole file and no
    // partial file is left. Throws the partial file's permissionDenied,
    // operationCancelled, connectionFailed (sftp's words, else "Download
    // failed"), or alreadyExists(localPath) when a file appeared there; the
    // partial file stays for the next attempt.
    void download(const QString& remotePath, const QString& localPath, qint64 remoteSize,
                  const QDateTime& remoteModified, const Fraction& progress,
                  std::shared_ptr<TransferCancellationToken> token) const;
    // On return remotePath holds the whole file, no remote partial is left
    // and its record is gone. Throws notFound(localPath) for a local file
    // without a readable size, operationCancelled, or connectionFailed
    // (sftp's words, else "Upload failed"); the partial and its record stay.
    void upload(const QString& localPath, const QString& remotePath, const Fraction& progress,
                std::shared_ptr<TransferCancellationToken> token) const;

private:
    std::optional<QString> partialUploadStamp(const QString& key) const;
    void setPartialUploadStamp(const QString& key, const std::optional<QString>& value) const;
    // The bytes of the remote partial that an upload of localSize bytes
    // with this stamp can keep: 0 when they belong to another file.
    qint64 keptUploadBytes(const QString& key, const QString& value, const QString& partial,
                           qint64 localSize) const;
    void run(const QStringList& commands, qint64 total, const Fraction& progress,
             const std::shared_ptr<TransferCancellationToken>& token, const QString& what,
             const QString& failure) const;

    SFTPProvider& m_provider;
    UserDefaults& m_defaults;
    DiagnosticLog& m_log;
};
