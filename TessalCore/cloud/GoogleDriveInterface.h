#pragma once

#include "TessalCore/cloud/CloudDriveInterface.h"

#include <QJsonObject>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

class HttpBodySource;

// The Drive v3 interface behind a Google Drive provider. Drive names items
// by id: every path is resolved from "root" one name lookup per component,
// afresh on every call. Listings and searches read every page; an error
// answer is an error (404 notFound with the path, 401
// authenticationRequired, any other non-2xx connectionFailed naming the
// operation and status), never an empty folder. Names that are no safe path
// component are neither listed nor found. No operation leaves two items of
// one name: a taken name is alreadyExists without overwrite, and with it the
// old item goes only once the new one stands (a file's content is replaced
// in place).
class GoogleDriveInterface final : public CloudDriveInterface
{
public:
    static const QString defaultApiBase;
    static const QString defaultUploadBase;

    GoogleDriveInterface(std::shared_ptr<CloudDriveSession> session, QString apiBase, QString uploadBase);

    // GET "/about?fields=user": 200 with a JSON object.
    void verify() override;

    QList<FileItem> list(const QString& path, bool includeHidden) override;
    // Full-text hits anywhere in the drive, up to maxResults, each with its
    // real path; a hit whose path cannot be built is left out.
    QList<FileItem> search(const QString& query, const QString& in, const SearchOptions& options) override;
    FileItem stat(const QString& path) override;
    void makeFolder(const QString& path) override;
    // One copy request; a folder's refusal is "Failed to copy file".
    void copy(const QString& source, const QString& destination, bool overwrite) override;
    // One request that renames and moves.
    void move(const QString& source, const QString& destination, bool overwrite) override;
    // One request, a folder with all it holds.
    void remove(const QString& path) override;
    void removeEmptyFolder(const QString& path) override;
    // Follows redirects (without the token elsewhere), pieces as they come.
    void readStream(const QString& path, const ByteStream::Sink& sink) override;
    void write(const QString& path, const QByteArray& data, bool overwrite) override;
    // Sent chunked; a request that would have to go again fails instead.
    void writeStream(const QString& path, const ByteStream::Source& source, bool overwrite) override;
    void upload(const QString& localPath, const QString& path, const FileTransferRequest& request) override;
    // A new permission of type "anyone" on every call, then the file's
    // "webViewLink"; a failed link read leaves the permission in place.
    ShareLink createShareLink(const QString& path, ShareAccessLevel accessLevel) override;
    // Deletes every "anyone" permission of the first page of the file's
    // permissions, in list order; an unreadable list deletes nothing.
    void revokeShareLink(const QString& path) override;

    // "\" and "'" escaped for a text between apostrophes in a query.
    static QString quoted(const QString& text);

private:
    using QueryItems = QList<std::pair<QByteArray, QString>>;

    QUrl filesURL(const QueryItems& items) const;
    QUrl fileURL(const QString& id, const QByteArray& rest = {}) const;
    // The id of path; notFound(path) when a piece is missing.
    QString fileId(const QString& path) const;
    // The id of the item named name in the folder parentId, if any.
    std::optional<QString> childId(const QString& parentId, const QString& name, const QString& path) const;
    // The files of every page of a files.list query, each handed to take
    // until it answers false.
    QList<QJsonObject> allPages(const QString& q, const QString& fields, int pageSize, const QString& failure,
                                const QString& path,
                                const std::function<bool(const QJsonObject&)>& take) const;
    // The parent's id and the last component of path, which must be a safe
    // name.
    std::pair<QString, QString> placeOf(const QString& path) const;
    // The content is body when there is one, else the bytes of content.
    void createFile(const QString& parentId, const QString& name, QByteArray content,
                    std::shared_ptr<HttpBodySource> body, const std::function<void(double)>& progress) const;
    void replaceContent(const QString& id, QByteArray content, std::shared_ptr<HttpBodySource> body,
                        const std::function<void(double)>& progress) const;
    void store(const QString& path, bool overwrite, const QByteArray& content,
               std::shared_ptr<HttpBodySource> body, const std::function<void(double)>& progress) const;
    void deleteId(const QString& id) const;

    const QString m_apiBase;
    const QString m_uploadBase;
};
