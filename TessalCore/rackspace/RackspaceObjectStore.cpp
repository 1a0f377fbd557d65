/*
 * Sends the object requests of one container through a shared session: listing, reading, writing,
 * copying and deleting, and the removal of a large object's segments. The request methods ask the
 * session for credentials, build a request from the path and turn the answer's status into a
 * result or an error. Listings run page by page, each further page starting from the last name of
 * the one before. A manifest's reference has to be read with manifestValue while the object still
 * exists; deleteSegments then works from that text alone.
 */
#include "TessalCore/rackspace/RackspaceObjectStore.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/HttpBodySink.h"
#include "TessalCore/http/HttpBufferSink.h"
#include "TessalCore/http/HttpDate.h"
#include "TessalCore/rackspace/RackspaceListing.h"
#include "TessalCore/rackspace/RackspaceObjectNames.h"
#include "TessalCore/rackspace/RackspaceSession.h"
#include "TessalCore/runtime/Clock.h"

namespace {

using Names = RackspaceObjectNames;
using Request = RackspaceSession::Request;

// Set for GET alone; the other requests keep the limit that Request starts with.
constexpr int kMaxRedirects = 5;

// The query items in their order, names and values percent-encoded.
QUrl withQuery(const QUrl& url, const QList<std::pair<QByteArray, QString>>& items)
{
    // The url must not carry a query yet, since "?" is always added. Escaping the values keeps
    // them from splitting the query: "a&b" is sent as "a%26b".
    QByteArray query;
    for (const auto& [name, value] : items)
        query += (query.isEmpty() ? "" : "&") + name + '=' + QUrl::toPercentEncoding(value);
    return QUrl::fromEncoded(url.toEncoded() + '?' + query, QUrl::StrictMode);
}

// listObjects passes limited as true, deleteSegments as false. Without the limit the prefix is
// sent even when it is empty. The marker is absent for the first page.
QList<std::pair<QByteArray, QString>> listingQuery(const QString& prefix,
                                                   const std::optional<QString>& marker, bool limited)
{
    QList<std::pair<QByteArray, QString>> items{{"format", QStringLiteral("json")}};
    if (limited)
        items.append({"limit", QString::number(RackspaceListing::pageLimit)});
    if (!prefix.isEmpty() || !limited)
        items.append({"prefix", prefix});
    if (marker)
        items.append({"marker", *marker});
    return items;
}

// The last piece of a path, a trailing "/" ignored: /photos/ gives photos.
QString nameOf(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

// Hands the body on only for a 200: an error page is no file content.
class SuccessSink : public HttpBodySink
{
public:
    explicit SuccessSink(HttpBodySink& sink)
        : m_sink(sink)
    {
    }
    void begin(int statusCode, const HttpHeaders& headers) override
    {
        // The flag starts out false, so bytes that came before begin() would be dropped too.
        m_passes = statusCode == 200;
        if (m_passes)
            m_sink.begin(statusCode, headers);
    }
    void write(const char* data, qsizetype size) override
    {
        if (m_passes)
            m_sink.write(data, size);
    }

private:
    // Borrowed: the sink must outlive this wrapper, which getObject keeps on its stack for the one
    // send.
    HttpBodySink& m_sink;
    bool m_passes = false;
};

Request objectRequest(const RackspaceSession::Credentials& credentials, QByteArray method,
                      const QString& path)
{
    // Both "/" and an empty path lead to the empty name refused below. As the checks come first, a
    // refused path never becomes a request.
    const QString name = Names::objectName(path);
    // An empty name would address the container itself.
    if (name.isEmpty())
        throw TessalError::invalidPath(path);
    Request request;
    request.method = std::move(method);
    request.url = Names::address(credentials.containerURL(), {name});
    return request;
}

}  // namespace

// The session is shared, but the clock is held by reference and must outlive the store.
RackspaceObjectStore::RackspaceObjectStore(std::shared_ptr<RackspaceSession> session, const Clock& clock)
    : m_session(std::move(session))
    , m_clock(clock)
{
}

QList<FileItem> RackspaceObjectStore::listObjects(const QString& prefix,
                                                  const std::function<bool()>& stop) const
{
    // These credentials serve all pages of the listing; the HEAD requests for zero-byte objects
    // ask the session again on their own.
    const RackspaceSession::Credentials credentials = m_session->ensureAuthenticated();
    QList<FileItem> items;
    std::optional<QString> marker;
    for (;;) {
        Request request;
        request.url = withQuery(credentials.containerURL(), listingQuery(prefix, marker, true));
        HttpBufferSink sink;
        const int status = m_session->send(credentials, std::move(request), sink).statusCode;
        // A 204 carries no body, so it has to be caught before the JSON is read. It ends the
        // listing with the items collected so far.
        if (status == 204)
            break;
        if (status != 200)
            throw TessalError::connectionFailed(QStringLiteral("Failed to list objects"));
        RackspaceListing::Page page = RackspaceListing::readPage(sink.bytes(), prefix, m_clock.wallNow());
        // This costs one more request for each zero-byte file, and stop() is not asked until the
        // whole page is done.
        for (FileItem& item : page.items)
            takeSizeOfLargeObject(item);
        items += std::move(page.items);
        // entryCount decides, not the number of items: 10000 entries of which one was dropped give
        // 9999 items, yet another page may follow. A full page without a marker ends the loop as
        // well, because the next request would fetch the same page again.
        if (page.entryCount < RackspaceListing::pageLimit || !page.marker || (stop && stop()))
            break;
        marker = page.marker;
    }
    return items;
}

FileItem RackspaceObjectStore::headObject(const QString& path) const
{
    const RackspaceSession::Credentials credentials = m_session->ensureAuthenticated();
    HttpBufferSink sink;
    const HttpResponse response
        = m_session->send(credentials, objectRequest(credentials, "HEAD", path), sink);
    if (response.statusCode != 200)
        throw TessalError::notFound(path);
    bool sized = false;
    // toLongLong clears the flag for text that is no number; such a length counts as 0 below, as
    // does a negative one.
    const qint64 size = response.headers.value("Content-Length").toLongLong(&sized);
    const QDateTime date
        = HttpDate::parse(response.headers.value("Last-Modified")).value_or(m_clock.wallNow());
    FileItem item;
    item.setName(nameOf(path));
    item.setPath(path);
    item.setSize(sized && size > 0 ? size : 0);
    // Reads the size back from the item, so it must come after setSize.
    item.setDirectory(path.endsWith(QLatin1Char('/')) && item.size() == 0);
    item.setModificationDate(date);
    item.setCreationDate(date);
    item.setPosixPermissions(0644);
    return item;
}

void RackspaceObjectStore::takeSizeOfLargeObject(FileItem& item) const
{
    // A folder marker is meant to have no bytes, and any other size is already the right one to
    // show.
    if (item.isDirectory() || item.size() != 0)
        return;
    try {
        // The listed path is "/" and the object name, so objectName gets back exactly the name the
        // server sent. A file that is really empty just gets its 0 again.
        item.setSize(headObject(item.path()).size());
    } catch (const TessalError&) {
        // Gone since the page was sent, or not answered: the listed size stands.
    }
}

Existence RackspaceObjectStore::existence(const QString& path) const
{
    // Login and the path check lie inside the try as well, so a failed login or a refused path
    // gives unknown. Only a 404 may give no, as a caller could take that to mean the name is free.
    try {
        const RackspaceSession::Credentials credentials = m_session->ensureAuthenticated();
        HttpBufferSink sink;
        const int status
            = m_session->send(credentials, objectRequest(credentials, "HEAD", path), sink).statusCode;
        if (status == 200)
            return Existence::yes();
        if (status == 404)
            return Existence::no();
        return Existence::unknown(TessalError::connectionFailed(
            QStringLiteral("HEAD failed for ") + nameOf(path) + QStringLiteral(" (%1)").arg(status)));
    } catch (const TessalError& error) {
        return Existence::unknown(error);
    }
}

void RackspaceObjectStore::getObject(const QString& path, HttpBodySink& sink) const
{
    const RackspaceSession::Credentials credentials = m_session->ensureAuthenticated();
    Request request = objectRequest(credentials, "GET", path);
    request.maxRedirects = kMaxRedirects;
    // The status is checked only after send has returned, when the body has already passed
    // through; the wrapper is what keeps an error page out of the caller's sink.
    SuccessSink success(sink);
    if (m_session->send(credentials, std::move(request), success).statusCode != 200)
        throw TessalError::notFound(path);
}

void RackspaceObjectStore::putObject(const QString& path, const QByteArray& data) const
{
    // The null source selects the private overload and leaves data as the whole body.
    putObject(path, data, nullptr);
}

void RackspaceObjectStore::putObject(const QString& path, std::shared_ptr<HttpBodySource> body) const
{
    putObject(path, {}, std::move(body));
}

// Each public overload fills one of data and source and leaves the other empty, so both can be set
// on the request without a choice here.
void RackspaceObjectStore::putObject(const QString& path, const QByteArray& data,
                                     std::shared_ptr<HttpBodySource> source) const
{
    const RackspaceSession::Credentials credentials = m_session->ensureAuthenticated();
    Request request = objectRequest(credentials, "PUT", path);
    request.headers.set("Content-Type", "application/octet-stream");
    request.body = data;
    request.bodySource = std::move(source);
    HttpBufferSink sink;
    const int status = m_session->send(credentials, std::move(request), sink).statusCode;
    if (status != 200 && status != 201)
        throw TessalError::connectionFailed(QStringLiteral("Failed to upload object"));
}

void RackspaceObjectStore::copyObject(const QString& source, const QString& destination,
                                      bool manifestOnly) const
{
    // The copy is a PUT to the destination that names its source in a header and has no body of
    // its own. Both names pass the "." and ".." check before anything is sent.
    const RackspaceSession::Credentials credentials = m_session->ensureAuthenticated();
    const QString sourceName = Names::objectName(source);
    Request request = objectRequest(credentials, "PUT", destination);
    // With this item the copy is a manifest that refers to the same segments as the source, so
    // deleting those segments breaks both. Without it the server writes the joined content into
    // the new object.
    if (manifestOnly)
        request.url = withQuery(request.url, {{"multipart-manifest", QStringLiteral("get")}});
    // The server decodes the header: sent plain, a name holding "%41" would
    // copy another object.
    request.headers.set("X-Copy-From",
                        '/' + Names::headerPath(credentials.container) + '/' + Names::headerPath(sourceName));
    HttpBufferSink sink;
    if (m_session->send(credentials, std::move(request), sink).statusCode != 201)
        throw TessalError::connectionFailed(QStringLiteral("Failed to copy object"));
}

// Deleting a manifest leaves its segments in place. To remove them too, read manifestValue before
// this call, since the reference is kept on the object itself.
void RackspaceObjectStore::deleteObject(const QString& path) const
{
    const RackspaceSession::Credentials credentials = m_session->ensureAuthenticated();
    HttpBufferSink sink;
    if (m_session->send(credentials, objectRequest(credentials, "DELETE", path), sink).statusCode != 204)
        throw TessalError::connectionFailed(QStringLiteral("Failed to delete object"));
}

std::optional<QString> RackspaceObjectStore::manifestValue(const QString& path) const
{
    const RackspaceSession::Credentials credentials = m_session->ensureAuthenticated();
    const RackspaceSession::Reply reply
        = m_session->sendForData(credentials, objectRequest(credentials, "HEAD", path), {200});
    if (!reply.response.headers.contains("X-Object-Manifest"))
        return std::nullopt;
    const QByteArray value = reply.response.headers.value("X-Object-Manifest");
    // Bytes that are not valid UTF-8 decode to the replacement character. The true name is then
    // lost, so nothing is returned instead of a reference that would name something else.
    const QString decoded = QUrl::fromPercentEncoding(value);
    if (decoded.contains(QChar::ReplacementCharacter))
        return std::nullopt;
    return decoded;
}

void RackspaceObjectStore::deleteSegments(const QString& reference) const
{
    const RackspaceSession::Credentials credentials = m_session->ensureAuthenticated();
    const std::optional<QString> prefix = Names::trustedSegmentPrefix(reference, credentials.container);
    // A reference to another container or of another form is no error: the call returns and
    // deletes nothing.
    if (!prefix)
        return;
    // The segments lie in a container of their own beside the object's, so the address starts from
    // the storage address and not from containerURL().
    const QUrl base
        = Names::address(credentials.storage(), {Names::segmentsContainer(credentials.container)});
    // The names are gathered over all pages before the first delete, so an error while listing
    // leaves every segment in place.
    QStringList names;
    std::optional<QString> marker;
    for (;;) {
        Request request;
        request.url = withQuery(base, listingQuery(*prefix, marker, false));
        const RackspaceSession::Reply reply
            = m_session->sendForData(credentials, std::move(request), {200, 204});
        if (reply.response.statusCode == 204)
            break;
        const QStringList page = RackspaceListing::readNames(reply.body);
        names += page;
        // An empty page ends the loop here too, which keeps last() from being called on an empty
        // list.
        if (page.size() < RackspaceListing::pageLimit)
            break;
        marker = page.last();
    }
    for (const QString& name : std::as_const(names)) {
        // The server matches the prefix as plain text, so the list may also hold a name such as
        // the prefix followed by "notes". Only the prefix with exactly eight digits after it is
        // deleted.
        if (!Names::isSegmentOf(name, *prefix))
            continue;
        Request request;
        request.method = "DELETE";
        // The listed name already contains the prefix, so it is appended to the segments
        // container's address as a whole.
        request.url = Names::address(base, {name});
        try {
            // A 404 is accepted because the segment is already gone. The try lies inside the loop
            // so that one failed delete does not keep the remaining segments from being removed.
            m_session->sendForData(credentials, std::move(request), {204, 404});
        } catch (const TessalError&) {
            // What cannot be removed stays behind; the object itself is done.
        }
    }
}
