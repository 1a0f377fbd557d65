#pragma once

#include "TessalCore/core/FileTransferAbility.h"
#include "TessalCore/core/ProviderBase.h"
#include "TessalCore/core/ShareLinkProvider.h"
#include "TessalCore/core/TimedShareLinkAbility.h"
#include "TessalCore/s3/S3ConnectionConfig.h"
#include "TessalCore/s3/S3MetadataCache.h"

#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class Clock;
class DiagnosticLog;
class HttpClient;
class S3Client;
class TransferCancellationToken;
class UserDefaults;

// What tests replace: the HTTP client, the clock that signs, the SSO portal,
// the defaults that keep unfinished uploads and the diagnostic log.
struct S3ProviderEnvironment
{
    HttpClient* http = nullptr;
    const Clock* clock = nullptr;
    std::optional<QUrl> ssoPortal;
    UserDefaults* defaults = nullptr;
    DiagnosticLog* log = nullptr;
};

// One bucket of an S3-compatible store as a file system. Folders are key
// prefixes ending in "/"; the key of a path is the path with one leading
// "/" removed. Every operation but exists, watch, unwatch and
// revokeShareLink fails with connectionFailed("Not connected") until
// connect() succeeded. What the server refuses comes as S3Error, except a
// missing object, which read and stat report as notFound(path); listings
// end with unknown() around the server's error.
class S3Provider final : public ProviderBase,
                         public ShareLinkProvider,
                         public TimedShareLinkAbility,
                         public FileTransferAbility
{
public:
    static const QString kProviderID;
    // The lifetime of the links createShareLink makes: 24 hours.
    static constexpr qint64 defaultPresignedExpiration = TimedShareLinkAbility::defaultLifetime;
    // A file at least this large goes up in parts.
    static constexpr qint64 multipartThreshold = 64 * 1024 * 1024;
    // A recorded upload this old is given up when the provider connects.
    static constexpr qint64 unfinishedUploadLifetime = 7 * 24 * 3600;

    using Fraction = std::function<void(double)>;

    using Environment = S3ProviderEnvironment;

    explicit S3Provider(S3ConnectionConfig config, QString rootPath = QStringLiteral("/"),
                        Environment environment = {});
    ~S3Provider() override;

    QString scheme() const override { return kProviderID; }
    // Share links with a lifetime the user chooses.
    ProviderTraits traits() const override;
    // Another S3Provider of the same connection record.
    bool sharesStorageWith(const TessalProvider& other) const override;

    const S3ConnectionConfig& connectionConfig() const { return m_config; }

    // Credentials from the single sign-on login of an SSO profile, the
    // shared files for another named profile, else the static keys; then
    // one HeadBucket. Throws connectionFailed("Failed to access bucket: ...")
    // or, under SSO, the sentence that says how to log in again. Then gives
    // up, in the background, this bucket's recorded uploads a week old (on
    // the process's own defaults; with an environment's own, call
    // abortExpiredUploads()).
    void connect() override;
    void disconnect() override;

    AsyncStream<FileItem> ls(const QString& path, bool includeHidden) override;
    // A zero-byte marker whose key ends in "/".
    void mkdir(const QString& path, bool recursive) override;
    // One server-side copy of one key (CopyObject; beyond 5 GiB, which one
    // CopyObject refuses, part by part). A source ending in "/" is a
    // folder: every key below it is copied to the same name below the
    // destination, one CopyObject each, progress counting them and their
    // bytes; copying only its marker would leave the folder's content behind.
    void cp(const QString& source, const QString& destination, bool overwrite,
            const ProgressCallback& progress) override;
    // The forms with a token run their request under it (a null token: the
    // thread's bound one, as for the forms without): a cancel ends the
    // request on the wire and throws operationCancelled; one cancelled
    // before the start sends nothing.
    void cp(const QString& source, const QString& destination, bool overwrite,
            const ProgressCallback& progress, const std::shared_ptr<TransferCancellationToken>& token);
    // The copy, then the source's deletion: a folder's keys are deleted only
    // once every one of them has been copied.
    void mv(const QString& source, const QString& destination, bool overwrite,
            const ProgressCallback& progress) override;
    // With recursive and a path ending in "/", every key below it; keys the
    // server refused end it with partiallyCompleted naming their paths.
    void rm(const QString& path, bool recursive) override;
    QByteArray read(const QString& path) override;
    QByteArray read(const QString& path, const std::shared_ptr<TransferCancellationToken>& token);
    void write(const QString& path, const QByteArray& data, bool overwrite) override;
    // Under a rate cap bound to the thread the body goes in paced 1 MiB chunks.
    void write(const QString& path, const QByteArray& data, bool overwrite,
               const std::shared_ptr<TransferCancellationToken>& token);

    // One local file to the object at path: one request below
    // multipartThreshold, else a multipart upload, resumable (see
    // S3MultipartUpload) when asked. progress gets the fraction sent, from
    // any thread.
    void uploadFile(const QString& localPath, const QString& path, bool overwrite, bool resumable,
                    const Fraction& progress, const std::shared_ptr<TransferCancellationToken>& token);
    // The object at path to localPath through "<localPath>.qmpart", which
    // outlives a failed or cancelled attempt: the next one fetches only the
    // rest, as long as the object (endpoint, bucket, key, ETag, size) is
    // still the same. Without overwrite an existing localPath throws
    // alreadyExists(localPath) at the end; with it, it is replaced in one
    // rename.
    void downloadFileResumable(const QString& path, const QString& localPath, bool overwrite,
                               const Fraction& progress,
                               const std::shared_ptr<TransferCancellationToken>& token);
    // downloadFileResumable() and uploadFile() under the bound token: a
    // download always goes through its partial file.
    void downloadToLocal(const QString& path, const QString& localPath,
                         const FileTransferRequest& request) override;
    void uploadFromLocal(const QString& localPath, const QString& path,
                         const FileTransferRequest& request) override;

    // "<endpoint or aws:region>|<bucket>|<key>": what ties a resumable
    // upload or a partial download to this object.
    QString resumeKey(const QString& key) const;
    // Aborts this bucket's recorded uploads that are unfinishedUploadLifetime
    // old; keeps one the server still lists after a failed abort.
    void abortExpiredUploads();
    // HeadObject, remembered until the object is written, copied over,
    // moved or deleted through this provider.
    FileItem stat(const QString& path) override;
    // A folder path (ending in "/") exists when a key lies below it; a file
    // path when HeadObject finds it or, failing that, when keys lie below
    // it as a folder. Never fails.
    bool exists(const QString& path) override;
    Existence existence(const QString& path) override;
    // Names below in containing query; reads caseSensitive and maxResults.
    AsyncStream<FileItem> search(const QString& query, const QString& in,
                                 const SearchOptions& options) override;
    // S3 has no change events: the stream ends at once.
    AsyncStream<FileSystemEvent> watch(const QString& path) override;
    void unwatch(const QString&) override { }

    struct PresignedLink
    {
        QUrl url;
        QDateTime expiresAt;
    };
    // A GET address of the object, signed for this connection's endpoint
    // (path-style for custom endpoints); it never outlives the credentials
    // that signed it, so expiresAt may come before the asked lifetime.
    PresignedLink generatePresignedURL(const QString& path, double expiresIn);
    // Viewer links only, for defaultPresignedExpiration.
    ShareLink createShareLink(const QString& path, ShareAccessLevel accessLevel) override;
    void revokeShareLink(const QString& path) override;
    // A presigned link for lifetime seconds, or less where the credentials end sooner.
    ShareLink createTimedShareLink(const QString& path, double lifetime) override;

    // Whether the profile of the config file is a single sign-on one.
    static bool isSSOProfile(const QString& name);

    S3MetadataCache& metadataCache() { return m_metadataCache; }

private:
    std::shared_ptr<const S3Client> client() const;
    UserDefaults& defaults() const;
    DiagnosticLog& log() const;
    static QString resumeKeyOf(const S3ConnectionConfig& config, const QString& key);
    static void sweepExpiredUploads(const S3Client& connection, const S3ConnectionConfig& config,
                                    UserDefaults& defaults, DiagnosticLog& log);
    Existence lookFor(const S3Client& client, const QString& key);
    // One CopyObject, or a multipart copy for a source beyond its limit.
    void copyObject(const S3Client& client, const QString& sourceKey, const QString& destinationKey,
                    qint64 size) const;
    void copyFolder(const S3Client& client, const QString& source, const QString& destination,
                    const ProgressCallback& progress,
                    const std::shared_ptr<TransferCancellationToken>& token);

    const S3ConnectionConfig m_config;
    const Environment m_environment;
    mutable std::mutex m_mutex;
    std::shared_ptr<const S3Client> m_client;
    S3MetadataCache m_metadataCache;
};
