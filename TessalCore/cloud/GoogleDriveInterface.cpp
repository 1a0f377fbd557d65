/*
 * Serves file operations addressed by path on Google Drive, which knows files by id. fileId and
 * childId walk a path down from the root, placeOf splits a destination into parent id and name,
 * and the request then goes out through the session with an address from filesURL, fileURL or the
 * upload base. GoogleDriveAnswers reads the JSON replies, and allPages drives the paged queries of
 * list and search. Drive allows siblings with the same name, so operations that place an entry
 * look for a taken name first. No ids are kept between calls.
 */
#include "TessalCore/cloud/GoogleDriveInterface.h"

#include "TessalCore/cloud/CloudDownloadSink.h"
#include "TessalCore/cloud/CloudDriveSession.h"
#include "TessalCore/cloud/GoogleDriveAnswers.h"
#include "TessalCore/core/PathComponents.h"
#include "TessalCore/core/RemoteNames.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/HttpBodySink.h"
#include "TessalCore/http/HttpFileRangeBody.h"
#include "TessalCore/http/HttpMultipartBody.h"
#include "TessalCore/http/HttpStreamBody.h"
#include "TessalCore/platform/PlatformError.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QUuid>

#include <limits>

const QString GoogleDriveInterface::defaultApiBase = QStringLiteral("https://www.googleapis.com/drive/v3");
const QString GoogleDriveInterface::defaultUploadBase
    = QStringLiteral("https://www.googleapis.com/upload/drive/v3");

namespace {

using Answers = GoogleDriveAnswers;
using Request = CloudDriveSession::Request;

// The fields fileItem reads, as Drive returns only what is asked for. Without id or name it would
// reject every item; without mimeType folders would pass as files.
const QString kItemFields = QStringLiteral("id,name,size,mimeType,modifiedTime,createdTime");
constexpr int kListingPageSize = 1000;
// Deeper than any real folder chain; a loop of parents stops here.
constexpr int kMaxDepth = 256;
constexpr int kMaxRedirects = 5;

// Doubled and trailing slashes vanish: "//a/b/" gives a and b. "/" gives an empty list, which
// fileId takes as the root and placeOf refuses.
QStringList piecesOf(const QString& path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// "a//b/" becomes "/a/b" and an empty path "/", so callers can compare with "/".
QString canonical(const QString& path)
{
    return QLatin1Char('/') + piecesOf(path).join(QLatin1Char('/'));
}

QString below(const QString& folder, const QString& name)
{
    return (folder == QLatin1String("/") ? QString() : folder) + QLatin1Char('/') + name;
}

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

// Accepts one exact status. Unlike in requireAnswer, 404 and 401 end in connectionFailed too.
void requireStatus(int status, int expected, const char* failure)
{
    if (status != expected)
        throw TessalError::connectionFailed(QString::fromLatin1(failure));
}

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

}  // namespace

GoogleDriveInterface::GoogleDriveInterface(std::shared_ptr<CloudDriveSession> session, QString apiBase,
                                           QString uploadBase)
    : CloudDriveInterface(std::move(session))
    , m_apiBase(std::move(apiBase))
    , m_uploadBase(std::move(uploadBase))
{
}

// Keeps text inside a single-quoted query literal: it's becomes it\'s. Backslashes are doubled
// first; done second, the one just added before a quote would be doubled as well and the quote
// would end the literal.
QString GoogleDriveInterface::quoted(const QString& text)
{
    QString result = text;
    result.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    result.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return result;
}

// Only values are percent-encoded, so names must be plain literals. The pairs q = "a b" and
// pageSize = 1 give "/files?q=a%20b&pageSize=1"; no pairs give the bare "/files" that makeFolder
// posts to.
QUrl GoogleDriveInterface::filesURL(const QueryItems& items) const
{
    QByteArray query;
    for (const auto& [name, value] : items)
        query += (query.isEmpty() ? "?" : "&") + name + '=' + QUrl::toPercentEncoding(value);
    return QUrl::fromEncoded(m_apiBase.toUtf8() + "/files" + query, QUrl::StrictMode);
}

// rest is appended as it stands because it brings its own "/" or "?", so a caller putting an id
// into it must encode that id, as move and revokeShareLink do.
QUrl GoogleDriveInterface::fileURL(const QString& id, const QByteArray& rest) const
{
    // Ids come from the server: encoded, so none can reach another address.
    return QUrl::fromEncoded(m_apiBase.toUtf8() + "/files/" + QUrl::toPercentEncoding(id) + rest,
                             QUrl::StrictMode);
}

// Reads only the account's user field. Status 200 alone does not pass: the body must also be a
// JSON object, which turns away, say, an HTML page.
void GoogleDriveInterface::verify()
{
    Request request;
    request.url = QUrl::fromEncoded(m_apiBase.toUtf8() + "/about?fields=user", QUrl::StrictMode);
    const CloudDriveSession::Reply reply = session().fetch(request);
    if (reply.status != 200)
        throw TessalError::connectionFailed(QStringLiteral("Failed to verify connection"));
    if (!Answers::object(reply.body))
        throw TessalError::connectionFailed(QStringLiteral("Invalid response"));
}

// Finds a direct child by name, or nothing; path serves only the errors. Trashed entries do not
// count. Several siblings may bear the name, in which case the first one listed with a text id
// wins.
std::optional<QString> GoogleDriveInterface::childId(const QString& parentId, const QString& name,
                                                     const QString& path) const
{
    Request request;
    request.url
        = filesURL({{"q",
                     QLatin1Char('\'') + quoted(parentId) + QStringLiteral("' in parents and name = '")
                         + quoted(name) + QStringLiteral("' and trashed = false")},
                    {"fields", QStringLiteral("files(id)")}});
    const CloudDriveSession::Reply reply = session().fetch(request);
    requireAnswer(reply.status, QStringLiteral("Failed to look up item"), path);
    const std::optional<Answers::Page> page = Answers::page(reply.body);
    if (!page)
        throw TessalError::connectionFailed(QStringLiteral("Failed to look up item (unreadable answer)"));
    for (const QJsonObject& file : page->files) {
        if (file.value(QStringLiteral("id")).isString())
            return file.value(QStringLiteral("id")).toString();
    }
    return std::nullopt;
}

// Walks down from Drive's alias "root" with one lookup per piece: "/a/b" finds a in root, then b
// in a's id. "/" costs no request and returns the alias itself. A missing piece is reported with
// the whole path.
QString GoogleDriveInterface::fileId(const QString& path) const
{
    QString id = QStringLiteral("root");
    for (const QString& piece : piecesOf(path)) {
        if (!RemoteNames::isSafeComponent(piece))
            throw TessalError::notFound(path);
        const std::optional<QString> child = childId(id, piece, path);
        if (!child)
            throw TessalError::notFound(path);
        id = *child;
    }
    return id;
}

// Repeats one query page by page and hands each file to take, until take returns false or a page
// brings no token. fields must include nextPageToken, or the query would end after the first page.
QList<QJsonObject> GoogleDriveInterface::allPages(const QString& q, const QString& fields, int pageSize,
                                                  const QString& failure, const QString& path,
                                                  const std::function<bool(const QJsonObject&)>& take) const
{
    QList<QJsonObject> files;
    std::optional<QString> token;
    QSet<QString> seen;
    while (true) {
        QueryItems items{{"q", q}, {"fields", fields}, {"pageSize", QString::number(pageSize)}};
        if (token)
            items.append({"pageToken", *token});
        Request request;
        request.url = filesURL(items);
        const CloudDriveSession::Reply reply = session().fetch(request);
        requireAnswer(reply.status, failure, path);
        const std::optional<Answers::Page> page = Answers::page(reply.body);
        if (!page)
            throw TessalError::connectionFailed(failure + QStringLiteral(" (unreadable answer)"));
        for (const QJsonObject& file : page->files) {
            if (!take(file))
                return files;
        }
        token = page->nextPageToken;
        if (!token)
            return files;
        // A server that hands out a token twice would be asked forever.
        if (seen.contains(*token))
            throw TessalError::connectionFailed(failure + QStringLiteral(" (repeated page)"));
        seen.insert(*token);
    }
}

QList<FileItem> GoogleDriveInterface::list(const QString& path, bool includeHidden)
{
    const QString folder = canonical(path);
    const QString id = fileId(folder);
    QString q = QLatin1Char('\'') + quoted(id) + QStringLiteral("' in parents and trashed = false");
    if (!includeHidden)
        q += QStringLiteral(" and not name contains '.'");
    QList<FileItem> items;
    allPages(q, QStringLiteral("nextPageToken,files(%1)").arg(kItemFields), kListingPageSize,
             QStringLiteral("Failed to list folder"), folder, [&](const QJsonObject& file) {
                 if (const std::optional<FileItem> item = Answers::fileItem(file, folder))
                     items.append(*item);
                 return true;
             });
    return items;
}

// Hits arrive with parent ids but no paths, so folderPath climbs from a hit's first parent towards
// the root and joins the names. Hits that cannot be placed are skipped and do not count towards
// maxResults.
QList<FileItem> GoogleDriveInterface::search(const QString& query, const QString&, const SearchOptions& options)
{
    QList<FileItem> hits;
    // The count is tested only after a hit is appended, so without this a limit of 0 could still
    // return one.
    if (options.maxResults <= 0)
        return hits;
    const QString failure = QStringLiteral("Search failed");
    // Folder id to its path, or nothing for one outside the drive's tree.
    QHash<QString, std::optional<QString>> folders;
    const auto folderPath = [&](const QString& start) -> std::optional<QString> {
        // Runs once per search, for the first hit with a parent. Parent lists name the root by its
        // real id, so that id is entered beside the alias; otherwise a climb would not recognise
        // the root.
        if (folders.isEmpty()) {
            Request request;
            request.url = fileURL(QStringLiteral("root"), "?fields=id");
            const CloudDriveSession::Reply reply = session().fetch(request);
            requireAnswer(reply.status, failure, QStringLiteral("/"));
            const auto root = Answers::object(reply.body);
            folders.insert(QStringLiteral("root"), QStringLiteral("/"));
            if (root && root->value(QStringLiteral("id")).isString())
                folders.insert(root->value(QStringLiteral("id")).toString(), QStringLiteral("/"));
        }
        QList<std::pair<QString, QString>> chain;
        QString id = start;
        std::optional<QString> path;
        while (true) {
            // A known folder ends the climb, even one entered without a path because it lies
            // outside the tree. Looking here before testing the depth lets a chain of exactly 256
            // unknown folders still resolve.
            if (const auto known = folders.constFind(id); known != folders.cend()) {
                path = *known;
                break;
            }
            if (chain.size() == kMaxDepth)
                break;
            Request request;
            request.url = fileURL(id, "?fields=id,name,parents");
            const CloudDriveSession::Reply reply = session().fetch(request);
            // A parent this account cannot see only leaves the hit unplaced, while other refusals
            // end the search.
            if (reply.status == 404 || reply.status == 403)
                break;
            requireAnswer(reply.status, failure, QStringLiteral("/"));
            const auto resource = Answers::object(reply.body);
            const QString name = resource ? resource->value(QStringLiteral("name")).toString() : QString();
            const QStringList parents = resource ? Answers::parents(*resource) : QStringList();
            if (!RemoteNames::isSafeComponent(name) || parents.isEmpty())
                break;
            chain.append({id, name});
            id = parents.first();
        }
        // Goes from the top down because each path needs its parent's: c, b and a climbed to the
        // root become "/a", "/a/b" and "/a/b/c". After a failed climb they are entered without a
        // path, so later hits there need no new climb.
        for (auto link = chain.crbegin(); link != chain.crend(); ++link) {
            if (path)
                path = below(*path, link->second);
            folders.insert(link->first, path);
        }
        return path;
    };
    const QString q
        = QStringLiteral("fullText contains '") + quoted(query) + QStringLiteral("' and trashed = false");
    // A limit of 20 asks for pages of 20; a limit of 5000 asks for 1000 at a time. Further pages
    // make up for skipped hits.
    allPages(q, QStringLiteral("nextPageToken,files(%1,parents)").arg(kItemFields),
             std::clamp(options.maxResults, 1, kListingPageSize), failure, QStringLiteral("/"),
             [&](const QJsonObject& file) {
                 const QStringList parents = Answers::parents(file);
                 if (parents.isEmpty())
                     return true;
                 const std::optional<QString> folder = folderPath(parents.first());
                 if (!folder)
                     return true;
                 if (const std::optional<FileItem> item = Answers::fileItem(file, *folder))
                     hits.append(*item);
                 return hits.size() < options.maxResults;
             });
    return hits;
}

// The name comes from Drive's answer, not from the caller's path. An answer that fileItem rejects
// counts as notFound, although the request succeeded.
FileItem GoogleDriveInterface::stat(const QString& path)
{
    const QString item = canonical(path);
    const QString id = fileId(item);
    Request request;
    request.url = fileURL(id, "?fields=" + kItemFields.toLatin1());
    const CloudDriveSession::Reply reply = session().fetch(request);
    requireAnswer(reply.status, QStringLiteral("Failed to read item"), path);
    const auto resource = Answers::object(reply.body);
    std::optional<FileItem> found
        = resource ? Answers::fileItem(*resource, PathComponents::deletingLast(item)) : std::nullopt;
    if (!found)
        throw TessalError::notFound(path);
    // The root bears the drive's own name, but its path is "/".
    if (item == QLatin1String("/"))
        found->setPath(item);
    return *found;
}

// "/a/b/c" gives the id of "/a/b" and the name c. The parent must exist, or fileId throws
// notFound; whether the name is taken is left to the caller. The root has no last piece and is an
// invalidPath.
std::pair<QString, QString> GoogleDriveInterface::placeOf(const QString& path) const
{
    const QStringList pieces = piecesOf(path);
    if (pieces.isEmpty() || !RemoteNames::isSafeComponent(pieces.last()))
        throw TessalError::invalidPath(path);
    const QString parent = QLatin1Char('/') + pieces.first(pieces.size() - 1).join(QLatin1Char('/'));
    return {fileId(parent), pieces.last()};
}

// Drive would create a second folder of the same name without complaint, so the lookup must come
// first. Missing parents are not created.
void GoogleDriveInterface::makeFolder(const QString& path)
{
    const auto [parentId, name] = placeOf(path);
    if (childId(parentId, name, path))
        throw TessalError::alreadyExists(path);
    Request request;
    request.method = "POST";
    request.url = filesURL({});
    request.headers.set("Content-Type", "application/json");
    request.body = compact({{QStringLiteral("name"), name},
                            {QStringLiteral("mimeType"), Answers::folderType},
                            {QStringLiteral("parents"), QJsonArray{parentId}}});
    requireStatus(session().fetch(request).status, 200, "Failed to create folder");
}

// Drive deletes for good here, bypassing the trash, and a folder goes with its contents. Success
// is 204, not 200.
void GoogleDriveInterface::deleteId(const QString& id) const
{
    Request request;
    request.method = "DELETE";
    request.url = fileURL(id);
    requireStatus(session().fetch(request).status, 204, "Failed to delete file");
}

// The lookups and the overwrite check precede the first change, so a bad path leaves the drive
// untouched. The copy is made beside a taken item of the same name, which therefore survives a
// failed copy.
void GoogleDriveInterface::copy(const QString& source, const QString& destination, bool overwrite)
{
    const QString sourceId = fileId(source);
    const auto [parentId, name] = placeOf(destination);
    const std::optional<QString> taken = childId(parentId, name, destination);
    if (taken && !overwrite)
        throw TessalError::alreadyExists(destination);
    Request request;
    request.method = "POST";
    request.url = fileURL(sourceId, "/copy");
    request.headers.set("Content-Type", "application/json");
    request.body
        = compact({{QStringLiteral("name"), name}, {QStringLiteral("parents"), QJsonArray{parentId}}});
    requireStatus(session().fetch(request).status, 200, "Failed to copy file");
    // Only once the copy stands; a copy onto itself replaces the original too.
    if (taken)
        deleteId(*taken);
}

// Only metadata changes: the PATCH sets the name and swaps the parent, so the item keeps its id
// and no content is transferred. A taken item is deleted last, once the move has succeeded.
void GoogleDriveInterface::move(const QString& source, const QString& destination, bool overwrite)
{
    const QString sourceId = fileId(source);
    const auto [newParentId, name] = placeOf(destination);
    const QString oldParentId = fileId(PathComponents::deletingLast(canonical(source)));
    std::optional<QString> taken = childId(newParentId, name, destination);
    // Moving an item to where it already is finds the item itself. Left set, it would be refused
    // without overwrite, and with overwrite the delete at the end would destroy the item just
    // moved.
    if (taken == sourceId)
        taken.reset();
    if (taken && !overwrite)
        throw TessalError::alreadyExists(destination);
    Request request;
    request.method = "PATCH";
    request.url = fileURL(sourceId,
                          "?addParents=" + QUrl::toPercentEncoding(newParentId)
                              + "&removeParents=" + QUrl::toPercentEncoding(oldParentId));
    request.headers.set("Content-Type", "application/json");
    request.body = compact({{QStringLiteral("name"), name}});
    requireStatus(session().fetch(request).status, 200, "Failed to move file");
    if (taken)
        deleteId(*taken);
}

void GoogleDriveInterface::remove(const QString& path)
{
    deleteId(fileId(path));
}

// deleteId would take the contents along, so emptiness is checked first. A single child is enough
// to refuse, hence the page size of 1; trashed children do not count. ENOTEMPTY is what a local
// rmdir reports.
void GoogleDriveInterface::removeEmptyFolder(const QString& path)
{
    const QString id = fileId(path);
    Request request;
    request.url = filesURL(
        {{"q", QLatin1Char('\'') + quoted(id) + QStringLiteral("' in parents and trashed = false")},
         {"fields", QStringLiteral("files(id)")},
         {"pageSize", QStringLiteral("1")}});
    const CloudDriveSession::Reply reply = session().fetch(request);
    requireAnswer(reply.status, QStringLiteral("Failed to list folder"), path);
    const std::optional<Answers::Page> page = Answers::page(reply.body);
    if (!page)
        throw TessalError::connectionFailed(QStringLiteral("Failed to list folder (unreadable answer)"));
    if (!page->files.isEmpty())
        throw TessalError::unknown(PlatformError::fromErrno(ENOTEMPTY, path));
    deleteId(id);
}

void GoogleDriveInterface::readStream(const QString& path, const ByteStream::Sink& sink)
{
    Request request;
    request.url = fileURL(fileId(path), "?alt=media");
    request.maxRedirects = kMaxRedirects;
    CloudDownloadSink pieces(sink);
    session().send(request, pieces);
    // Checked before the flush, so a refused download throws without reaching it.
    if (!pieces.ok())
        throw TessalError::connectionFailed(QStringLiteral("Failed to download file"));
    pieces.flush();
}

// Sends metadata and bytes in one request, so the file appears with its name and parent set. A
// given body supplies the bytes, and content is then ignored.
void GoogleDriveInterface::createFile(const QString& parentId, const QString& name, QByteArray content,
                                      std::shared_ptr<HttpBodySource> body,
                                      const std::function<void(double)>& progress) const
{
    const QByteArray boundary = QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toUpper();
    // With boundary B the request reads --B, JSON, --B, bytes, --B--. The blank line ending each
    // part's headers is required, and the line break before a separator belongs to the separator,
    // so the stored file gains no bytes.
    const QByteArray head = "--" + boundary + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n"
        + compact({{QStringLiteral("name"), name}, {QStringLiteral("parents"), QJsonArray{parentId}}})
        + "\r\n--" + boundary + "\r\nContent-Type: application/octet-stream\r\n\r\n";
    const QByteArray tail = "\r\n--" + boundary + "--";
    Request request;
    request.method = "POST";
    request.url = QUrl::fromEncoded(m_uploadBase.toUtf8() + "/files?uploadType=multipart", QUrl::StrictMode);
    request.headers.set("Content-Type", "multipart/related; boundary=" + boundary);
    if (body)
        request.bodySource = std::make_shared<HttpMultipartBody>(head, std::move(body), tail, progress);
    else
        request.body = head + content + tail;
    requireStatus(session().fetch(request).status, 200, "Failed to upload file");
}

// Uploads to the existing id, leaving name and parent as they are. The empty head and tail add
// nothing around the body, while progress is still handed on.
void GoogleDriveInterface::replaceContent(const QString& id, QByteArray content,
                                          std::shared_ptr<HttpBodySource> body,
                                          const std::function<void(double)>& progress) const
{
    Request request;
    request.method = "PATCH";
    request.url = QUrl::fromEncoded(m_uploadBase.toUtf8() + "/files/" + QUrl::toPercentEncoding(id)
                                        + "?uploadType=media",
                                    QUrl::StrictMode);
    request.headers.set("Content-Type", "application/octet-stream");
    if (body)
        request.bodySource
            = std::make_shared<HttpMultipartBody>(QByteArray(), std::move(body), QByteArray(), progress);
    else
        request.body = std::move(content);
    requireStatus(session().fetch(request).status, 200, "Failed to upload file");
}

// Common path of write, writeStream and upload; content counts only while body is null. A taken
// name gets new content in place instead of a delete and a new file, so its id, and links built on
// it, stay valid.
void GoogleDriveInterface::store(const QString& path, bool overwrite, const QByteArray& content,
                                 std::shared_ptr<HttpBodySource> body,
                                 const std::function<void(double)>& progress) const
{
    const auto [parentId, name] = placeOf(path);
    const std::optional<QString> taken = childId(parentId, name, path);
    if (taken && !overwrite)
        throw TessalError::alreadyExists(path);
    if (taken)
        replaceContent(*taken, content, std::move(body), progress);
    else
        createFile(parentId, name, content, std::move(body), progress);
}

void GoogleDriveInterface::write(const QString& path, const QByteArray& data, bool overwrite)
{
    store(path, overwrite, data, nullptr, {});
}

void GoogleDriveInterface::writeStream(const QString& path, const ByteStream::Source& source, bool overwrite)
{
    store(path, overwrite, {}, std::make_shared<HttpStreamBody>(source, path), {});
}

void GoogleDriveInterface::upload(const QString& localPath, const QString& path,
                                  const FileTransferRequest& request)
{
    auto file = std::make_shared<HttpFileRangeBody>(localPath, 0, std::numeric_limits<qint64>::max());
    store(path, request.overwrite, {}, std::move(file), request.progress);
    // Comes after store has returned, so a failed upload does not report completion here. Calling
    // an empty std::function would throw, hence the test.
    if (request.progress)
        request.progress(1.0);
}

// Editor access becomes the role writer, any other level reader. webViewLink exists whether or not
// an item is shared, so the permission for anyone comes first; without it the link would not open
// for others.
ShareLink GoogleDriveInterface::createShareLink(const QString& path, ShareAccessLevel accessLevel)
{
    const QString id = fileId(path);
    Request permission;
    permission.method = "POST";
    permission.url = fileURL(id, "/permissions");
    permission.headers.set("Content-Type", "application/json");
    permission.body = compact(
        {{QStringLiteral("role"),
          accessLevel == ShareAccessLevel::editor ? QStringLiteral("writer") : QStringLiteral("reader")},
         {QStringLiteral("type"), QStringLiteral("anyone")}});
    const int status = session().fetch(permission).status;
    if (status < 200 || status >= 300)
        throw TessalError::connectionFailed(QStringLiteral("Failed to create share permission"));
    Request link;
    link.url = fileURL(id, "?fields=webViewLink");
    const QJsonValue url
        = Answers::object(session().fetch(link).body).value_or(QJsonObject()).value(QStringLiteral("webViewLink"));
    if (!url.isString())
        throw TessalError::connectionFailed(QStringLiteral("Failed to get share link"));
    return {url.toString(), accessLevel, std::nullopt};
}

// Withdraws each listed permission of type "anyone", whatever its role and whoever made it.
// Entries of other types, such as grants to single accounts, stay.
void GoogleDriveInterface::revokeShareLink(const QString& path)
{
    const QString id = fileId(path);
    Request listing;
    listing.url = fileURL(id, "/permissions");
    const QJsonValue permissions = Answers::object(session().fetch(listing).body)
                                       .value_or(QJsonObject())
                                       .value(QStringLiteral("permissions"));
    for (const QJsonValue& entry : permissions.toArray()) {
        const QJsonObject permission = entry.toObject();
        const QJsonValue permissionId = permission.value(QStringLiteral("id"));
        if (permission.value(QStringLiteral("type")) != QLatin1String("anyone") || !permissionId.isString())
            continue;
        Request removal;
        removal.method = "DELETE";
        removal.url = fileURL(id, "/permissions/" + QUrl::toPercentEncoding(permissionId.toString()));
        session().fetch(removal);
    }
}
