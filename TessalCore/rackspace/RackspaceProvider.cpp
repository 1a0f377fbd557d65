/*
 * Turns file-system calls on "/"-rooted paths into object requests against one Rackspace
 * container. Most operations go straight to the object store, which shares one session with
 * connect() and disconnect(); listing and search run as jobs on the I/O pool, and uploads from
 * disk go through RackspaceUpload. Two small adapters join the ByteStream callbacks to the HTTP
 * layer, one cutting a response into bounded pieces, the other feeding a request body from a
 * source. Removal takes extra care, because a large object is a manifest whose segments are
 * objects of their own.
 */
#include "TessalCore/rackspace/RackspaceProvider.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/HttpBodySink.h"
#include "TessalCore/http/HttpBodySource.h"
#include "TessalCore/http/HttpClient.h"
#include "TessalCore/local/PartialFile.h"
#include "TessalCore/platform/PlatformError.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/rackspace/RackspaceIdentity.h"
#include "TessalCore/rackspace/RackspaceObjectNames.h"
#include "TessalCore/rackspace/RackspaceObjectStore.h"
#include "TessalCore/rackspace/RackspaceSession.h"
#include "TessalCore/rackspace/RackspaceUpload.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/s3/S3DownloadSink.h"
#include "TessalCore/transfer/TransferCancellationToken.h"

#include <QScopeGuard>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

const QString RackspaceProvider::kProviderID = QStringLiteral("rackspace");

namespace {

using Names = RackspaceObjectNames;

// Hands out a reference, so a clock given in the environment has to outlive the provider that
// keeps it.
const Clock& clockOf(const RackspaceProviderEnvironment& environment)
{
    return environment.clock ? *environment.clock : Clock::system();
}

// Evaluated once, in the constructor: changing the identity host in the defaults afterwards
// affects providers created later, not this one.
QUrl identityURLOf(const RackspaceProviderEnvironment& environment)
{
    return RackspaceIdentity::tokenURL(
        RackspaceIdentity::host(environment.defaults ? *environment.defaults : UserDefaults::standard()));
}

// Hands the body on in pieces of at most ByteStream::chunkBytes.
class PieceSink : public HttpBodySink
{
public:
    explicit PieceSink(const ByteStream::Sink& sink)
        : m_sink(sink)
    {
    }
    // Fills the pending piece up to the limit before handing it on, so piece borders do not depend
    // on how the network splits the data. With a limit of 4, writes of 3 and then 6 bytes deliver
    // 4 and 4, and the last byte waits for flush().
    void write(const char* data, qsizetype size) override
    {
        while (size > 0) {
            const qsizetype taken = std::min(size, ByteStream::chunkBytes - m_piece.size());
            m_piece.append(data, taken);
            data += taken;
            size -= taken;
            if (m_piece.size() == ByteStream::chunkBytes)
                flush();
        }
    }
    void flush()
    {
        // Nothing pending means no call, so the sink does not get an empty piece. The exchange
        // empties m_piece before the sink runs, which leaves the buffer ready for the next bytes.
        if (!m_piece.isEmpty())
            m_sink(std::exchange(m_piece, {}));
    }

private:
    const ByteStream::Sink& m_sink;
    QByteArray m_piece;
};

// A body pulled from a ByteStream source: its size is unknown, so it goes
// chunked, and it cannot start over once a piece is taken.
class SourceBody : public HttpBodySource
{
public:
    SourceBody(const ByteStream::Source& source, QString path)
        : m_source(source)
        , m_path(std::move(path))
    {
    }
    qint64 size() const override { return -1; }
    // Harmless before the first read(), as nothing has been taken from the source yet. After that
    // the earlier pieces are gone, so a resend has to fail rather than store a body without its
    // beginning.
    void restart() override
    {
        if (m_started)
            throw TessalError::connectionFailed(
                QStringLiteral("The upload of %1 cannot be sent again").arg(m_path));
    }
    // Serves one source piece over as many calls as maxSize needs: a piece of 10 bytes read 4 at a
    // time gives 4, 4 and 2, and the next call pulls a new piece. A return of 0 is the end of the
    // body.
    qint64 read(char* data, qint64 maxSize) override
    {
        m_started = true;
        if (m_offset == m_piece.size() && !m_finished) {
            m_piece = m_source();
            m_offset = 0;
            // An empty piece is the source's end mark. Remembering it keeps later reads from
            // calling a source that has already finished.
            m_finished = m_piece.isEmpty();
        }
        const qint64 taken = std::min<qint64>(maxSize, m_piece.size() - m_offset);
        std::memcpy(data, m_piece.constData() + m_offset, size_t(taken));
        m_offset += taken;
        return taken;
    }

private:
    const ByteStream::Source& m_source;
    const QString m_path;
    QByteArray m_piece;
    qsizetype m_offset = 0;
    bool m_started = false;
    bool m_finished = false;
};

}  // namespace

// The initializers depend on the order in which the header declares the members: the clock,
// session and store all read what was set before them. From the second initializer on, the
// environment has been moved from, so they use m_environment and not the parameter.
RackspaceProvider::RackspaceProvider(RackspaceConnectionConfig config, Environment environment)
    : ProviderBase(kProviderID, QStringLiteral("Rackspace: ") + config.container, QStringLiteral("/"))
    , m_environment(std::move(environment))
    , m_clock(clockOf(m_environment))
    , m_session(std::make_shared<RackspaceSession>(
          std::move(config), identityURLOf(m_environment),
          m_environment.http ? *m_environment.http : HttpClient::shared(), m_clock))
    , m_store(std::make_shared<RackspaceObjectStore>(m_session, m_clock))
{
}

RackspaceProvider::~RackspaceProvider() = default;

ProviderTraits RackspaceProvider::traits() const
{
    ProviderTraits traits;
    traits.keepsNamesAsSent = true;
    return traits;
}

RackspaceConnectionConfig RackspaceProvider::connectionConfig() const
{
    return m_session->config();
}

void RackspaceProvider::connect()
{
    // authenticate() refuses to run on a session that is not open, so open() comes first. A failed
    // login throws past setConnected(), and the provider is not reported as connected.
    m_session->open();
    m_session->authenticate();
    setConnected(true);
}

void RackspaceProvider::disconnect()
{
    m_session->close();
    setConnected(false);
}

// Common ground of ls() and search(), which differ in the filter they pass. A refused path comes
// out as a failed stream and is not thrown at the caller.
AsyncStream<FileItem> RackspaceProvider::listed(const QString& folder,
                                                std::function<bool(const FileItem&)> wanted) const
{
    QString prefix;
    try {
        prefix = Names::listingPrefix(folder);
    } catch (const TessalError& error) {
        return AsyncStream<FileItem>::failed(error);
    }
    // The job captures its own share of the store and copies of the prefix and filter, so it does
    // not reach back into the provider. The listing is gathered in full before the first item is
    // yielded; the callback lets a cancel end it earlier.
    return AsyncStream<FileItem>::run(ioPool(), [store = m_store, prefix, wanted](const auto& out) {
        const QList<FileItem> items = store->listObjects(prefix, [&out] { return out.isCancelled(); });
        for (const FileItem& item : items) {
            // A false yield() means that nobody wants further items, so the loop stops there.
            if (wanted(item) && !out.yield(item))
                return;
        }
    });
}

AsyncStream<FileItem> RackspaceProvider::ls(const QString& path, bool includeHidden)
{
    // The name is the path below the listed folder and its first character decides: ".git/config"
    // is hidden, "src/.env" is shown.
    return listed(path, [includeHidden](const FileItem& item) {
        return includeHidden || !item.name().startsWith(QLatin1Char('.'));
    });
}

AsyncStream<FileItem> RackspaceProvider::search(const QString& query, const QString& in,
                                                const SearchOptions& options)
{
    const Qt::CaseSensitivity sensitivity = options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    return listed(
        in, [query, sensitivity](const FileItem& item) { return item.name().contains(query, sensitivity); });
}

AsyncStream<FileSystemEvent> RackspaceProvider::watch(const QString&)
{
    auto [stream, continuation] = AsyncStream<FileSystemEvent>::make();
    continuation.finish();
    return stream;
}

void RackspaceProvider::mkdir(const QString& path, bool)
{
    // The trailing slash is what makes an object a folder: "/docs" and "/docs/" both store an
    // empty "docs/". Parents need no objects of their own in a flat container, so the recursive
    // flag has nothing to do.
    m_store->putObject(path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'), QByteArray());
}

void RackspaceProvider::write(const QString& path, const QByteArray& data, bool overwrite)
{
    // Only a definite yes refuses the write; an unknown answer lets it go ahead.
    if (!overwrite && m_store->existence(path).isYes())
        throw TessalError::alreadyExists(path);
    m_store->putObject(path, data);
}

void RackspaceProvider::cp(const QString& source, const QString& destination, bool overwrite,
                           const ProgressCallback&)
{
    if (!overwrite && m_store->existence(destination).isYes())
        throw TessalError::alreadyExists(destination);
    m_store->copyObject(source, destination, false);
}

void RackspaceProvider::mv(const QString& source, const QString& destination, bool overwrite,
                           const ProgressCallback&)
{
    if (!overwrite && m_store->existence(destination).isYes())
        throw TessalError::alreadyExists(destination);
    m_store->copyObject(source, destination, true);
    // Deletes the source object alone, not through removeObject(). The copy may be a manifest
    // naming the same segments as the source, and removing those would leave the moved object
    // without content.
    m_store->deleteObject(source);
}

void RackspaceProvider::removeObject(const QString& path) const
{
    std::optional<QString> manifest;
    try {
        // Has to be read before the deletion, since the manifest value is stored with the object
        // and goes with it.
        manifest = m_store->manifestValue(path);
    } catch (const TessalError&) {
        // Missing or unreadable: nothing segmented to follow up on.
    }
    // The object goes before its segments. If this request throws, the segments are untouched and
    // the object can still be read.
    m_store->deleteObject(path);
    if (!manifest)
        return;
    try {
        m_store->deleteSegments(*manifest);
    } catch (const TessalError&) {
        // Segments that cannot be removed stay behind; the object is gone.
    }
}

// Works on up to three kinds of object. For a recursive removal of "/docs" these are everything
// under "docs/", then the folder marker "docs/", then a plain object "docs". A path that already
// ends in a slash has no plain object to consider.
void RackspaceProvider::rm(const QString& path, bool recursive)
{
    const QString name = Names::objectName(path);
    // The container itself is no object to remove.
    if (name.isEmpty())
        throw TessalError::invalidPath(path);
    if (!recursive) {
        removeObject(path);
        return;
    }
    // Listed as a folder, so /docs never takes docs.bak or docs2/.
    const bool isFolderPath = name.endsWith(QLatin1Char('/'));
    const QString folder = isFolderPath ? path : path + QLatin1Char('/');
    const QList<FileItem> below = m_store->listObjects(Names::objectName(folder));
    // Each object goes through removeObject(), so segmented files below the folder lose their
    // segments too.
    for (const FileItem& item : below)
        removeObject(item.path());
    if (isFolderPath) {
        removeObject(path);
        return;
    }
    const bool hadMarker = m_store->existence(folder).isYes();
    if (hadMarker)
        removeObject(folder);
    // A folder with nothing of its own at the plain name is done.
    if ((hadMarker || !below.isEmpty()) && m_store->existence(path).isNo())
        return;
    // Reached when a plain object exists beside the folder, when its existence is unknown, or when
    // no folder was found at all. In the last case, such as a recursive removal of a single file,
    // this deletion is the whole operation and its error reaches the caller.
    removeObject(path);
}

QByteArray RackspaceProvider::read(const QString& path)
{
    QByteArray content;
    readStream(path, [&content](const QByteArray& piece) { content += piece; });
    return content;
}

void RackspaceProvider::readStream(const QString& path, const ByteStream::Sink& sink)
{
    PieceSink pieces(sink);
    m_store->getObject(path, pieces);
    // Delivers the remainder shorter than a full piece. It is skipped when getObject() throws, so
    // a failed read does not pass on its unsent tail.
    pieces.flush();
}

void RackspaceProvider::writeStream(const QString& path, const ByteStream::Source& source, bool overwrite)
{
    if (!overwrite && m_store->existence(path).isYes())
        throw TessalError::alreadyExists(path);
    // The body refers to source without copying it, so source must stay valid until the request is
    // over.
    m_store->putObject(path, std::make_shared<SourceBody>(source, path));
}

FileItem RackspaceProvider::stat(const QString& path)
{
    return m_store->headObject(path);
}

// Folds every TessalError into false, lost connections included. Callers that must tell "missing"
// from "could not ask" need existence().
bool RackspaceProvider::exists(const QString& path)
{
    try {
        m_store->headObject(path);
        return true;
    } catch (const TessalError&) {
        return false;
    }
}

Existence RackspaceProvider::existence(const QString& path)
{
    return m_store->existence(path);
}

void RackspaceProvider::uploadFile(const QString& localPath, const QString& path, bool overwrite,
                                   const Fraction& progress,
                                   const std::shared_ptr<TransferCancellationToken>& token)
{
    // A segment size in the environment replaces the 100 MiB default, both as the segment length
    // and as the limit above which a file is split.
    RackspaceUpload(*m_store, m_clock, m_environment.segmentSize.value_or(segmentSize))
        .run(localPath, path, overwrite, progress, token ? token : TransferCancellationToken::current());
}

void RackspaceProvider::uploadFromLocal(const QString& localPath, const QString& path,
                                        const FileTransferRequest& request)
{
    uploadFile(localPath, path, request.overwrite, request.progress, nullptr);
}

void RackspaceProvider::downloadToLocal(const QString& path, const QString& localPath,
                                        const FileTransferRequest& request)
{
    // Asked first because the size found here is what the finished download is measured against.
    const FileItem item = m_store->headObject(path);
    const QString stamp = QStringLiteral("rackspace|%1|%2|%3")
                              .arg(path)
                              .arg(item.size())
                              .arg(item.modificationDate().toMSecsSinceEpoch());
    PartialFile partial(localPath, stamp, item.size(), 0);
    // Always whole: the object may have changed since the partial file began.
    const int fd
        = ::open(PathCodec::encode(partial.path()).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        throw TessalError::permissionDenied(partial.path());
    const auto closeLater = qScopeGuard([fd] { ::close(fd); });
    S3DownloadSink sink(fd, partial.path(), 0, item.size(), request.progress,
                        TransferCancellationToken::current());
    m_store->getObject(path, sink);
    // A transfer can end without an error and still be short. The check stands before finish(), so
    // a file of the wrong length is not put in place as the result.
    if (sink.position() != item.size())
        throw TessalError::connectionFailed(QStringLiteral("The download of %1 ended at %2 of %3 bytes")
                                                .arg(path)
                                                .arg(sink.position())
                                                .arg(item.size()));
    partial.finish(request.overwrite);
    if (request.progress)
        request.progress(1.0);
}
