#pragma once

#include "TessalCore/core/BatchTransferAbility.h"
#include "TessalCore/core/BatchTreeSizing.h"
#include "TessalCore/core/ChmodAbility.h"
#include "TessalCore/core/FileTransferAbility.h"
#include "TessalCore/core/PeerCopyAbility.h"
#include "TessalCore/core/ProviderBase.h"
#include "TessalCore/core/SSHSessionAbility.h"
#include "TessalCore/core/ServerArchiveAbility.h"
#include "TessalCore/sftp/CommandResult.h"
#include "TessalCore/sftp/SFTPBatchFile.h"
#include "TessalCore/sftp/SFTPBatchOptions.h"
#include "TessalCore/sftp/SFTPConnectionConfig.h"
#include "TessalCore/sftp/SSHTools.h"

#include <QHash>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

class DiagnosticLog;
class QDateTime;
class TessalError;
class SFTPSession;
class TransferCancellationToken;
class UserDefaults;
struct RemoteEntry;
struct SSHToolRun;
struct RemoteExtractProgress;
struct RemoteExtractResult;
enum class RemoteArchiveFormat;
enum class RemoteArchiveCreateFormat;
enum class ServerCopyRoute;

// A server reached through the system's ssh, sftp and scp, each run set up
// by its SFTPSession. connect() finds out whether the server runs shell
// commands (shell mode) or offers only the SFTP subsystem (sftp-only mode);
// every later operation uses that mode. Every operation
// first needs a connection ("Not connected" otherwise); a failing command or
// batch of the operations that change the server is permissionDenied
// naming the path, unless said otherwise. Watching is not offered.
class SFTPProvider final : public ProviderBase,
                           public BatchTreeSizing,
                           public FileTransferAbility,
                           public BatchTransferAbility,
                           public PeerCopyAbility,
                           public ChmodAbility,
                           public ServerArchiveAbility,
                           public SSHSessionAbility
{
public:
    static const QString kProviderID;

    // The outcome of a remote command or script.
    using RemoteResult = CommandResult;
    // A fraction done, 0 to 1, called on the thread that runs the transfer.
    using FractionCallback = std::function<void(double)>;

    // Runs nothing and does not connect. defaults and log: the shared ones
    // when null.
    explicit SFTPProvider(SFTPConnectionConfig config, QString rootPath = QStringLiteral("~"),
                          SSHTools tools = {}, UserDefaults* defaults = nullptr,
                          DiagnosticLog* log = nullptr);
    // Removes the private key copy.
    ~SFTPProvider() override;

    // How the tools reach this server: options, secret, runs.
    const SFTPSession& session() const { return *m_session; }

    // A login server that sets permissions and packs archives itself.
    ProviderTraits traits() const override;
    // Another SFTPProvider of the same connection record.
    bool sharesStorageWith(const TessalProvider& other) const override;
    std::optional<ServerLogin> serverLogin() const override;

    // Probes the server, shell first, then the SFTP subsystem. Throws
    // connectionFailed with the tools' own words (or "SSH connection
    // failed" when they said nothing); a failed connect changes no state.
    void connect() override;
    // Marks the provider unconnected and removes the key copy; runs still
    // under way go on.
    void disconnect() override;

    // Entries stream in with their exact names as the server's find writes
    // them (shell mode) or the SFTP subsystem answers (sftp-only mode, and a
    // server whose find lacks -printf); names holding a control character
    // are left out. A failed run ends the stream with connectionFailed,
    // permissionDenied or notFound.
    AsyncStream<FileItem> ls(const QString& path, bool includeHidden) override;
    // The item itself, a link not followed. Every failure, a lost
    // connection too, is notFound(path).
    FileItem stat(const QString& path) override;
    // Any failure answers false.
    bool exists(const QString& path) override;
    // Unknown, with the failure, when the server could not be asked.
    Existence existence(const QString& path) override;

    // In sftp-only mode a recursive mkdir creates each missing level and then
    // checks that the folder is there.
    void mkdir(const QString& path, bool recursive) override;
    void removeEmptyDirectory(const QString& path) override;
    // Shell mode: a failing removal that printed an error is unknown with that
    // text. sftp-only mode: a recursive removal lists the whole tree first
    // and removes nothing when any folder of it cannot be listed; links are
    // removed, never followed.
    void rm(const QString& path, bool recursive) override;
    // The whole file; a failure is the download's.
    QByteArray read(const QString& path) override;
    // Downloaded into the staging folder on disk, then handed over in pieces.
    void readStream(const QString& path, const ByteStream::Sink& sink) override;
    // Without overwrite, an existing item is alreadyExists. The data goes
    // to a temporary sibling first and replaces the old file in one rename,
    // so a failed write leaves the old content whole.
    void write(const QString& path, const QByteArray& data, bool overwrite) override;
    // Gathered in the staging folder on disk, then uploaded as upload() does.
    void writeStream(const QString& path, const ByteStream::Source& source, bool overwrite) override;
    // Sets the mode bits, special bits included. Recursive in sftp-only
    // mode walks the tree as rm does.
    void chmod(const QString& path, quint16 permissions, bool recursive) override;
    // Without overwrite, an existing destination is alreadyExists and
    // nothing is sent. Shell mode copies on the server (folders with their
    // contents); sftp-only mode copies one file through this machine, its
    // failure being the download's or the upload's. progress is never called.
    void cp(const QString& source, const QString& destination, bool overwrite,
            const ::ProgressCallback& progress) override;
    // A rename on the server; with overwrite, an existing file at the
    // destination is replaced in the same step. Failures name the source.
    void mv(const QString& source, const QString& destination, bool overwrite,
            const ::ProgressCallback& progress) override;

    // One file from the server to the local disk, through a temporary
    // sibling of localPath renamed into place once complete. Line breaks
    // around remotePath are dropped; blanks belong to the name. token absent:
    // the thread's current one; the rate cap is the thread's throttle, read
    // once. sizeHint scales the progress of a shell-mode download. Without
    // overwrite, an item at localPath, also one that appeared during the
    // transfer, is kept: alreadyExists(localPath). Throws
    // operationCancelled, or connectionFailed with the tools' words
    // ("Download failed" when they said nothing).
    void download(const QString& remotePath, const QString& localPath, const FractionCallback& progress = {},
                  std::shared_ptr<TransferCancellationToken> token = {},
                  std::optional<qint64> sizeHint = std::nullopt, bool overwrite = true);
    // One local file to the server, through a temporary sibling of the
    // remote path renamed into place once complete ("Upload failed").
    void upload(const QString& localPath, const QString& remotePath, const FractionCallback& progress = {},
                std::shared_ptr<TransferCancellationToken> token = {});

    // One file through a partial file that a later attempt continues; see
    // SFTPResumableTransfer. remoteSize and remoteModified as listed.
    void downloadResumable(const QString& remotePath, const QString& localPath, qint64 remoteSize,
                           const QDateTime& remoteModified, const FractionCallback& progress = {},
                           std::shared_ptr<TransferCancellationToken> token = {});
    void uploadResumable(const QString& localPath, const QString& remotePath,
                         const FractionCallback& progress = {},
                         std::shared_ptr<TransferCancellationToken> token = {});
    // Many files one way in one sftp session, the remote folders made first;
    // see SFTPBatchTransfer. progress: (bytes done, files done) over the batch.
    using BatchFile = SFTPBatchFile;
    using BatchProgress = std::function<void(qint64 bytesDone, int filesDone)>;
    void transferBatch(bool upload, const QList<BatchFile>& files, const QStringList& remoteDirectories,
                       const BatchProgress& progress = {},
                       std::shared_ptr<TransferCancellationToken> token = {});

    // The transfer abilities. A download with resume goes through
    // downloadResumable (sizeHint and modified as listed); an upload with
    // resume through uploadResumable when nothing is at remotePath yet, a
    // file already there being replaced whole: resuming is for the partial
    // files of earlier attempts.
    void downloadToLocal(const QString& remotePath, const QString& localPath,
                         const FileTransferRequest& request) override;
    void uploadFromLocal(const QString& localPath, const QString& remotePath,
                         const FileTransferRequest& request) override;
    void transferFileBatch(bool upload, const QList<BatchFile>& files, const QStringList& remoteDirectories,
                           const BatchProgress& progress) override;
    // Another SFTP server, both connected and running shell commands; see copyFile.
    bool copiesTo(const TessalProvider& peer) const override;
    bool copyTo(const QString& path, TessalProvider& peer, const QString& peerPath,
                const FileTransferRequest& request) override;

    // Names containing query below (recursive) or in the folder, one stat
    // each, at most maxResults; case-insensitive unless asked otherwise.
    // Finds nothing in sftp-only mode; a failing find ends the stream
    // without hits. Only a missing connection is an error.
    AsyncStream<FileItem> search(const QString& query, const QString& in,
                                 const SearchOptions& options) override;

    // Runs one command line in the server's shell; throws only "Not connected".
    // token absent: the thread's current one.
    RemoteResult runRemoteCommand(const QString& command, std::chrono::seconds timeout,
                                  const std::function<void(const QString&)>& onLine = {},
                                  std::shared_ptr<TransferCancellationToken> token = {}) const;
    // Runs a script of any number of lines in the server's bash; the command
    // line carries it in Base64, so it needs no quoting.
    RemoteResult runRemoteScript(const QString& script, std::chrono::seconds timeout,
                                 const std::function<void(const QString&)>& onLine = {},
                                 std::shared_ptr<TransferCancellationToken> token = {}) const;
    // The one quoting rule for words of remote commands (single quotes).
    static QString escapedShellArgument(const QString& text);
    // Whether the server has the command; asked once per provider, the
    // answer (a failure reads as false) remembered for its life.
    bool remoteToolAvailable(const QString& tool);

    // The sizes of all regular files below each folder, in one ssh run.
    // Nothing when not connected, in sftp-only mode, for an empty list, or
    // when the run or the server's find fails: the caller sizes another way.
    std::optional<QHash<QString, TreeSize>>
    treeSizes(const QStringList& directories, std::shared_ptr<TransferCancellationToken> cancellationToken,
              const BatchTreeSizing::ProgressCallback& onProgress) override;

    // Servers are never watched: the stream ends at once.
    AsyncStream<FileSystemEvent> watch(const QString& path) override;
    void unwatch(const QString&) override { }

    SFTPConnectionConfig connectionConfig() const override;
    // Shell mode (true) or sftp-only mode (false); true until a connect says otherwise.
    bool shellExecWorks() const { return m_shellExecWorks; }

    // Runs one command line in the server's login shell. Blocking; never throws.
    CommandResult runSSHCommand(const QString& command,
                                std::optional<std::chrono::milliseconds> idleTimeout
                                = std::chrono::seconds(30),
                                const std::function<void(const QString&)>& onLine = {},
                                std::shared_ptr<TransferCancellationToken> token = {}) const;
    // Runs the commands as one sftp batch ("-b"), one connection. Blocking;
    // never throws.
    CommandResult runSFTPCommands(const QStringList& commands, const SFTPBatchOptions& batch = {}) const;

    // How a write in sftp-only mode keeps the regular file at path one file
    // when the parent's listing shows it with more hard links: copied onto
    // it by the server from an upload beside it, or, where the server
    // cannot copy, written in place. none: one link, no count shown, no
    // regular file or nothing there; the write replaces it as usual.
    enum class LinkedWrite { none, copyOnServer, inPlace };
    LinkedWrite linkedWriteWithSFTP(const QString& path) const;
    // The batch lines of copyOnServer: temporary copied onto path, then removed.
    static QStringList copyOntoLinkedFile(const QString& temporary, const QString& path);

    // Removes what earlier runs left in the private temp folder more than an
    // hour ago. The application calls it once at launch, off the GUI thread.
    static void removeStaleTempFiles();

    // Archive work on the server and copies between servers, all blocking;
    // see SFTPArchiveExtraction, SFTPArchiveCreation, SFTPServerToServerCopy
    // and SFTPStreamedRelay.
    RemoteExtractResult extractArchivesRemoteBatch(
        const QStringList& archivePaths, const QString& destinationPath, RemoteArchiveFormat format,
        int parallelism, std::shared_ptr<TransferCancellationToken> token = {},
        const std::function<void(const RemoteExtractProgress&)>& onProgress = {}) override;
    // One archive; its failure is connectionFailed with the tool's words.
    void extractArchiveRemote(const QString& archivePath, const QString& destinationPath,
                              RemoteArchiveFormat format,
                              std::shared_ptr<TransferCancellationToken> token = {});
    // The name of the archive made in directory.
    QString createRemoteArchive(const QString& directory, const QStringList& itemNames,
                                const QString& preferredBaseName, RemoteArchiveCreateFormat format,
                                std::shared_ptr<TransferCancellationToken> token = {},
                                const std::function<void(qint64)>& onProgress = {}) override;
    // From sourcePath here to destinationPath on toServer; nothing when the
    // two cannot copy between themselves.
    std::optional<ServerCopyRoute> copyFile(const QString& sourcePath, SFTPProvider& toServer,
                                            const QString& destinationPath, std::optional<qint64> size = {},
                                            const FractionCallback& progress = {},
                                            std::shared_ptr<TransferCancellationToken> token = {});
    // The bytes of sourcePath here into target on toServer, through this machine.
    CommandResult streamThroughHere(const QString& sourcePath, const SFTPProvider& toServer,
                                    const QString& target, std::optional<qint64> size,
                                    const FractionCallback& progress, qint64 limitBytesPerSec,
                                    std::shared_ptr<TransferCancellationToken> token) const;
    // A run of ssh executing command on this server, its secret included,
    // for the caller to feed or drain.
    SSHToolRun streamingSSH(const QString& command) const;

private:
    void requireConnection() const;
    void requireAbsent(const QString& path);
    // One run of ssh executing command on the server, its secret included.
    SSHToolRun sshRun(const QString& command) const;
    CommandResult runBatch(const QStringList& commands, std::chrono::seconds idleTimeout) const;
    // Status 0, else permissionDenied(path).
    static void requireSuccess(const CommandResult& result, const QString& path);
    // The sftp batch lines that do lineFor to everything inside folder,
    // contents before their folder; nothing when a folder cannot be listed.
    std::optional<QStringList>
    sftpTreeCommands(const QString& folder,
                     const std::function<QString(const QString&, const FileItem&)>& lineFor) const;
    void removeTreeWithSFTP(const QString& path) const;
    // Whether sftp can enter path (a folder, or a link to one).
    bool isFolderWithSFTP(const QString& path) const;
    void transferWithSFTP(const QStringList& commands, qint64 totalBytes, const FractionCallback& progress,
                          const std::shared_ptr<TransferCancellationToken>& token, const QString& failure,
                          const std::function<QStringList()>& laterCommands = {}) const;
    // Shell mode: the bytes (data, else localPath's) through ssh into a
    // temporary sibling of remotePath, renamed into place only when all
    // arrived.
    CommandResult pipeUpload(const QString& remotePath, const std::optional<QByteArray>& data,
                             const QString& localPath, bool overwrite, const FractionCallback& progress,
                             const std::shared_ptr<TransferCancellationToken>& token) const;
    // Shell mode: find's exact records of the folder's entries; false,
    // having listed nothing, when the server's find lacks -printf.
    bool listWithFind(const QString& path, const QString& trimmed,
                      const std::function<void(const RemoteEntry&)>& deliver);
    // Through the SFTP subsystem, in any mode.
    void listWithSubsystem(const QString& path, const QString& trimmed,
                           const std::function<void(const RemoteEntry&)>& deliver) const;
    FileItem statWithShell(const QString& path);
    // localPath's content written to remotePath as SSHPipe::writingCommand
    // describes, in either mode. Without overwrite, an item at remotePath is
    // alreadyExists.
    void send(const QString& localPath, const QString& remotePath, bool overwrite,
              const FractionCallback& progress, std::shared_ptr<TransferCancellationToken> token);
    // The same in sftp-only mode: a link that cannot be resolved is written
    // through in place, a file with more hard links as linkedWriteWithSFTP
    // says, and the group is the account's.
    void sendWithSFTP(const QString& localPath, const QString& remotePath, bool overwrite,
                      const FractionCallback& progress,
                      const std::shared_ptr<TransferCancellationToken>& token);
    // Replacing whatever is at remotePath, the upload to the temporary
    // sibling runs while another login looks at what is there; false when
    // that is a link or a folder, which need the careful way.
    bool replaceWithSFTP(const QString& localPath, const QString& remotePath, qint64 size,
                         const FractionCallback& progress,
                         const std::shared_ptr<TransferCancellationToken>& token);
    // False, having sent nothing, when path needs no care for its links.
    bool writeLinkedWithSFTP(const QString& localPath, const QString& path, qint64 size,
                             const FractionCallback& progress,
                             const std::shared_ptr<TransferCancellationToken>& token);
    // The batch lines that put the uploaded temporary in place of the
    // linked file at path; nothing when it needs no care.
    QStringList linkedPlacingLines(const QString& localPath, const QString& temporary,
                                   const QString& path) const;
    std::optional<FileItem> statIfAny(const QString& path);
    // The path with every link resolved by the server; nothing for a folder
    // or when the server does not say.
    std::optional<QString> resolvedWithSFTP(const QString& path) const;
    FileItem statWithSFTP(const QString& path) const;
    Existence existenceWithSFTP(const QString& path) const;
    TessalError listingError(const CommandResult& result, const QString& path) const;
    void log(const QString& message) const;

    UserDefaults& m_defaults;
    DiagnosticLog& m_log;
    const std::unique_ptr<SFTPSession> m_session;
    std::atomic<bool> m_shellExecWorks = true;
    // Whether the server's find writes exact records; learnt by the first
    // listing that finds otherwise.
    std::atomic<bool> m_findPrintf = true;
    std::mutex m_toolsMutex;
    QHash<QString, bool> m_availableTools;
};
