#pragma once

#include "TessalCore/core/FileTransferAbility.h"
#include "TessalCore/core/ProviderBase.h"
#include "TessalCore/ftp/FTPConnectionConfig.h"
#include "TessalCore/ftp/FTPCurlTools.h"

#include <atomic>
#include <functional>
#include <memory>

class FTPCurlRunner;
class FTPLister;
class FTPUploader;
class UserDefaults;

// An FTP or FTPS server, reached by running curl once per request: no
// connection stays open between operations, so a server that went away is
// noticed by the next one. Every operation but exists, watch and unwatch
// fails with connectionFailed("Not connected") until connect() succeeded.
// Paths are absolute server paths.
class FTPProvider final : public ProviderBase, public FileTransferAbility
{
public:
    static const QString kProviderID;

    // Runs nothing. defaults: the shared ones when null; they hold the host's
    // file-name encoding and the hosts allowed credential uploads.
    explicit FTPProvider(FTPConnectionConfig config = {}, QString rootPath = QStringLiteral("/"),
                         FTPCurlTools tools = {}, UserDefaults* defaults = nullptr);
    ~FTPProvider() override;

    QString scheme() const override { return kProviderID; }
    // A login server that keeps names as sent.
    ProviderTraits traits() const override;
    // Another FTPProvider of the same connection record.
    bool sharesStorageWith(const TessalProvider& other) const override;
    std::optional<ServerLogin> serverLogin() const override;

    FTPConnectionConfig connectionConfig() const { return m_config; }

    // Lists "/" as a login test. Throws connectionFailed with curl's message
    // (or "FTP connection failed"), or for a host name that a URL would
    // read as more than a host; a failed connect changes nothing.
    void connect() override;
    // Only marks the provider unconnected.
    void disconnect() override;

    // The folder by MLSD or LIST. Ends with connectionFailed,
    // permissionDenied, authenticationRequired or notFound(path).
    AsyncStream<FileItem> ls(const QString& path, bool includeHidden) override;
    // One MKD; with recursive, missing parents are made first. Any refusal
    // is permissionDenied(path).
    void mkdir(const QString& path, bool recursive) override;
    // read() then write(): files only, through this computer's memory.
    void cp(const QString& source, const QString& destination, bool overwrite,
            const ProgressCallback& progress) override;
    // RNFR/RNTO. Without overwrite, an existing destination is
    // alreadyExists; a refusal is permissionDenied(source).
    void mv(const QString& source, const QString& destination, bool overwrite,
            const ProgressCallback& progress) override;
    // DELE or RMD (depth-first with recursive); any refusal, also of a
    // missing path, is permissionDenied(path).
    void rm(const QString& path, bool recursive) override;
    // The whole file; notFound(path) on any failure.
    QByteArray read(const QString& path) override;
    // Through a 0600 file in the private temp folder, stored as upload()
    // stores; a refusal is permissionDenied(path).
    void write(const QString& path, const QByteArray& data, bool overwrite) override;
    // From the parent's listing; notFound(path) on any failure, also for "/".
    FileItem stat(const QString& path) override;
    bool exists(const QString& path) override;
    // Names containing the query, walked folder by folder; folders that
    // cannot be listed are skipped.
    AsyncStream<FileItem> search(const QString& query, const QString& in,
                                 const SearchOptions& options) override;
    // FTP has no change events: the stream ends at once.
    AsyncStream<FileSystemEvent> watch(const QString& path) override;
    void unwatch(const QString&) override { }

    // The transfers of the transfer engine: curl streams between the local
    // file and the server, under the thread's transfer token (pause, resume,
    // cancel) and throttle (read once). progress gets fractions 0...1 on
    // the calling thread, and a last 1.0.
    //
    // A download writes "<localPath>.qmpart" (see PartialFiles), marked as
    // this server file's, and renames it to localPath only once complete: a
    // failed or cancelled download leaves an existing file untouched and its
    // partial file to be continued by the next attempt for the same file,
    // while a partial file of anything else starts afresh. Without overwrite
    // a file that appeared at localPath meanwhile is kept (alreadyExists).
    // Throws connectionFailed ("Download failed"), operationCancelled.
    void download(const QString& remotePath, const QString& localPath,
                  const std::function<void(double)>& progress = {}, bool overwrite = true);
    // Over plain FTP a file that looks like a credential is refused with
    // permissionDenied (see FTPCredentialGuard) unless the host is allowed.
    // The old file stays whole until the new one has arrived, with its mode
    // kept (see FTPUploader); a cancelled upload leaves nothing behind.
    // Without overwrite an existing file is alreadyExists, nothing replaced.
    // Throws connectionFailed ("Upload failed"), operationCancelled.
    void upload(const QString& localPath, const QString& remotePath,
                const std::function<void(double)>& progress = {}, bool overwrite = true);
    // download() and upload(): a download always resumes its partial file.
    void downloadToLocal(const QString& remotePath, const QString& localPath,
                         const FileTransferRequest& request) override;
    void uploadFromLocal(const QString& localPath, const QString& remotePath,
                         const FileTransferRequest& request) override;

private:
    void requireConnection() const;
    void removeRecursively(const QString& path, bool recursive);

    const FTPConnectionConfig m_config;
    UserDefaults& m_defaults;
    // Shared with the listing and search streams, which may outlive a call.
    std::shared_ptr<FTPCurlRunner> m_runner;
    std::shared_ptr<FTPLister> m_lister;
    std::shared_ptr<FTPUploader> m_uploader;
};
