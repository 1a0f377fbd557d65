#pragma once

#include "TessalCore/core/FileTransferAbility.h"
#include "TessalCore/core/ProviderBase.h"
#include "TessalCore/webdav/WebDAVConnectionConfig.h"
#include "TessalCore/webdav/WebDAVUpload.h"

#include <memory>
#include <mutex>
#include <optional>

class HttpClient;
class WebDAVSession;
struct WebDAVSessionCall;

// What tests replace: the HTTP client (one that trusts a test CA).
struct WebDAVProviderEnvironment
{
    HttpClient* http = nullptr;
};

// One WebDAV server (http or https, Basic or Digest, at its root or below a
// base path) as a file system. Paths start at the base address. Every
// operation but exists, existence, watch and unwatch fails with
// connectionFailed("Not connected") until connect() succeeded; disconnect()
// ends the requests in flight. Listings and searches leave out entries whose
// name cannot be a file name here (a control character, "/", "." or "..").
class WebDAVProvider final : public ProviderBase, public FileTransferAbility
{
public:
    static const QString kProviderID;
    using Environment = WebDAVProviderEnvironment;

    explicit WebDAVProvider(WebDAVConnectionConfig config, QString rootPath = QStringLiteral("/"),
                            Environment environment = {});
    ~WebDAVProvider() override;

    ProviderTraits traits() const override;
    // Another WebDAVProvider of an equal connection record: COPY and MOVE
    // serve between them.
    bool sharesStorageWith(const TessalProvider& other) const override;

    WebDAVConnectionConfig connectionConfig() const { return m_config; }

    // Checks the address, then one PROPFIND of "/" at depth 0. Throws
    // connectionFailed("Invalid URL: ...") or ("Failed to connect: " and the
    // PROPFIND's error).
    void connect() override;
    void disconnect() override;

    AsyncStream<FileItem> ls(const QString& path, bool includeHidden) override;
    // Recursive: a PROPFIND and, for a missing level, a MKCOL per level.
    void mkdir(const QString& path, bool recursive) override;
    // COPY and MOVE on the server; a folder goes with its content.
    void cp(const QString& source, const QString& destination, bool overwrite,
            const ProgressCallback& progress) override;
    void mv(const QString& source, const QString& destination, bool overwrite,
            const ProgressCallback& progress) override;
    // Without recursive, a folder that holds anything is refused with
    // notAFile(path) before the DELETE.
    void rm(const QString& path, bool recursive) override;
    QByteArray read(const QString& path) override;
    // A PUT beside the item, then a MOVE onto it (WebDAVUpload); without
    // overwrite nothing that is there or arrives meanwhile is replaced, and
    // a folder is never replaced by a file.
    void write(const QString& path, const QByteArray& data, bool overwrite) override;
    FileItem stat(const QString& path) override;
    bool exists(const QString& path) override;
    // PROPFIND at depth 0: found, 404, or unknown with the failure.
    Existence existence(const QString& path) override;
    // The GET's body as it arrives.
    void readStream(const QString& path, const ByteStream::Sink& sink) override;
    // A chunked PUT of the pieces as they come, placed as write() places
    // its bytes. A request that the client would have to send again (a
    // challenge, a closed connection) fails, since the pieces cannot be had
    // twice.
    void writeStream(const QString& path, const ByteStream::Source& source, bool overwrite) override;
    // Names containing query; reads recursive, caseSensitive and maxResults.
    AsyncStream<FileItem> search(const QString& query, const QString& in,
                                 const SearchOptions& options) override;
    // WebDAV has no change events: the stream ends at once.
    AsyncStream<FileSystemEvent> watch(const QString& path) override;
    void unwatch(const QString&) override { }

    // readStream() into a file put in place once complete; with resume,
    // into the partial file (PartialFiles) of this URL, size and ETag (or
    // Last-Modified), whose bytes a later attempt keeps, asking for the
    // rest with Range and If-Range. A whole file in answer starts it over.
    void downloadToLocal(const QString& path, const QString& localPath,
                         const FileTransferRequest& request) override;
    // A PUT with the file's length, read from disk as it is sent, placed as
    // write() places its bytes.
    void uploadFromLocal(const QString& localPath, const QString& path,
                         const FileTransferRequest& request) override;

private:
    std::shared_ptr<WebDAVSession> session() const;
    // The session of a connected provider, else connectionFailed("Not connected").
    std::shared_ptr<WebDAVSession> connectedSession() const;
    // The operations' shared rule: send, then judge the status.
    // COPY or MOVE; no Depth header, so a folder goes whole.
    void copyOnServer(const QByteArray& method, const QString& source, const QString& destination,
                      bool overwrite);
    // downloadToLocal() without resume, and with it.
    void downloadStaged(const QString& path, const QString& localPath, const FileTransferRequest& request);
    void downloadResumable(const QString& path, const QString& localPath, const FileTransferRequest& request);
    // The upload of write(), writeStream() and uploadFromLocal().
    void put(const QString& path, const WebDAVUpload::BodyMaker& body, bool overwrite);

    const WebDAVConnectionConfig m_config;
    HttpClient& m_http;
    mutable std::mutex m_mutex;
    std::shared_ptr<WebDAVSession> m_session;
};
