#pragma once

#include "TessalCore/core/ShareLinkProvider.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/s3/S3ConnectionConfig.h"
#include "TessalCore/s3/S3MetadataCache.h"

#include <QUrl>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class Clock;
class HttpClient;
class S3Client;

// What tests replace: the HTTP client, the clock that signs, the SSO portal.
struct S3ProviderEnvironment
{
    HttpClient* http = nullptr;
    const Clock* clock = nullptr;
    std::optional<QUrl> ssoPortal;
};

// One bucket of an S3-compatible store as a file system. Folders are key
// prefixes ending in "/"; the key of a path is the path with one leading
// "/" removed. Every operation but exists, watch, unwatch and
// revokeShareLink fails with connectionFailed("Not connected") until
// connect() succeeded. What the server refuses comes as S3Error, except a
// missing object, which read and stat report as notFound(path); listings
// end with unknown() around the server's error.
class S3Provider : public TessalProvider, public ShareLinkProvider
{
public:
    static const QString kProviderID;
    // The lifetime of the links createShareLink makes: 24 hours.
    static constexpr qint64 defaultPresignedExpiration = 86400;

    using Environment = S3ProviderEnvironment;

    explicit S3Provider(S3ConnectionConfig config, QString rootPath = QStringLiteral("/"),
                        Environment environment = {});
    ~S3Provider() override;

    QString providerID() const override { return kProviderID; }
    // "S3: " and the bucket.
    QString displayName() const override;
    QString rootPath() const override { return m_rootPath; }
    bool isConnected() const override { return m_isConnected; }
    QString scheme() const override { return kProviderID; }

    const S3ConnectionConfig& connectionConfig() const { return m_config; }

    // Credentials from the single sign-on login of an SSO profile, the
    // shared files for another named profile, else the static keys; then
    // one HeadBucket. Throws connectionFailed("Failed to access bucket: ...")
    // or, under SSO, the sentence that says how to log in again.
    void connect() override;
    void disconnect() override;

    AsyncStream<FileItem> ls(const QString& path, bool includeHidden) override;
    // A zero-byte marker whose key ends in "/".
    void mkdir(const QString& path, bool recursive) override;
    // One server-side CopyObject of one key.
    void cp(const QString& source, const QString& destination, bool overwrite,
            const ProgressCallback& progress) override;
    void mv(const QString& source, const QString& destination, bool overwrite,
            const ProgressCallback& progress) override;
    // With recursive and a path ending in "/", every key below it.
    void rm(const QString& path, bool recursive) override;
    QByteArray read(const QString& path) override;
    void write(const QString& path, const QByteArray& data, bool overwrite) override;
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

    // Whether the profile of the config file is a single sign-on one.
    static bool isSSOProfile(const QString& name);

    S3MetadataCache& metadataCache() { return m_metadataCache; }

private:
    std::shared_ptr<const S3Client> client() const;
    Existence lookFor(const S3Client& client, const QString& key);

    const S3ConnectionConfig m_config;
    const QString m_rootPath;
    const Environment m_environment;
    std::atomic<bool> m_isConnected = false;
    mutable std::mutex m_mutex;
    std::shared_ptr<const S3Client> m_client;
    S3MetadataCache m_metadataCache;
};
