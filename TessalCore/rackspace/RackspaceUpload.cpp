/*
 * Uploads a local file to an object, either in one request or, above the segment size, as numbered
 * segments joined by a manifest object. run() chooses the route, remembers which segments the
 * target had before, and removes them once the new content is in place. sendSegments() stores the
 * segments first and the manifest last, and takes its own segments back if anything fails on the
 * way. A process-wide register of segment prefixes keeps parallel uploads from sharing names.
 */
#include "TessalCore/rackspace/RackspaceUpload.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/HttpFileRangeBody.h"
#include "TessalCore/rackspace/RackspaceObjectNames.h"
#include "TessalCore/rackspace/RackspaceObjectStore.h"
#include "TessalCore/rackspace/RackspaceSession.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"

#include <sys/stat.h>

#include <mutex>
#include <set>

namespace {

using Names = RackspaceObjectNames;

qint64 measuredSize(const QString& path)
{
    struct stat info = {};
    if (::stat(PathCodec::encode(path).constData(), &info) != 0)
        return 0;
    return qint64(info.st_size);
}

// The segment prefixes of the uploads running in this process. Two uploads
// of one size to one target started in the same second would otherwise
// write the same segment names, and the clean-up of one would delete the
// other's.
class HeldPrefixes
{
public:
    static HeldPrefixes& shared()
    {
        static HeldPrefixes prefixes;
        return prefixes;
    }
    // The first second from start on whose prefix nobody holds, now held.
    qint64 claim(const QString& where, const QString& name, qint64 start, qint64 size)
    {
        std::lock_guard lock(m_mutex);
        // insert() reports whether the key was new, so testing and taking a prefix are one step
        // under the lock. If second 1700000000 is held for this name and size, the upload gets
        // 1700000001.
        while (!m_held.insert(where + Names::segmentPrefix(name, start, size)).second)
            ++start;
        return start;
    }
    void release(const QString& where, const QString& prefix)
    {
        std::lock_guard lock(m_mutex);
        m_held.erase(where + prefix);
    }

private:
    std::mutex m_mutex;
    std::set<QString> m_held;
};

// Holds a prefix for the lifetime of the object. Copying is ruled out because two destructors
// would release the same prefix, the first while the other copy still relied on it.
class PrefixClaim
{
public:
    PrefixClaim(QString where, const QString& name, qint64 start, qint64 size)
        : m_where(std::move(where))
        , m_prefix(Names::segmentPrefix(name, HeldPrefixes::shared().claim(m_where, name, start, size), size))
    {
    }
    ~PrefixClaim() { HeldPrefixes::shared().release(m_where, m_prefix); }
    PrefixClaim(const PrefixClaim&) = delete;
    PrefixClaim& operator=(const PrefixClaim&) = delete;

    const QString& prefix() const { return m_prefix; }

private:
    // Must stay declared before m_prefix: members are initialized in this order, and the prefix is
    // claimed with m_where.
    const QString m_where;
    const QString m_prefix;
};

bool isCancelled(const std::shared_ptr<TransferCancellationToken>& token)
{
    return token && token->isCancelled();
}

}  // namespace

RackspaceUpload::RackspaceUpload(const RackspaceObjectStore& store, const Clock& clock, qint64 segmentSize)
    : m_store(store)
    , m_clock(clock)
    , m_segmentSize(segmentSize)
{
}

void RackspaceUpload::run(const QString& localPath, const QString& path, bool overwrite,
                          const Fraction& progress,
                          const std::shared_ptr<TransferCancellationToken>& token) const
{
    // Called for its check alone, as the result is dropped: a path it refuses throws here, before
    // any request is sent.
    Names::objectName(path);
    const qint64 size = measuredSize(localPath);
    if (!overwrite && m_store.existence(path).isYes())
        throw TessalError::alreadyExists(path);
    std::optional<QString> old;
    try {
        // Read before the upload, which replaces the object and with it the reference to its old
        // segments.
        old = m_store.manifestValue(path);
    } catch (const TessalError&) {
        // A target that is missing or cannot be looked at has no segments to remove.
    }
    std::optional<QString> written;
    // A file of exactly the segment size still goes up whole; one byte more makes it two segments.
    if (size <= m_segmentSize) {
        sendWhole(localPath, path);
    } else {
        // Binds the given token to this thread while the segments go up, and keeps the throttle
        // that was already in force.
        const TransferScope scope(token, TransferScope::current().throttle);
        try {
            written = sendSegments(localPath, path, size, progress, token);
        } catch (...) {
            // A cancel can surface as some other error from the interrupted request. Once the
            // token is cancelled, the caller gets operationCancelled whatever was thrown.
            if (isCancelled(token))
                throw TessalError::operationCancelled();
            throw;
        }
    }
    // A re-upload in the same second as the last one wrote the same names.
    if (old && old != written) {
        try {
            m_store.deleteSegments(*old);
        } catch (const TessalError&) {
            // Segments that cannot be removed stay behind; the object is complete.
        }
    }
    // The segmented route has reported its own fractions, so this covers the single request, which
    // reports nothing until it is done.
    if (!written && progress)
        progress(1.0);
}

void RackspaceUpload::sendWhole(const QString& localPath, const QString& path) const
{
    const qint64 size = measuredSize(localPath);
    m_store.putObject(path, std::make_shared<HttpFileRangeBody>(localPath, 0, size));
}

QString RackspaceUpload::sendSegments(const QString& localPath, const QString& path, qint64 size,
                                      const Fraction& progress,
                                      const std::shared_ptr<TransferCancellationToken>& token) const
{
    RackspaceSession& session = m_store.session();
    RackspaceSession::Credentials credentials = session.ensureAuthenticated();
    const QString name = Names::objectName(path);
    const QString segments = Names::segmentsContainer(credentials.container);
    // Lives until the function returns, so the prefix stays reserved during the clean-up as well.
    // The storage address and container are part of the key, so uploads to different accounts do
    // not hold each other up.
    const PrefixClaim claim(credentials.storage().toString() + QLatin1Char('|') + segments, name,
                            m_clock.wallNow().toSecsSinceEpoch(), size);
    const QString reference = segments + QLatin1Char('/') + claim.prefix();

    RackspaceSession::Request container;
    container.method = "PUT";
    container.url = Names::address(credentials.storage(), {segments});
    // A PUT on a container that already exists succeeds too, so there is no need to ask for it
    // first. It stands outside the try block because nothing has been stored that would need
    // removing.
    session.sendForData(credentials, std::move(container), {201, 202, 204});

    QList<QUrl> stored;
    try {
        qint64 sent = 0;
        // Runs until the file yields no more bytes. A 250 MiB file with 100 MiB segments gives
        // bodies of 100, 100 and 50 MiB, with progress at 0.4, 0.8 and 1.0; the fourth body is
        // empty and ends the loop.
        for (int number = 0;; ++number) {
            if (isCancelled(token))
                throw TessalError::operationCancelled();
            auto body = std::make_shared<HttpFileRangeBody>(localPath, sent, m_segmentSize);
            if (body->size() == 0)
                break;
            // Asked again for each segment, since a long upload can outlast the token it began
            // with.
            credentials = session.ensureAuthenticated();
            RackspaceSession::Request segment;
            segment.method = "PUT";
            segment.url = Names::address(credentials.storage(),
                                         {segments, Names::segmentName(claim.prefix(), number)});
            segment.headers.set("Content-Type", "application/octet-stream");
            segment.bodySource = body;
            // The request is passed as a copy, not moved, because its address is still needed on
            // the next line.
            session.sendForData(credentials, segment, {201});
            stored.append(segment.url);
            sent += body->size();
            if (progress)
                progress(double(sent) / double(size));
        }
        credentials = session.ensureAuthenticated();
        RackspaceSession::Request manifest;
        manifest.method = "PUT";
        manifest.url = Names::address(credentials.containerURL(), {name});
        // The manifest has no content of its own: on a read the server joins the objects whose
        // names start with this reference, in name order. Writing it after the last segment keeps
        // readers from seeing a partly uploaded file.
        manifest.headers.set("X-Object-Manifest", Names::headerPath(reference));
        manifest.headers.set("Content-Type", "application/octet-stream");
        session.sendForData(credentials, std::move(manifest), {201});
    } catch (...) {
        // The clean-up must not be stopped by the cancel that may have caused it.
        const TransferScope unbound(nullptr, nullptr);
        for (const QUrl& url : std::as_const(stored)) {
            RackspaceSession::Request removal;
            removal.method = "DELETE";
            removal.url = url;
            try {
                // A 404 is accepted because a segment that is already gone needs no removal.
                session.sendForData(credentials, std::move(removal), {204, 404});
            } catch (const TessalError&) {
                // Left behind; the failure that started the clean-up is the one to report.
            }
        }
        // Rethrows the error that began the clean-up; those caught inside the loop have been dealt
        // with by now and do not replace it.
        throw;
    }
    return reference;
}
