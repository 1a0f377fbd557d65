#pragma once

#include "TessalCore/cloud/CloudDriveEnvironment.h"
#include "TessalCore/cloud/SyncFolderPaths.h"
#include "TessalCore/core/CapableProvider.h"
#include "TessalCore/core/FileTransferAbility.h"
#include "TessalCore/core/ProviderBase.h"
#include "TessalCore/core/ShareLinkProvider.h"

#include <QDateTime>
#include <QMutex>

#include <functional>
#include <memory>
#include <optional>

class CloudDriveInterface;
class CloudDriveSession;
class LocalProvider;

// What Google Drive, OneDrive and Dropbox share. The record's
// useCloudStorage fixes the mode for life. In sync-folder mode, once
// connected (or made by fromCloudStorage), every operation goes to a local
// provider with the path translated into the sync folder and every item
// handed out rebuilt with its drive path; no path reaches above the folder.
// The local provider's errors pass unchanged, naming local paths.
// Otherwise the operation takes the vendor's interface branch, which fails
// with connectionFailed "Not connected" and sends nothing without a session
// (also a sync-folder provider not yet connected or disconnected).
// Session and sync folder are snapshots under a mutex.
class CloudDriveProvider : public ProviderBase,
                           public CapableProvider,
                           public ShareLinkProvider,
                           public FileTransferAbility
{
public:
    ~CloudDriveProvider() override;

    ProviderCapabilities capabilities() const override;

    // Sync-folder mode: detects the folder again (nothing is sent).
    // Interface mode: authenticationRequired without a token, then a fresh
    // session and the vendor's one verification request.
    void connect() override;
    // Drops the local provider (its watchers end) or ends the session's
    // requests; never fails.
    void disconnect() override;

    AsyncStream<FileItem> ls(const QString& path, bool includeHidden) override;
    void mkdir(const QString& path, bool recursive) override;
    void cp(const QString& source, const QString& destination, bool overwrite,
            const ProgressCallback& progress) override;
    void mv(const QString& source, const QString& destination, bool overwrite,
            const ProgressCallback& progress) override;
    void rm(const QString& path, bool recursive) override;
    void removeEmptyDirectory(const QString& path) override;
    QByteArray read(const QString& path) override;
    void write(const QString& path, const QByteArray& data, bool overwrite) override;
    FileItem stat(const QString& path) override;
    // Whether stat() succeeds; any failure reads as absence.
    bool exists(const QString& path) override;
    // In interface mode notFound is absence; any other failure unknown.
    Existence existence(const QString& path) override;
    void readStream(const QString& path, const ByteStream::Sink& sink) override;
    void writeStream(const QString& path, const ByteStream::Source& source, bool overwrite) override;
    AsyncStream<FileItem> search(const QString& query, const QString& in,
                                 const SearchOptions& options) override;
    // The local provider's events (with local paths) in sync-folder mode; a
    // stream that ends at once otherwise.
    AsyncStream<FileSystemEvent> watch(const QString& path) override;
    void unwatch(const QString& path) override;

    // Refused in sync-folder mode, whatever its state.
    ShareLink createShareLink(const QString& path, ShareAccessLevel accessLevel) override;
    void revokeShareLink(const QString& path) override;

    void downloadToLocal(const QString& path, const QString& localPath,
                         const FileTransferRequest& request) override;
    void uploadFromLocal(const QString& localPath, const QString& path,
                         const FileTransferRequest& request) override;

protected:
    // What differs between the vendors' frames.
    struct Vendor
    {
        QString providerID;
        QString displayPrefix;
        // connectionFailed's reason when sync-folder connect finds nothing.
        QString syncFolderMissing;
        // The drive's name in the share-link refusal.
        QString apiName;
        // Whether an expiry at or before now refuses an interface connect.
        bool checksExpiry = false;
    };

    // Makes the vendor's interface on the provider's session.
    using InterfaceMaker = std::function<std::shared_ptr<CloudDriveInterface>(
        std::shared_ptr<CloudDriveSession>, const CloudDriveEnvironment&)>;

    CloudDriveProvider(Vendor vendor, const QString& account, std::optional<QString> accessToken,
                       std::optional<QDateTime> tokenExpiry, bool useCloudStorage,
                       CloudDriveEnvironment environment, const InterfaceMaker& makeInterface);

    // Installs the local provider for a folder found outside connect().
    void adoptSyncFolder(const QString& folder);

    // The vendor's sync folder in home, if any.
    virtual std::optional<QString> detectSyncFolder(const QString& home) const = 0;

private:
    struct SyncFolder
    {
        std::shared_ptr<LocalProvider> local;
        SyncFolderPaths paths;
    };

    // The local provider and folder when the dispatch rule picks the sync
    // folder.
    std::optional<SyncFolder> syncFolder() const;
    AsyncStream<FileItem> forwarded(const SyncFolder& folder, AsyncStream<FileItem> local) const;
    // The listing of the interface run on the I/O pool; a stream whose
    // interface is gone by then ends with providerNotAvailable.
    AsyncStream<FileItem> interfaceStream(std::function<QList<FileItem>(CloudDriveInterface&)> work) const;
    // The home folder searched for sync folders.
    QString home() const;

    const Vendor m_vendor;
    const std::optional<QString> m_accessToken;
    const std::optional<QDateTime> m_tokenExpiry;
    const bool m_useCloudStorage;
    const CloudDriveEnvironment m_environment;
    const std::shared_ptr<CloudDriveSession> m_session;
    const std::shared_ptr<CloudDriveInterface> m_interface;
    mutable QMutex m_mutex;
    std::shared_ptr<LocalProvider> m_local;
    std::optional<QString> m_syncFolderPath;
};
