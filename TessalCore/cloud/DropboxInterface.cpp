/*
 * Carries out file and share link operations as requests to the Dropbox v2 interface. Most go
 * through call(), which posts JSON to the API base; apiRequest() and lookup() add the status
 * checks, and lookup() also recognises a missing path. File contents use the content base instead,
 * with the arguments in a header because the body is taken by the bytes. DropboxAnswers reads the
 * replies, and failures leave as TessalError. The token and the running requests belong to the
 * session, so it must be open before a call here can succeed.
 */
#include "TessalCore/cloud/DropboxInterface.h"

#include "TessalCore/cloud/CloudDownloadSink.h"
#include "TessalCore/cloud/CloudDriveSession.h"
#include "TessalCore/cloud/DropboxAnswers.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/HttpBodySink.h"
#include "TessalCore/http/HttpFileRangeBody.h"
#include "TessalCore/http/HttpMultipartBody.h"
#include "TessalCore/http/HttpStreamBody.h"
#include "TessalCore/platform/PlatformError.h"

#include <QJsonDocument>
#include <QSet>

#include <limits>

// Neither base ends in a slash; the slash is added where the endpoint is appended, giving paths
// such as "/2/files/upload".
const QString DropboxInterface::defaultApiBase = QStringLiteral("https://api.dropboxapi.com/2");
const QString DropboxInterface::defaultContentBase = QStringLiteral("https://content.dropboxapi.com/2");

namespace {

using Answers = DropboxAnswers;
using Request = CloudDriveSession::Request;

const QString kApiRequestFailed = QStringLiteral("API request failed");

// Listings and searches name the root as the empty text.
QString folderArgument(const QString& path)
{
    return path == QLatin1String("/") ? QString() : path;
}

}  // namespace

DropboxInterface::DropboxInterface(std::shared_ptr<CloudDriveSession> session, QString apiBase,
                                   QString contentBase)
    : CloudDriveInterface(std::move(session))
    , m_apiBase(std::move(apiBase))
    , m_contentBase(std::move(contentBase))
{
}

// Returns the answer whatever its status, since lookup() and createShareLink() have to look at
// failed answers themselves.
DropboxInterface::Answer DropboxInterface::call(const QString& endpoint, const QJsonObject& body) const
{
    Request request;
    request.method = "POST";
    request.url = QUrl(m_apiBase + QLatin1Char('/') + endpoint);
    request.headers.set("Content-Type", "application/json");
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const CloudDriveSession::Reply reply = session().fetch(request);
    return {reply.status, reply.body};
}

QByteArray DropboxInterface::apiRequest(const QString& endpoint, const QJsonObject& body) const
{
    Answer answer = call(endpoint, body);
    if (answer.status < 200 || answer.status > 299)
        throw TessalError::connectionFailed(kApiRequestFailed);
    return std::move(answer.body);
}

// Like apiRequest(), but a 409 whose summary names a missing path becomes notFound. Other 409
// answers, such as a conflict, stay connectionFailed. The path serves only the error, which is why
// list() can pass it along with a cursor.
QByteArray DropboxInterface::lookup(const QString& endpoint, const QJsonObject& body, const QString& path) const
{
    Answer answer = call(endpoint, body);
    if (answer.status == 409 && Answers::isNotFound(answer.body))
        throw TessalError::notFound(path);
    if (answer.status < 200 || answer.status > 299)
        throw TessalError::connectionFailed(kApiRequestFailed);
    return std::move(answer.body);
}

void DropboxInterface::verify()
{
    // The answer's content is dropped: a 2xx status is enough to show that the token is accepted.
    apiRequest(QStringLiteral("users/get_current_account"), {});
}

QList<FileItem> DropboxInterface::list(const QString& path, bool includeHidden)
{
    QList<FileItem> items;
    bool first = true;
    QByteArray body
        = lookup(QStringLiteral("files/list_folder"), {{QStringLiteral("path"), folderArgument(path)}}, path);
    QSet<QString> seen;
    while (true) {
        const std::optional<Answers::Page> page = Answers::page(body);
        // An unreadable first answer reads as an empty folder; a folder cut
        // short on a later page is no listing.
        if (!page && first)
            return items;
        if (!page)
            throw TessalError::connectionFailed(QStringLiteral("Invalid response from Dropbox API"));
        first = false;
        // Hidden entries are filtered after the fetch, so a page may add nothing and the loop
        // still goes on to the next cursor.
        for (const FileItem& item : page->items) {
            if (includeHidden || !item.name().startsWith(QLatin1Char('.')))
                items.append(item);
        }
        if (!page->cursor)
            return items;
        // A server that hands out a cursor twice would be asked forever.
        if (seen.contains(*page->cursor))
            throw TessalError::connectionFailed(QStringLiteral("Dropbox listing repeated a page"));
        seen.insert(*page->cursor);
        // The cursor alone identifies the listing to the server, so the folder is not sent again.
        body = lookup(QStringLiteral("files/list_folder/continue"), {{QStringLiteral("cursor"), *page->cursor}},
                      path);
    }
}

QList<FileItem> DropboxInterface::search(const QString& query, const QString& in, const SearchOptions&)
{
    const QByteArray body = apiRequest(
        QStringLiteral("files/search_v2"),
        {{QStringLiteral("query"), query},
         {QStringLiteral("options"), QJsonObject{{QStringLiteral("path"), folderArgument(in)}}}});
    // An answer without a "matches" array counts as no results, not as an error.
    return Answers::matches(body).value_or(QList<FileItem>());
}

FileItem DropboxInterface::stat(const QString& path)
{
    const QByteArray body = lookup(QStringLiteral("files/get_metadata"), {{QStringLiteral("path"), path}}, path);
    const std::optional<QJsonObject> entry = Answers::object(body);
    // An answer that is no object and an entry that entry() refuses end the same way, as notFound,
    // so exists() reports false for both.
    const std::optional<FileItem> item = entry ? Answers::entry(*entry) : std::nullopt;
    if (!item)
        throw TessalError::notFound(path);
    return *item;
}

void DropboxInterface::makeFolder(const QString& path)
{
    apiRequest(QStringLiteral("files/create_folder_v2"), {{QStringLiteral("path"), path}});
}

void DropboxInterface::copy(const QString& source, const QString& destination, bool)
{
    apiRequest(QStringLiteral("files/copy_v2"),
               {{QStringLiteral("from_path"), source}, {QStringLiteral("to_path"), destination}});
}

void DropboxInterface::move(const QString& source, const QString& destination, bool)
{
    apiRequest(QStringLiteral("files/move_v2"),
               {{QStringLiteral("from_path"), source}, {QStringLiteral("to_path"), destination}});
}

void DropboxInterface::remove(const QString& path)
{
    apiRequest(QStringLiteral("files/delete_v2"), {{QStringLiteral("path"), path}});
}

void DropboxInterface::removeEmptyFolder(const QString& path)
{
    // Hidden entries are asked for, so a folder that holds only ".config" counts as not empty.
    if (!list(path, true).isEmpty())
        throw TessalError::unknown(PlatformError::fromErrno(ENOTEMPTY, path));
    remove(path);
}

void DropboxInterface::readStream(const QString& path, const ByteStream::Sink& sink)
{
    Request request;
    request.method = "POST";
    request.url = QUrl(m_contentBase + QStringLiteral("/files/download"));
    // The path travels in this header as ASCII JSON, for example {"path":"/a.txt"}, with other
    // characters escaped.
    request.headers.set("Dropbox-API-Arg", Answers::headerArgument({{QStringLiteral("path"), path}}));
    CloudDownloadSink pieces(sink);
    session().send(request, pieces);
    // The session returns normally for any status, so a refused download shows only here. The
    // check comes before flush(), which is skipped when it throws.
    if (!pieces.ok())
        throw TessalError::connectionFailed(QStringLiteral("Download failed"));
    pieces.flush();
}

bool DropboxInterface::exists(const QString& path)
{
    try {
        stat(path);
        return true;
    } catch (const TessalError& error) {
        // Only notFound means the name is free. A lost connection or a refused token is thrown on,
        // or writeStream() would take it for a free name and start sending.
        if (error.kind() == TessalError::Kind::notFound)
            return false;
        throw;
    }
}

// Shared end of the three ways to write. write() passes its bytes in data with a null body, while
// writeStream() and upload() pass empty data and a body that supplies the bytes.
void DropboxInterface::uploadBody(const QString& path, bool overwrite, QByteArray data,
                                  std::shared_ptr<HttpBodySource> body) const
{
    Request request;
    request.method = "POST";
    request.url = QUrl(m_contentBase + QStringLiteral("/files/upload"));
    request.headers.set("Content-Type", "application/octet-stream");
    // The mode decides what happens to a taken name: "overwrite" replaces the file, while "add"
    // makes the server refuse a conflicting one.
    request.headers.set("Dropbox-API-Arg",
                        Answers::headerArgument({{QStringLiteral("path"), path},
                                                 {QStringLiteral("mode"), overwrite ? QStringLiteral("overwrite")
                                                                                    : QStringLiteral("add")}}));
    request.body = std::move(data);
    request.bodySource = std::move(body);
    // Stricter than the 2xx range used for API calls: only 200 counts as a finished upload.
    if (session().fetch(request).status != 200)
        throw TessalError::connectionFailed(QStringLiteral("Upload failed"));
}

void DropboxInterface::write(const QString& path, const QByteArray& data, bool overwrite)
{
    uploadBody(path, overwrite, data, nullptr);
}

void DropboxInterface::writeStream(const QString& path, const ByteStream::Source& source, bool overwrite)
{
    // A taken name is refused before the source is read, not after the
    // whole stream has been sent.
    if (!overwrite && exists(path))
        throw TessalError::connectionFailed(QStringLiteral("Upload failed"));
    uploadBody(path, overwrite, {}, std::make_shared<HttpStreamBody>(source, path));
}

void DropboxInterface::upload(const QString& localPath, const QString& path, const FileTransferRequest& request)
{
    // Offset 0 with the largest possible length asks for the whole file without looking up its
    // size first.
    auto file = std::make_shared<HttpFileRangeBody>(localPath, 0, std::numeric_limits<qint64>::max());
    uploadBody(path, request.overwrite, {},
               std::make_shared<HttpMultipartBody>(QByteArray(), std::move(file), QByteArray(), request.progress));
    // Reached only if uploadBody() did not throw, so 1.0 is reported after the server has accepted
    // the file.
    if (request.progress)
        request.progress(1.0);
}

ShareLink DropboxInterface::createShareLink(const QString& path, ShareAccessLevel accessLevel)
{
    const QJsonObject settings{{QStringLiteral("requested_visibility"), QStringLiteral("public")},
                               {QStringLiteral("access"), toRaw(accessLevel)}};
    // Uses call() and not apiRequest(), because a refusal may only mean that the path already has
    // a link. Any status outside 2xx leads to the lookup of an existing link, whose own errors
    // then replace the first one.
    const Answer answer = call(QStringLiteral("sharing/create_shared_link_with_settings"),
                               {{QStringLiteral("path"), path}, {QStringLiteral("settings"), settings}});
    if (answer.status < 200 || answer.status > 299) {
        const QJsonObject link = existingLink(path);
        // A link handed out never grants more, or to others, than was asked.
        if (!Answers::grants(link, accessLevel))
            throw TessalError::connectionFailed(QStringLiteral("Existing share link has different access"));
        // The dereference holds because firstLink() returns only links with a text "url". No
        // expiry is reported for a link that already existed.
        return {*Answers::linkURL(link), accessLevel, std::nullopt};
    }
    const std::optional<QJsonObject> created = Answers::object(answer.body);
    const std::optional<QString> url = created ? Answers::linkURL(*created) : std::nullopt;
    if (!url)
        throw TessalError::connectionFailed(QStringLiteral("Invalid response from Dropbox API"));
    // A missing or unreadable "expires" leaves the expiry empty and does not fail the call.
    return {*url, accessLevel, Answers::date(created->value(QStringLiteral("expires")))};
}

QJsonObject DropboxInterface::existingLink(const QString& path) const
{
    // "direct_only" limits the answer to links made for this very path, leaving out links to a
    // parent folder that also reach it.
    const QByteArray body = apiRequest(QStringLiteral("sharing/list_shared_links"),
                                       {{QStringLiteral("path"), path}, {QStringLiteral("direct_only"), true}});
    const std::optional<QJsonObject> link = Answers::firstLink(body);
    if (!link)
        throw TessalError::connectionFailed(QStringLiteral("No existing share link found"));
    return *link;
}

void DropboxInterface::revokeShareLink(const QString& path)
{
    // Revoking takes the link's address, not the file's path, so the link is looked up first. If
    // there is none, existingLink() throws and no revoke request is sent.
    apiRequest(QStringLiteral("sharing/revoke_shared_link"),
               {{QStringLiteral("url"), *Answers::linkURL(existingLink(path))}});
}
