#pragma once

#include "TessalCore/core/FileTransferAbility.h"
#include "TessalCore/core/ProviderBase.h"
#include "TessalCore/rackspace/RackspaceConnectionConfig.h"

#include <functional>
#include <memory>
#include <optional>

class Clock;
class HttpClient;
class RackspaceObjectStore;
class RackspaceSession;
class TransferCancellationToken;
class UserDefaults;

// What tests replace: the HTTP client, the clock that dates tokens and
// segment prefixes, the defaults that name the identity host, and the
// segment size.
struct RackspaceProviderEnvironment
{
    HttpClient* http = nullptr;
    const Clock* clock = nullptr;
    UserDefaults* defaults = nullptr;
    std::optional<qint64> segmentSize;
};

// One container of a Rackspace Cloud Files account as a file system. The
// container is a flat set of objects: a pane path is "/" and the object's
// full name, folders are empty objects whose names end in "/", and a
// listing shows every object below a folder at any depth, named by its path
// below it. Login is the identity v2.0 exchange with the API key; the token
// is renewed when a request finds it expired. Copies and moves run on the
// server. Paths with a "." or ".." piece are refused with invalidPath.
class RackspaceProvider final : public ProviderBase, public FileTransferAbility
{
public:
    static const QString kProviderID;
    // The segment length of large uploads, and the size above which a file
    // goes up in segments: 100 MiB.
    static constexpr qint64 segmentSize = 104857600;

    using Fraction = std::function<void(double)>;
    using Environment = RackspaceProviderEnvironment;

    explicit RackspaceProvider(RackspaceConnectionConfig config, Environment environment = {});
    ~RackspaceProvider() override;

    QString scheme() const override { return kProviderID; }
    ProviderTraits traits() const override;

    // The record with the token fields as they stand now.
    RackspaceConnectionConfig connectionConfig() const;

    // A fresh session and one identity exchange; its failure passes on.
    void connect() override;
    // Ends the running requests and forgets the token and storage address.
    void disconnect() override;

    // Every object whose name starts with the path's object name, at every
    // depth, named below it; hidden ones (a name starting with ".") only
    // with includeHidden. Cancelling the stream stops between pages.
    AsyncStream<FileItem> ls(const QString& path, bool includeHidden) override;
    // The folder object "<name>/", written again when it exists.
    void mkdir(const QString& path, bool recursive) override;
    // Server-side copy of exactly one object.
    void cp(const QString& source, const QString& destination, bool overwrite,
            const ProgressCallback& progress) override;
    // Server-side copy of one object as it is stored (a manifest stays a
    // manifest), then the source's deletion.
    void mv(const QString& source, const QString& destination, bool overwrite,
            const ProgressCallback& progress) override;
    // The object and the segments it names; with recursive, every object
    // below the path as a folder first (/docs never takes docs.bak).
    void rm(const QString& path, bool recursive) override;
    QByteArray read(const QString& path) override;
    void write(const QString& path, const QByteArray& data, bool overwrite) override;
    // notFound(path) for any answer but 200.
    FileItem stat(const QString& path) override;
    bool exists(const QString& path) override;
    // 200 yes, 404 no, anything else unknown.
    Existence existence(const QString& path) override;
    // One GET handed on in pieces as they arrive.
    void readStream(const QString& path, const ByteStream::Sink& sink) override;
    // One chunked PUT from source. The server keeps no object from a body cut
    // short; a request the client would have to send again fails instead.
    void writeStream(const QString& path, const ByteStream::Source& source, bool overwrite) override;
    // Names below in containing query as text, at every depth, hidden ones
    // included; reads caseSensitive only.
    AsyncStream<FileItem> search(const QString& query, const QString& in,
                                 const SearchOptions& options) override;
    // Cloud Files has no change events: the stream ends at once.
    AsyncStream<FileSystemEvent> watch(const QString& path) override;
    void unwatch(const QString&) override { }

    // See RackspaceUpload; token null means the thread's bound one.
    void uploadFile(const QString& localPath, const QString& path, bool overwrite, const Fraction& progress,
                    const std::shared_ptr<TransferCancellationToken>& token);
    void downloadToLocal(const QString& path, const QString& localPath,
                         const FileTransferRequest& request) override;
    void uploadFromLocal(const QString& localPath, const QString& path,
                         const FileTransferRequest& request) override;

private:
    // The object, then its segments when this program could have written them.
    void removeObject(const QString& path) const;
    AsyncStream<FileItem> listed(const QString& prefix, std::function<bool(const FileItem&)> wanted) const;

    const Environment m_environment;
    const Clock& m_clock;
    const std::shared_ptr<RackspaceSession> m_session;
    const std::shared_ptr<RackspaceObjectStore> m_store;
};
