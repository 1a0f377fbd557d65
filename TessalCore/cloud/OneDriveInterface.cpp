/*
 * Carries out drive operations as Microsoft Graph requests, addressing items by path below
 * "/me/drive/root:". Most methods build a Request, send it through the shared session and turn the
 * status into a TessalError or go on to read the body with OneDriveAnswers. Listings follow page
 * links, a copy may continue on the server and is then polled, and the three ways of writing meet
 * in store(). The bearer token is meant for Graph's origin, so addresses that arrive in answers
 * are compared with m_graphUrl before use.
 */
#include "TessalCore/cloud/OneDriveInterface.h"

#include "TessalCore/cloud/CloudDownloadSink.h"
#include "TessalCore/cloud/CloudDriveSession.h"
#include "TessalCore/cloud/OneDriveAnswers.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/PathComponents.h"
#include "TessalCore/core/RemoteNames.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/HttpBodySink.h"
#include "TessalCore/http/HttpBufferSink.h"
#include "TessalCore/http/HttpFileRangeBody.h"
#include "TessalCore/http/HttpMultipartBody.h"
#include "TessalCore/http/HttpOrigin.h"
#include "TessalCore/http/HttpStreamBody.h"
#include "TessalCore/platform/PlatformError.h"
#include "TessalCore/transfer/TransferCancellationToken.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <limits>
#include <thread>

namespace {

using Answers = OneDriveAnswers;
using Request = CloudDriveSession::Request;

constexpr int kMaxRedirects = 5;
// Ceiling for the growing pause between two progress requests in awaitCopy().
constexpr std::chrono::milliseconds kLongestPoll{5000};

// A 2xx answer passes; 404 is notFound(path), 401 authenticationRequired,
// anything else connectionFailed naming what failed and the status.
void requireAnswer(int status, const QString& failure, const QString& path)
{
    if (status >= 200 && status < 300)
        return;
    if (status == 404)
        throw TessalError::notFound(path);
    if (status == 401)
        throw TessalError::authenticationRequired();
    throw TessalError::connectionFailed(QStringLiteral("%1 (HTTP %2)").arg(failure).arg(status));
}

// Only the listed statuses pass; an expired token is
// authenticationRequired, any other answer connectionFailed(failure).
void requireStatus(int status, std::initializer_list<int> expected, const char* failure)
{
    // The match is exact, not by range: where only 201 is listed, a 200 fails as well.
    if (std::find(expected.begin(), expected.end(), status) != expected.end())
        return;
    if (status == 401)
        throw TessalError::authenticationRequired();
    throw TessalError::connectionFailed(QString::fromLatin1(failure));
}

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString trimmed(const QString& path)
{
    QString result = path;
    // The length test keeps "/" itself whole; "/a//" becomes "/a".
    while (result.size() > 1 && result.endsWith(QLatin1Char('/')))
        result.chop(1);
    return result;
}

// The parent path and the last component, which must be a safe name.
std::pair<QString, QString> placeOf(const QString& path)
{
    const QString item = trimmed(path);
    const QString name = PathComponents::last(item);
    // Refuses a relative path too, since the parent cut from it could not be placed below the
    // drive's root.
    if (!item.startsWith(QLatin1Char('/')) || !RemoteNames::isSafeComponent(name))
        throw TessalError::invalidPath(path);
    return {PathComponents::deletingLast(item), name};
}

QJsonObject placement(const QString& destination)
{
    // The body shared by copy and move. "/Docs/a.txt" gives the parent path "/drive/root:/Docs"
    // and the name "a.txt". Both stay unescaped because they travel as JSON text, not in an
    // address.
    const auto [parent, name] = placeOf(destination);
    return {{QStringLiteral("parentReference"),
             QJsonObject{{QStringLiteral("path"), QStringLiteral("/drive/root:") + parent}}},
            {QStringLiteral("name"), name}};
}

}  // namespace

// The URL is built from the member, as the parameter has already been moved from by then;
// m_graphBase must therefore stay declared before m_graphUrl.
OneDriveInterface::OneDriveInterface(std::shared_ptr<CloudDriveSession> session, QString graphBase,
                                     std::chrono::milliseconds pollDelay)
    : CloudDriveInterface(std::move(session))
    , m_graphBase(std::move(graphBase))
    , m_graphUrl(m_graphBase)
    , m_pollDelay(pollDelay)
{
}

QByteArray OneDriveInterface::encodedPath(const QString& path)
{
    // Slashes stay as they are to separate the components, while characters with a meaning in an
    // address are escaped: "/a b#1" becomes "/a%20b%231".
    return PathCodec::encode(path).toPercentEncoding("/");
}

QByteArray OneDriveInterface::encodedSearchText(const QString& text)
{
    // The text will stand between apostrophes in the query, where a doubled one means a literal
    // one. "O'Brien" becomes "O''Brien", then "O%27%27Brien". Doubling has to come before the
    // percent encoding, which would hide the apostrophes.
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return PathCodec::encode(doubled).toPercentEncoding();
}

QUrl OneDriveInterface::address(const QByteArray& rest) const
{
    // The rest must arrive encoded already: strict mode reports a malformed address as invalid
    // instead of repairing it.
    const QUrl url = QUrl::fromEncoded(m_graphBase.toUtf8() + rest, QUrl::StrictMode);
    if (!url.isValid())
        throw TessalError::connectionFailed(QStringLiteral("Invalid request address"));
    return url;
}

QUrl OneDriveInterface::itemAddress(const QString& path, const QByteArray& suffix) const
{
    // A suffix that starts with a colon ends the path part. "/a b" with ":/children" gives
    // "/me/drive/root:/a%20b:/children".
    return address("/me/drive/root:" + encodedPath(path) + suffix);
}

bool OneDriveInterface::isGraphOrigin(const QUrl& url) const
{
    const std::optional<HttpOrigin> origin = HttpOrigin::fromUrl(url);
    // The first test matters: without it, two addresses that both lack an origin would compare
    // equal.
    return origin && origin == HttpOrigin::fromUrl(m_graphUrl);
}

void OneDriveInterface::verify()
{
    Request request;
    request.url = address("/me/drive");
    // Only 200 proves the connection; a refused token gives the same connectionFailed as any other
    // status here.
    if (session().fetch(request).status != 200)
        throw TessalError::connectionFailed(QStringLiteral("Failed to verify connection"));
}

QList<QJsonObject> OneDriveInterface::allPages(const QUrl& first, const QString& failure,
                                               const QString& path) const
{
    QList<QJsonObject> items;
    QUrl url = first;
    // Holds the link texts already followed. The first address is not among them, so a chain
    // leading back to it is noticed one step later, when its next link turns up again.
    QSet<QString> seen;
    while (true) {
        Request request;
        request.url = url;
        const CloudDriveSession::Reply reply = session().fetch(request);
        // A failure on a later page throws away the items gathered so far, so a caller never takes
        // part of a folder for the whole.
        requireAnswer(reply.status, failure, path);
        const std::optional<Answers::Page> page = Answers::page(reply.body);
        if (!page)
            throw TessalError::connectionFailed(failure + QStringLiteral(" (unreadable answer)"));
        items += page->items;
        if (!page->nextLink)
            return items;
        url = QUrl(*page->nextLink, QUrl::StrictMode);
        // The token goes to Graph alone, and a link handed out twice would
        // be asked forever.
        if (!url.isValid() || !isGraphOrigin(url))
            throw TessalError::connectionFailed(failure + QStringLiteral(" (next page elsewhere)"));
        if (seen.contains(*page->nextLink))
            throw TessalError::connectionFailed(failure + QStringLiteral(" (repeated page)"));
        seen.insert(*page->nextLink);
    }
}

QList<FileItem> OneDriveInterface::list(const QString& path, bool includeHidden)
{
    // The root has no path to put between the colons and so gets an address of its own.
    const QUrl first
        = path == QLatin1String("/") ? address("/me/drive/root/children") : itemAddress(path, ":/children");
    QList<FileItem> items;
    for (const QJsonObject& driveItem : allPages(first, QStringLiteral("Failed to list folder"), path)) {
        // Trimming keeps a trailing slash in the request from doubling in the item paths.
        const std::optional<FileItem> item = Answers::fileItem(driveItem, trimmed(path));
        if (item && (includeHidden || !item->name().startsWith(QLatin1Char('.'))))
            items.append(*item);
    }
    return items;
}

// Finds a folder's path from its id, for search hits whose parent reference carries no usable
// path. A folder that is gone gives nothing, which costs only its hits; any other error answer
// ends the whole search.
std::optional<QString> OneDriveInterface::folderPathOf(const QString& id) const
{
    Request request;
    // Ids are escaped completely, as they may hold characters such as "!" that are not plain in an
    // address.
    request.url = address("/me/drive/items/" + QUrl::toPercentEncoding(id));
    const CloudDriveSession::Reply reply = session().fetch(request);
    if (reply.status == 404)
        return std::nullopt;
    requireAnswer(reply.status, QStringLiteral("Search failed"), QStringLiteral("/"));
    const std::optional<QJsonObject> folder = Answers::object(reply.body);
    return folder ? Answers::pathOf(*folder) : std::nullopt;
}

QList<FileItem> OneDriveInterface::search(const QString& query, const QString&, const SearchOptions&)
{
    Request request;
    request.url = address("/me/drive/root/search(q='" + encodedSearchText(query) + "')");
    const CloudDriveSession::Reply reply = session().fetch(request);
    requireAnswer(reply.status, QStringLiteral("Search failed"), QStringLiteral("/"));
    const std::optional<Answers::Page> page = Answers::page(reply.body);
    if (!page)
        throw TessalError::connectionFailed(QStringLiteral("Search failed (unreadable answer)"));
    // Remembers the answer for each parent id, failures included, so ten hits in one folder cost
    // at most one extra request.
    QHash<QString, std::optional<QString>> folders;
    QList<FileItem> hits;
    for (const QJsonObject& hit : page->items) {
        // The path in the hit itself is tried first because it needs no request.
        std::optional<QString> folder = Answers::parentPath(hit);
        const QJsonValue parentId
            = hit.value(QStringLiteral("parentReference")).toObject().value(QStringLiteral("id"));
        if (!folder && parentId.isString()) {
            const QString id = parentId.toString();
            if (!folders.contains(id))
                folders.insert(id, folderPathOf(id));
            folder = folders.value(id);
        }
        // A hit that cannot be placed is left out, as its path would be a guess.
        if (!folder)
            continue;
        if (const std::optional<FileItem> item = Answers::fileItem(hit, *folder))
            hits.append(*item);
    }
    return hits;
}

FileItem OneDriveInterface::stat(const QString& path)
{
    Request request;
    request.url = itemAddress(path);
    const CloudDriveSession::Reply reply = session().fetch(request);
    // Checked apart from the other statuses because store() relies on notFound to tell a free name
    // from a failed check.
    if (reply.status == 404)
        throw TessalError::notFound(path);
    if (reply.status == 401)
        throw TessalError::authenticationRequired();
    if (reply.status != 200)
        throw TessalError::connectionFailed(
            QStringLiteral("Failed to read item (HTTP %1)").arg(reply.status));
    const std::optional<QJsonObject> driveItem = Answers::object(reply.body);
    const QString item = trimmed(path);
    // The parent comes from the requested path, not from the answer, so the result lies where the
    // caller looked. An answer that cannot be read as an item counts as not found.
    std::optional<FileItem> found
        = driveItem ? Answers::fileItem(*driveItem, PathComponents::deletingLast(item)) : std::nullopt;
    if (!found)
        throw TessalError::notFound(path);
    // The root bears the name "root", but its path is "/".
    if (item == QLatin1String("/"))
        found->setPath(item);
    return *found;
}

void OneDriveInterface::makeFolder(const QString& path)
{
    const auto [parent, name] = placeOf(path);
    Request request;
    request.method = "POST";
    // A folder is made by posting it to the children of its parent, so the parent's address is
    // used and not that of the new path.
    request.url = parent == QLatin1String("/") ? address("/me/drive/root/children")
                                               : itemAddress(parent, ":/children");
    request.headers.set("Content-Type", "application/json");
    // With the conflict behavior "fail" a taken name is refused instead of being renamed or
    // replaced; the status is then not 201 and the call throws.
    request.body = compact({{QStringLiteral("name"), name},
                            {QStringLiteral("folder"), QJsonObject()},
                            {QStringLiteral("@microsoft.graph.conflictBehavior"), QStringLiteral("fail")}});
    requireStatus(session().fetch(request).status, {201}, "Failed to create folder");
}

// Starts a copy on the server and returns once it has finished. The server may answer that the
// copy is done, or with 202 that it has only been accepted, in which case awaitCopy() follows the
// address given in "Location".
void OneDriveInterface::copy(const QString& source, const QString& destination, bool)
{
    Request request;
    request.method = "POST";
    request.url = itemAddress(source, ":/copy");
    request.headers.set("Content-Type", "application/json");
    request.body = compact(placement(destination));
    HttpBufferSink sink;
    // Uses send() rather than fetch() because the response headers are needed for "Location".
    const HttpResponse response = session().send(request, sink);
    requireStatus(response.statusCode, {200, 201, 202}, "Failed to copy item");
    if (response.statusCode != 202)
        return;
    const QUrl monitor = QUrl::fromEncoded(response.headers.value("Location"), QUrl::StrictMode);
    // A relative address parses as valid but has no origin to send a request to, so both tests are
    // needed.
    if (!monitor.isValid() || !HttpOrigin::fromUrl(monitor))
        throw TessalError::connectionFailed(QStringLiteral("Failed to copy item (no progress address)"));
    awaitCopy(monitor);
}

void OneDriveInterface::awaitCopy(const QUrl& monitor) const
{
    // Polls until the copy is completed, has failed or is cancelled. The pause doubles up to
    // kLongestPoll: from 1000 ms it runs 1000, 2000, 4000, 5000 and then stays at 5000.
    const std::shared_ptr<TransferCancellationToken> token = TransferCancellationToken::current();
    std::chrono::milliseconds delay = m_pollDelay;
    while (true) {
        Request request;
        request.url = monitor;
        // The progress address may lie on another host, which is asked without the token.
        request.bearer = isGraphOrigin(monitor);
        const CloudDriveSession::Reply reply = session().fetch(request);
        // Graph sends the finished copy's own address instead of a status.
        if (reply.status == 303)
            return;
        if (reply.status < 200 || reply.status >= 300)
            throw TessalError::connectionFailed(
                QStringLiteral("Failed to copy item (HTTP %1)").arg(reply.status));
        const std::optional<QJsonObject> progress = Answers::object(reply.body);
        // An unreadable body gives an empty status, which like any unknown word counts as still
        // running and leads to another round.
        const QString status = progress ? progress->value(QStringLiteral("status")).toString() : QString();
        if (status == QLatin1String("completed"))
            return;
        if (status == QLatin1String("failed"))
            throw TessalError::connectionFailed(QStringLiteral("Failed to copy item"));
        // Waiting on the token lets a cancellation cut the pause short; without a token the thread
        // simply sleeps. Cancelling ends the waiting here, and no request is sent to stop the copy
        // on the server.
        if (token && token->waitForCancellation(delay))
            throw TessalError::operationCancelled();
        if (!token)
            std::this_thread::sleep_for(delay);
        delay = std::min(delay * 2, kLongestPoll);
    }
}

void OneDriveInterface::move(const QString& source, const QString& destination, bool)
{
    Request request;
    request.method = "PATCH";
    request.url = itemAddress(source);
    request.headers.set("Content-Type", "application/json");
    // New parent and new name go in one request, so a rename within a folder and a move to another
    // take the same route.
    request.body = compact(placement(destination));
    requireStatus(session().fetch(request).status, {200}, "Failed to move item");
}

void OneDriveInterface::remove(const QString& path)
{
    Request request;
    request.method = "DELETE";
    request.url = itemAddress(path);
    // An item that does not exist gives connectionFailed here, not notFound, since only 204 and
    // 401 are told apart from the rest.
    requireStatus(session().fetch(request).status, {204}, "Failed to delete item");
}

// Deleting a folder on Graph takes its contents along, so the children are read first and a single
// one is enough to refuse.
void OneDriveInterface::removeEmptyFolder(const QString& path)
{
    Request request;
    request.url = itemAddress(path, ":/children");
    const CloudDriveSession::Reply reply = session().fetch(request);
    requireAnswer(reply.status, QStringLiteral("Failed to list folder"), path);
    const std::optional<Answers::Page> page = Answers::page(reply.body);
    if (!page)
        throw TessalError::connectionFailed(QStringLiteral("Failed to list folder (unreadable answer)"));
    // Counts the raw items rather than the result of list(), which drops names that are no safe
    // component; such an item still keeps the folder from being deleted.
    if (!page->items.isEmpty())
        throw TessalError::unknown(PlatformError::fromErrno(ENOTEMPTY, path));
    remove(path);
}

void OneDriveInterface::readStream(const QString& path, const ByteStream::Sink& sink)
{
    Request request;
    request.url = itemAddress(path, ":/content");
    // Graph answers a content request with a redirect to the place that holds the bytes, so
    // redirects must be allowed here.
    request.maxRedirects = kMaxRedirects;
    CloudDownloadSink pieces(sink);
    const HttpResponse response = session().send(request, pieces);
    // Looked at before the general test so that an expired token keeps its own kind of error.
    if (response.statusCode == 401)
        throw TessalError::authenticationRequired();
    if (!pieces.ok())
        throw TessalError::connectionFailed(QStringLiteral("Failed to download item"));
    // Comes last, so that what is still held back reaches the caller's sink only after the answer
    // has proved good.
    pieces.flush();
}

// The common end of write, writeStream and upload. The bytes come either in content or from body:
// each caller fills one and leaves the other empty.
void OneDriveInterface::store(const QString& path, bool overwrite, QByteArray content,
                              std::shared_ptr<HttpBodySource> body)
{
    // Called for its check alone: a bad path throws before anything is sent.
    placeOf(path);
    if (!overwrite) {
        try {
            // Here notFound is the good outcome. The alreadyExists thrown on the next line lands
            // in the same handler and is passed on, as is a 401 or a connection error, so nothing
            // is sent while it is unclear whether the name is free.
            stat(path);
            throw TessalError::alreadyExists(path);
        } catch (const TessalError& error) {
            if (error.kind() != TessalError::Kind::notFound)
                throw;
        }
    }
    Request request;
    request.method = "PUT";
    request.url = itemAddress(path, ":/content");
    request.headers.set("Content-Type", "application/octet-stream");
    request.body = std::move(content);
    request.bodySource = std::move(body);
    // Both statuses are success: 201 for a new file, 200 for one whose content was replaced.
    requireStatus(session().fetch(request).status, {200, 201}, "Failed to upload item");
}

void OneDriveInterface::write(const QString& path, const QByteArray& data, bool overwrite)
{
    store(path, overwrite, data, nullptr);
}

void OneDriveInterface::writeStream(const QString& path, const ByteStream::Source& source, bool overwrite)
{
    store(path, overwrite, {}, std::make_shared<HttpStreamBody>(source, path));
}

void OneDriveInterface::upload(const QString& localPath, const QString& path,
                               const FileTransferRequest& request)
{
    // The largest possible length stands for the whole file, from offset 0 to its end.
    auto file = std::make_shared<HttpFileRangeBody>(localPath, 0, std::numeric_limits<qint64>::max());
    // The empty arrays put nothing before or after the file's bytes; the wrapper is used because
    // it takes the progress callback.
    store(path, request.overwrite, {},
          std::make_shared<HttpMultipartBody>(QByteArray(), std::move(file), QByteArray(), request.progress));
    // Reported only after store() has returned, so 1.0 means the server accepted the file and not
    // just that the bytes went out.
    if (request.progress)
        request.progress(1.0);
}

ShareLink OneDriveInterface::createShareLink(const QString& path, ShareAccessLevel accessLevel)
{
    Request request;
    request.method = "POST";
    request.url = itemAddress(path, ":/createLink");
    request.headers.set("Content-Type", "application/json");
    // Any level other than editor becomes a "view" link, and "anonymous" lets whoever has the link
    // use it without signing in.
    request.body = compact(
        {{QStringLiteral("type"),
          accessLevel == ShareAccessLevel::editor ? QStringLiteral("edit") : QStringLiteral("view")},
         {QStringLiteral("scope"), QStringLiteral("anonymous")}});
    const CloudDriveSession::Reply reply = session().fetch(request);
    if (reply.status != 200 && reply.status != 201)
        throw TessalError::connectionFailed(QStringLiteral("Failed to create share link"));
    // An unreadable body becomes an empty object, so it fails the text test below like an answer
    // without a link.
    const QJsonObject answer = Answers::object(reply.body).value_or(QJsonObject());
    const QJsonValue url = answer.value(QStringLiteral("link")).toObject().value(QStringLiteral("webUrl"));
    if (!url.isString())
        throw TessalError::connectionFailed(QStringLiteral("Invalid response from OneDrive API"));
    // The level is the one asked for, not one read from the answer; the expiry stays empty when
    // the answer has none that date() accepts.
    return {url.toString(), accessLevel, Answers::date(answer.value(QStringLiteral("expirationDateTime")))};
}

void OneDriveInterface::revokeShareLink(const QString& path)
{
    Request lookup;
    // The permissions are addressed by item id, so the path is resolved once and only that field
    // is requested.
    lookup.url = itemAddress(path, "?$select=id");
    const QJsonValue id
        = Answers::object(session().fetch(lookup).body).value_or(QJsonObject()).value(QStringLiteral("id"));
    if (!id.isString())
        throw TessalError::notFound(path);
    const QByteArray item = "/me/drive/items/" + QUrl::toPercentEncoding(id.toString());
    Request listing;
    listing.url = address(item + "/permissions");
    const QJsonValue permissions = Answers::object(session().fetch(listing).body)
                                       .value_or(QJsonObject())
                                       .value(QStringLiteral("value"));
    // A "value" that is missing or no array gives an empty array, so the loop does not run.
    for (const QJsonValue& entry : permissions.toArray()) {
        const QJsonObject permission = entry.toObject();
        const QJsonValue permissionId = permission.value(QStringLiteral("id"));
        // Only anonymous links are deleted. A permission without a link, such as one granted to a
        // person, or a link of another scope stays in place.
        if (permission.value(QStringLiteral("link")).toObject().value(QStringLiteral("scope"))
                != QLatin1String("anonymous")
            || !permissionId.isString())
            continue;
        Request removal;
        removal.method = "DELETE";
        removal.url = address(item + "/permissions/" + QUrl::toPercentEncoding(permissionId.toString()));
        session().fetch(removal);
    }
}
