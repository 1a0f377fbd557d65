/*
 * Carries out a storage provider's file operations as WebDAV requests over HTTP. connect() must
 * succeed first: it stores a session and probes it, and until then connectedSession() throws. An
 * operation takes its own shared pointer to the session, sends a call with a sink that receives
 * the reply's body, and turns a refusing status into a TessalError through propfind() or judge().
 * Listing, stat, search and the existence checks rest on propfind(), while write, writeStream and
 * uploadFromLocal meet in put(). Downloads either stream through a staged file or continue a
 * partial one. m_mutex guards only the session pointer and is not held during requests.
 */
#include "TessalCore/webdav/WebDAVProvider.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/RemoteNames.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/HttpAbort.h"
#include "TessalCore/http/HttpBufferSink.h"
#include "TessalCore/http/HttpClient.h"
#include "TessalCore/http/HttpFileRangeBody.h"
#include "TessalCore/http/HttpReplyLimit.h"
#include "TessalCore/http/HttpStreamBody.h"
#include "TessalCore/local/PartialFile.h"
#include "TessalCore/local/StagedFileWriter.h"
#include "TessalCore/platform/PlatformError.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/webdav/WebDAVDownloadSink.h"
#include "TessalCore/webdav/WebDAVSession.h"
#include "TessalCore/webdav/WebDAVStatus.h"
#include "TessalCore/webdav/WebDAVUpload.h"
#include "TessalCore/webdav/WebDAVXMLParser.h"

#include <QScopeGuard>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const QString WebDAVProvider::kProviderID = QStringLiteral("webdav");

namespace {

// Sent with every PROPFIND, whatever its depth, so a look-up of one item and a listing ask for the
// same properties and their entries can be compared.
const QByteArray kPropfindBody = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                                   "<D:propfind xmlns:D=\"DAV:\">\n"
                                                   "    <D:prop>\n"
                                                   "        <D:displayname/>\n"
                                                   "        <D:getcontentlength/>\n"
                                                   "        <D:getlastmodified/>\n"
                                                   "        <D:creationdate/>\n"
                                                   "        <D:resourcetype/>\n"
                                                   "        <D:getcontenttype/>\n"
                                                   "    </D:prop>\n"
                                                   "</D:propfind>");

QString displayNameOf(const WebDAVConnectionConfig& config)
{
    const std::optional<QUrl> url = config.baseURL();
    return url ? QStringLiteral("WebDAV: ") + url->host() : QStringLiteral("WebDAV");
}

TessalError notConnected()
{
    return TessalError::connectionFailed(QStringLiteral("Not connected"));
}

// A path as entries name it: one leading "/", no trailing one but for "/".
QString trimmed(const QString& path)
{
    // "docs//" becomes "/docs", and an empty path becomes "/". Only trailing slashes are dropped,
    // so repeated ones elsewhere in the path stay.
    QString result = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
    while (result.size() > 1 && result.endsWith(QLatin1Char('/')))
        result.chop(1);
    return result;
}

QString childPath(const QString& folder, const QString& name)
{
    // The folder must already be in trimmed form. "/" is the one folder that ends in a slash, so
    // joining it like the others would give "//a" instead of "/a".
    return folder == QLatin1String("/") ? QLatin1Char('/') + name : folder + QLatin1Char('/') + name;
}

// Reads a 207 reply's body as it arrives, so the entries are ready when
// its last byte is; the body of any other status is not read, and ends
// the request once it is longer than any refusal's.
class MultistatusSink : public HttpBodySink
{
public:
    explicit MultistatusSink(const WebDAVAddress& address)
        : m_parser(address)
    {
    }
    void begin(int statusCode, const HttpHeaders&) override { m_status = statusCode; }
    void write(const char* data, qsizetype size) override
    {
        // The status from begin() decides where the bytes go, so it has to arrive before the first
        // write. Bytes of other replies are only counted, across all writes, until their sum
        // passes the limit.
        if (m_status == 207)
            m_parser.addData(QByteArrayView(data, size));
        else if ((m_ignored += size) > HttpReplyLimit::keptBody)
            throw HttpReplyLimit::exceeded();
    }
    // Finishes the parser, so it may be called only after the request has returned and the status
    // was 207.
    std::vector<FileItem> entries() { return m_parser.finish(); }

private:
    WebDAVXMLParser m_parser;
    int m_status = 0;
    qsizetype m_ignored = 0;
};

// Sends one PROPFIND and returns its entries as the server gave them, the asked path's own entry
// included. Depth 0 asks for the path alone, depth 1 also for its direct children. An abort
// handle, if given, lets another thread end the request.
std::vector<FileItem> propfind(WebDAVSession& session, const QString& path, int depth,
                               const std::shared_ptr<HttpAbort>& abort = nullptr)
{
    WebDAVSession::Call call;
    call.method = "PROPFIND";
    call.path = path;
    call.headers.set("Depth", QByteArray::number(depth));
    call.headers.set("Content-Type", "application/xml");
    call.body = kPropfindBody;
    call.abort = abort;
    MultistatusSink sink(session.address());
    const HttpResponse response = session.send(call, sink);
    // Only 207 carries entries. Another success status such as 200 ends in the default branch as a
    // failure, since the sink has parsed nothing for it.
    switch (response.statusCode) {
    case 207: return sink.entries();
    case 401:
    case 403: throw TessalError::permissionDenied(path);
    case 404: throw TessalError::notFound(path);
    default:
        throw TessalError::connectionFailed(QStringLiteral("PROPFIND failed with status ")
                                            + QString::number(response.statusCode));
    }
}

// The entries of a folder's depth-1 reply that are its children: not the
// folder itself (the entry with its path, else the first), and only names
// that can stand in one path component right below it. A path the reply
// names twice is one item, as its first entry says, like a look-up of it.
std::vector<FileItem> childrenOf(std::vector<FileItem> entries, const QString& folder)
{
    const QString target = trimmed(folder);
    auto own = std::find_if(entries.begin(), entries.end(),
                            [&](const FileItem& item) { return item.path() == target; });
    // A server may name the folder by another path than the one asked for; its first entry is then
    // taken as the folder. With no entries at all, own equals end() and the loop below does not
    // run.
    if (own == entries.end())
        own = entries.begin();
    std::vector<FileItem> children;
    children.reserve(entries.size());
    // Sized for every entry, and each path hashed once, by its insertion.
    QSet<QString> seen;
    seen.reserve(qsizetype(entries.size()));
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it == own || !RemoteNames::isSafeComponent(it->name()))
            continue;
        // For the folder "/docs", an entry "/docs/a/b" named "b" is compared with "/docs/b" and
        // dropped, so nothing from deeper down or from outside the folder gets through.
        if (it->path() != childPath(target, it->name()))
            continue;
        // An insertion that leaves the size unchanged met a path already seen. Rejected entries
        // never get this far, so they cannot displace a later valid one.
        const qsizetype seenBefore = seen.size();
        seen.insert(it->path());
        if (seen.size() == seenBefore)
            continue;
        // Moving the item out is fine only because its path was copied into the set before and the
        // loop does not look at this entry again.
        children.push_back(std::move(*it));
    }
    return children;
}

// Throws if WebDAVStatus finds the status to be a failure for this method, and returns otherwise.
// The destination is given only for COPY and MOVE, which concern two paths.
void judge(const HttpResponse& response, const QByteArray& method, const QString& path,
           const QString& destination = {})
{
    if (std::optional<TessalError> failure
        = WebDAVStatus::failure(method, response.statusCode, path, destination))
        throw *failure;
}

// Whatever a transfer's request threw once its token is cancelled reads as
// the cancel.
template <typename Work> void underBoundToken(Work work)
{
    // The token is fetched once, so the checks before and after the work look at the same one.
    // Without a token the work simply runs and its errors pass through unchanged.
    const std::shared_ptr<TransferCancellationToken> token = TransferCancellationToken::current();
    if (token && token->isCancelled())
        throw TessalError::operationCancelled();
    try {
        work();
    } catch (...) {
        // An aborted request may surface as a connection error or something else, so the token,
        // not the exception's type, decides. Work that completes in spite of a late cancel counts
        // as done.
        if (token && token->isCancelled())
            throw TessalError::operationCancelled();
        throw;
    }
}

// Hands a GET's body on in pieces once the status says it is the file's.
class PieceSink : public HttpBodySink
{
public:
    // Keeps a reference to the caller's sink, which must outlive this object.
    explicit PieceSink(const ByteStream::Sink& sink)
        : m_sink(sink)
    {
    }
    void begin(int statusCode, const HttpHeaders&) override { m_status = statusCode; }
    void write(const char* data, qsizetype size) override
    {
        // The body of an error reply must not reach the caller as file content; the status itself
        // is judged after the request has ended.
        if (m_status != 200)
            return;
        // Splits what arrived into pieces of at most chunkBytes, each a copy of its own: two and a
        // half chunks give two full pieces and one half piece.
        for (qsizetype at = 0; at < size; at += ByteStream::chunkBytes)
            m_sink(QByteArray(data + at, std::min(ByteStream::chunkBytes, size - at)));
    }

private:
    const ByteStream::Sink& m_sink;
    int m_status = 0;
};

// A local file's bytes as sent, counted for the transfer's progress.
class CountedFileBody : public HttpFileRangeBody
{
public:
    CountedFileBody(const QString& path, qint64 size, std::function<void(double)> progress)
        : HttpFileRangeBody(path, 0, size)
        , m_progress(std::move(progress))
    {
    }
    qint64 read(char* data, qint64 maxSize) override
    {
        const qint64 count = HttpFileRangeBody::read(data, maxSize);
        // A read gives zero at the end and may give a negative count on failure; neither may
        // change the sum.
        m_sent = count > 0 ? m_sent + count : m_sent;
        // An empty file would divide by zero, so it reports nothing here; uploadFromLocal reports
        // 1.0 at its end. With 250 of 1000 bytes read, the value is 0.25.
        if (m_progress && size() > 0)
            m_progress(double(m_sent) / double(size()));
        return count;
    }
    void restart() override
    {
        HttpFileRangeBody::restart();
        // The body is read from its start again, so a count that went on would pass the file's
        // size and report more than 1.0.
        m_sent = 0;
    }

private:
    std::function<void(double)> m_progress;
    qint64 m_sent = 0;
};

// What tells one version of a file from another, as a HEAD gives it: a
// strong ETag, else Last-Modified; a weak ETag cannot guard a range.
QByteArray validatorOf(const HttpHeaders& headers)
{
    const QByteArray etag = headers.value("ETag").trimmed();
    // A reply with the ETag W/"5" falls through to Last-Modified. If that is missing too, the
    // result is empty, which makes downloadResumable start from the first byte.
    if (!etag.isEmpty() && !etag.startsWith("W/"))
        return etag;
    return headers.value("Last-Modified").trimmed();
}

}  // namespace

// The base class is initialised before the members, so displayNameOf() reads config while it is
// still whole; only then is it moved into m_config.
WebDAVProvider::WebDAVProvider(WebDAVConnectionConfig config, QString rootPath, Environment environment)
    : ProviderBase(kProviderID, displayNameOf(config), std::move(rootPath))
    , m_config(std::move(config))
    , m_http(environment.http ? *environment.http : HttpClient::shared())
{
}

WebDAVProvider::~WebDAVProvider() = default;

ProviderTraits WebDAVProvider::traits() const
{
    ProviderTraits traits;
    traits.keepsNamesAsSent = true;
    return traits;
}

// Two providers share storage if their connection settings are equal, even with different sessions
// or root paths. A provider of another type fails the cast and gives false.
bool WebDAVProvider::sharesStorageWith(const TessalProvider& other) const
{
    const auto* server = dynamic_cast<const WebDAVProvider*>(&other);
    return server && server->m_config == m_config;
}

// Returns a copy of the shared pointer, so a disconnect() on another thread can cancel the
// session's requests but not destroy it under a running operation.
std::shared_ptr<WebDAVSession> WebDAVProvider::session() const
{
    std::lock_guard lock(m_mutex);
    if (!m_session)
        throw notConnected();
    return m_session;
}

// The flag matters besides the pointer: connect() stores its session before the probe has
// succeeded, and file operations must not use it until then.
std::shared_ptr<WebDAVSession> WebDAVProvider::connectedSession() const
{
    if (!isConnected())
        throw notConnected();
    return session();
}

void WebDAVProvider::connect()
{
    const std::optional<WebDAVAddress> address = WebDAVAddress::parse(m_config.url);
    if (!address)
        throw TessalError::connectionFailed(QStringLiteral("Invalid URL: ") + m_config.url);
    std::optional<HttpCredentials> credentials;
    // Without a username the session gets no credentials at all. A missing password is sent on as
    // an empty one.
    if (!m_config.username.isEmpty()) {
        credentials = HttpCredentials::forUrl(address->base(), m_config.username,
                                              m_config.password.value_or(QString()));
        // The user typed an http address: Basic over it is their choice.
        credentials->allowBasicOverPlainHttp = !address->origin().isTls();
    }
    auto fresh = std::make_shared<WebDAVSession>(m_http, *address, std::move(credentials));
    {
        // The session is stored before the probe so that disconnect() can find it and cancel a
        // probe that hangs.
        std::lock_guard lock(m_mutex);
        m_session = fresh;
    }
    try {
        // A depth-0 PROPFIND of the root shows whether the server answers, speaks WebDAV and
        // accepts the credentials, without listing anything.
        propfind(*fresh, QStringLiteral("/"), 0);
    } catch (const TessalError& error) {
        fresh->cancelAll();
        {
            std::lock_guard lock(m_mutex);
            // While the probe ran, disconnect() or another connect() may have changed m_session;
            // only the session made here may be removed.
            if (m_session == fresh)
                m_session.reset();
        }
        throw TessalError::connectionFailed(QStringLiteral("Failed to connect: ") + error.errorDescription());
    }
    setConnected(true);
}

void WebDAVProvider::disconnect()
{
    std::shared_ptr<WebDAVSession> ending;
    {
        std::lock_guard lock(m_mutex);
        // Takes the session out under the lock but cancels it after releasing the lock, so other
        // threads are not held up by the cancelling.
        ending = std::exchange(m_session, nullptr);
    }
    if (ending)
        ending->cancelAll();
    setConnected(false);
}

AsyncStream<FileItem> WebDAVProvider::ls(const QString& path, bool includeHidden)
{
    std::shared_ptr<WebDAVSession> server;
    try {
        // A missing connection is reported through the stream, so callers meet errors in one
        // place. The job captures the session itself rather than the provider, and so does not
        // depend on the provider's lifetime.
        server = connectedSession();
    } catch (const TessalError& error) {
        return AsyncStream<FileItem>::failed(error);
    }
    return AsyncStream<FileItem>::run(ioPool(), [server, path, includeHidden](const auto& out) {
        auto abort = std::make_shared<HttpAbort>();
        // Cancelling the stream aborts the PROPFIND in flight, rather than waiting for the whole
        // listing to arrive.
        out.setOnCancel([abort] { abort->abort(); });
        std::vector<FileItem> entries;
        try {
            entries = propfind(*server, path, 1, abort);
        } catch (...) {
            // The abort makes propfind() throw; after a cancel that is the expected end and no
            // error to report.
            if (out.isCancelled())
                return;
            throw;
        }
        for (FileItem& item : childrenOf(std::move(entries), path)) {
            if (!includeHidden && item.name().startsWith(QLatin1Char('.')))
                continue;
            if (!out.yield(std::move(item)))
                return;
        }
    });
}

void WebDAVProvider::mkdir(const QString& path, bool recursive)
{
    const std::shared_ptr<WebDAVSession> server = connectedSession();
    const auto makeOne = [&](const QString& folder) {
        HttpBufferSink sink;
        judge(server->send({"MKCOL", folder}, sink), "MKCOL", folder);
    };
    if (!recursive) {
        makeOne(path);
        return;
    }
    QString prefix;
    // Works from the top down, as MKCOL needs the parent to exist: "/a//b" tries "/a", then
    // "/a/b".
    for (const QString& piece : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        prefix += QLatin1Char('/') + piece;
        // exists() is also false when the look-up failed, so MKCOL is then sent and its status
        // decides.
        if (!exists(prefix))
            makeOne(prefix);
    }
}

void WebDAVProvider::cp(const QString& source, const QString& destination, bool overwrite,
                        const ProgressCallback&)
{
    copyOnServer("COPY", source, destination, overwrite);
}

void WebDAVProvider::mv(const QString& source, const QString& destination, bool overwrite,
                        const ProgressCallback&)
{
    copyOnServer("MOVE", source, destination, overwrite);
}

void WebDAVProvider::copyOnServer(const QByteArray& method, const QString& source, const QString& destination,
                                  bool overwrite)
{
    const std::shared_ptr<WebDAVSession> server = connectedSession();
    HttpBufferSink sink;
    WebDAVSession::Call call{method, source};
    // The Destination header takes a full, percent-encoded URL, not a path like the request's own.
    call.headers.set("Destination", server->address().url(destination).toEncoded());
    // Always sent, because WebDAV servers treat a missing Overwrite header as "T" and would
    // replace the destination.
    call.headers.set("Overwrite", overwrite ? "T" : "F");
    judge(server->send(call, sink), method, source, destination);
}

void WebDAVProvider::rm(const QString& path, bool recursive)
{
    const std::shared_ptr<WebDAVSession> server = connectedSession();
    if (!recursive) {
        // A DELETE takes a folder with everything in it, also the entries a
        // listing leaves out; a move's clean-up relies on this refusal.
        const std::vector<FileItem> entries = propfind(*server, path, 1);
        // The path's own entry counts as one, so a file or an empty folder passes, while a folder
        // with a single child gives two entries and is refused.
        if (entries.size() > 1)
            throw TessalError::notAFile(path);
    }
    HttpBufferSink sink;
    judge(server->send({"DELETE", path}, sink), "DELETE", path);
}

QByteArray WebDAVProvider::read(const QString& path)
{
    const std::shared_ptr<WebDAVSession> server = connectedSession();
    // Holds the whole file in memory with no limit on its size; readStream() hands it on piece by
    // piece instead.
    HttpBufferSink sink(HttpBufferSink::unlimited);
    judge(server->send({"GET", path}, sink), "GET", path);
    return sink.take();
}

void WebDAVProvider::readStream(const QString& path, const ByteStream::Sink& sink)
{
    const std::shared_ptr<WebDAVSession> server = connectedSession();
    PieceSink pieces(sink);
    WebDAVSession::Call call{"GET", path};
    call.streamed = true;
    // Judged only after the body has gone through, which is sound because PieceSink passes on
    // nothing unless the status is 200.
    judge(server->send(call, pieces), "GET", path);
}

// The common path of all writes: it checks what is at the path, then lets WebDAVUpload do the
// transfer with bodies from the maker.
void WebDAVProvider::put(const QString& path, const WebDAVUpload::BodyMaker& body, bool overwrite)
{
    const std::shared_ptr<WebDAVSession> server = connectedSession();
    // Only a certain yes stops here. If the look-up fails, the upload goes ahead with overwrite
    // still false.
    if (!overwrite && existence(path).isYes())
        throw TessalError::alreadyExists(path);
    if (overwrite) {
        std::optional<FileItem> there;
        try {
            there = stat(path);
        } catch (const TessalError&) {
            // Nothing there, or nothing known: the upload tells.
        }
        // A MOVE that may replace would take a folder there with all it
        // holds, where a PUT onto it only failed.
        if (there && there->isDirectory())
            throw TessalError::notAFile(path);
    }
    WebDAVUpload(server, DiagnosticLog::shared()).run(path, overwrite, body);
}

void WebDAVProvider::write(const QString& path, const QByteArray& data, bool overwrite)
{
    put(
        path,
        [&] {
            return WebDAVUpload::Body{data, nullptr, false};
        },
        overwrite);
}

void WebDAVProvider::writeStream(const QString& path, const ByteStream::Source& source, bool overwrite)
{
    put(
        path,
        [&] {
            // The maker captures by reference, so it may be called only while this writeStream()
            // call lasts.
            return WebDAVUpload::Body{{}, std::make_shared<HttpStreamBody>(source, path), true};
        },
        overwrite);
}

FileItem WebDAVProvider::stat(const QString& path)
{
    const std::shared_ptr<WebDAVSession> server = connectedSession();
    std::vector<FileItem> entries = propfind(*server, path, 0);
    // A 207 reply without entries describes nothing at the path, so it counts as not found.
    if (entries.empty())
        throw TessalError::notFound(path);
    return std::move(entries.front());
}

bool WebDAVProvider::exists(const QString& path)
{
    return existence(path).isYes();
}

// Separates "not there" from "could not tell". Only a notFound error for this very path gives no;
// a refused permission or a lost connection gives unknown with the error kept.
Existence WebDAVProvider::existence(const QString& path)
{
    try {
        stat(path);
        return Existence::yes();
    } catch (const TessalError& error) {
        if (error.kind() == TessalError::Kind::notFound && error.path() == path)
            return Existence::no();
        return Existence::unknown(error);
    }
}

AsyncStream<FileItem> WebDAVProvider::search(const QString& query, const QString& in,
                                             const SearchOptions& options)
{
    std::shared_ptr<WebDAVSession> server;
    try {
        server = session();
    } catch (const TessalError& error) {
        return AsyncStream<FileItem>::failed(error);
    }
    return AsyncStream<FileItem>::run(ioPool(), [server, query, in, options](const auto& out) {
        auto abort = std::make_shared<HttpAbort>();
        out.setOnCancel([abort] { abort->abort(); });
        const Qt::CaseSensitivity sensitivity
            = options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
        int found = 0;
        // Walks depth first, one PROPFIND per folder. False means stop altogether and passes up
        // through every level; true means go on with the next item. It is a std::function so that
        // it can call itself.
        std::function<bool(const QString&)> walk = [&](const QString& folder) {
            std::vector<FileItem> entries;
            try {
                entries = propfind(*server, folder, 1, abort);
            } catch (...) {
                if (out.isCancelled())
                    return false;
                throw;
            }
            // childrenOf() leaves out the folder's own entry; with it, the walk would enter the
            // same folder again without end.
            for (FileItem& item : childrenOf(std::move(entries), folder)) {
                // Path and kind are copied first, because yield() takes the item by move and the
                // descent below still needs both.
                const QString path = item.path();
                const bool isFolder = item.isDirectory();
                if (item.name().contains(query, sensitivity)) {
                    // With maxResults at 3, the third match is still handed out and then ends the
                    // search.
                    if (!out.yield(std::move(item)) || ++found >= options.maxResults)
                        return false;
                }
                // A folder is entered whether or not its own name matched.
                if (options.recursive && isFolder && !walk(path))
                    return false;
            }
            return !out.isCancelled();
        };
        walk(in);
    });
}

// Gives a stream that is already finished, so a watcher gets no events and no error.
AsyncStream<FileSystemEvent> WebDAVProvider::watch(const QString&)
{
    auto [stream, continuation] = AsyncStream<FileSystemEvent>::make();
    continuation.finish();
    return stream;
}

void WebDAVProvider::downloadToLocal(const QString& path, const QString& localPath,
                                     const FileTransferRequest& request)
{
    underBoundToken([&] {
        if (request.resume)
            downloadResumable(path, localPath, request);
        else
            downloadStaged(path, localPath, request);
    });
    // Reached only after success. It also gives a final value where the size was unknown or zero
    // and no fraction could be worked out.
    if (request.progress)
        request.progress(1.0);
}

void WebDAVProvider::downloadStaged(const QString& path, const QString& localPath,
                                    const FileTransferRequest& request)
{
    StagedFileWriter file(localPath);
    const qint64 expected = request.sizeHint.value_or(0);
    readStream(path, [&](const QByteArray& piece) {
        file.append(piece);
        // The hint may be smaller than the file: 150 bytes written against a hint of 100 report
        // 1.0, not 1.5. Without a hint nothing is reported here.
        if (request.progress && expected > 0)
            request.progress(std::min(1.0, double(file.bytesWritten()) / double(expected)));
    });
    // If the stream fails, its exception skips the commit, so an incomplete file is not put in
    // place.
    file.commit(request.overwrite);
}

void WebDAVProvider::downloadResumable(const QString& path, const QString& localPath,
                                       const FileTransferRequest& request)
{
    const std::shared_ptr<WebDAVSession> server = connectedSession();
    HttpBufferSink nothing;
    const HttpResponse head = server->send({"HEAD", path}, nothing);
    judge(head, "HEAD", path);
    bool known = false;
    // A missing or unreadable Content-Length leaves known false. The size is then not relied on,
    // and the download starts from zero.
    const qint64 size = head.headers.value("Content-Length").trimmed().toLongLong(&known);
    const QByteArray validator = validatorOf(head.headers);
    const QString stamp = QStringLiteral("webdav|%1|%2|%3")
                              .arg(QString::fromLatin1(server->address().url(path).toEncoded()))
                              .arg(known ? size : -1)
                              .arg(QString::fromLatin1(validator));
    PartialFile partial(localPath, stamp, known ? size : 0, 0);
    // Without a validator the server cannot tell whether the rest belongs
    // to the bytes kept, so they are not trusted.
    const qint64 offset = known && !validator.isEmpty() ? partial.offset() : 0;
    // If the kept bytes already reach the known size, no GET is sent and the file is only
    // finished. A known size of zero takes the same way.
    if (!known || offset < size) {
        // There is no O_CREAT, so the partial file has to exist by now. O_NOFOLLOW refuses a
        // symbolic link in its place, and starting from zero truncates whatever was kept.
        const int fd = ::open(PathCodec::encode(partial.path()).constData(),
                              O_WRONLY | O_CLOEXEC | O_NOFOLLOW | (offset == 0 ? O_TRUNC : 0));
        if (fd < 0)
            throw TessalError::permissionDenied(partial.path());
        // Closes the descriptor at the end of this block, before partial.finish() runs, and also
        // when something below throws.
        const auto closeLater = qScopeGuard([fd] { ::close(fd); });
        if (::lseek(fd, offset, SEEK_SET) != offset)
            throw PlatformException(PlatformError::fromErrno(errno, partial.path()));
        if (offset > 0)
            DiagnosticLog::shared().log(
                QStringLiteral("webdav"),
                QStringLiteral("resuming download of %1 at %2/%3").arg(path).arg(offset).arg(size));
        WebDAVSession::Call call{"GET", path};
        call.streamed = true;
        if (offset > 0) {
            call.headers.set("Range", "bytes=" + QByteArray::number(offset) + '-');
            // If-Range makes the server send the range only if the file still matches the
            // validator; otherwise it answers 200 with the whole file, so old and new bytes are
            // not joined.
            call.headers.set("If-Range", validator);
        }
        WebDAVDownloadSink sink(path, fd, partial.path(), offset, known ? size : request.sizeHint.value_or(0),
                                request.progress, TransferCancellationToken::current());
        const HttpResponse response = server->send(call, sink);
        if (response.statusCode != 206)
            judge(response, "GET", path);
        // A body cut short, or longer than the file, is no copy of it.
        const std::optional<qint64> total = sink.totalSize();
        // Throwing here skips partial.finish(). If the total is unknown, there is nothing to
        // compare with and the length goes unchecked.
        if (total && sink.position() != *total)
            throw TessalError::connectionFailed(QStringLiteral("The download of %1 ended at %2 of %3 bytes")
                                                    .arg(path)
                                                    .arg(sink.position())
                                                    .arg(*total));
    }
    partial.finish(request.overwrite);
}

void WebDAVProvider::uploadFromLocal(const QString& localPath, const QString& path,
                                     const FileTransferRequest& request)
{
    underBoundToken([&] {
        struct stat info = {};
        // Checked before any request, so a missing local file fails without touching the server.
        // The size read here is the one every body made below announces.
        if (::stat(PathCodec::encode(localPath).constData(), &info) != 0)
            throw TessalError::notFound(localPath);
        put(
            path,
            [&] {
                return WebDAVUpload::Body{
                    {},
                    std::make_shared<CountedFileBody>(localPath, qint64(info.st_size), request.progress),
                    false};
            },
            request.overwrite);
    });
    if (request.progress)
        request.progress(1.0);
}
