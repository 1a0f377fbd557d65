#pragma once

#include "TessalCore/cloud/CloudDriveInterface.h"

#include <QJsonObject>

#include <memory>

class HttpBodySource;

// The Dropbox v2 interface behind a Dropbox provider: remote calls as JSON
// POSTs to apiBase, content through contentBase with the argument in the
// "Dropbox-API-Arg" header. Listings read every page; a lookup or listing
// refused with "path/not_found" is notFound with the path, any other refusal
// "API request failed". Items carry the paths the interface reports.
class DropboxInterface final : public CloudDriveInterface
{
public:
    static const QString defaultApiBase;
    static const QString defaultContentBase;

    DropboxInterface(std::shared_ptr<CloudDriveSession> session, QString apiBase, QString contentBase);

    // "users/get_current_account": any 2xx answer.
    void verify() override;

    QList<FileItem> list(const QString& path, bool includeHidden) override;
    // One page of hits below in, as the interface ranks them.
    QList<FileItem> search(const QString& query, const QString& in, const SearchOptions& options) override;
    FileItem stat(const QString& path) override;
    void makeFolder(const QString& path) override;
    void copy(const QString& source, const QString& destination, bool overwrite) override;
    void move(const QString& source, const QString& destination, bool overwrite) override;
    // One request, a folder with all it holds.
    void remove(const QString& path) override;
    void removeEmptyFolder(const QString& path) override;
    void readStream(const QString& path, const ByteStream::Sink& sink) override;
    // Mode "overwrite" or "add"; an upload refused is "Upload failed".
    void write(const QString& path, const QByteArray& data, bool overwrite) override;
    // Without overwrite a taken name is refused before the source is read.
    void writeStream(const QString& path, const ByteStream::Source& source, bool overwrite) override;
    void upload(const QString& localPath, const QString& path, const FileTransferRequest& request) override;
    // A new public link; when the creation is refused, the path's first
    // listed link only if it grants exactly the asked access.
    ShareLink createShareLink(const QString& path, ShareAccessLevel accessLevel) override;
    // Revokes the path's first listed link, whatever its access.
    void revokeShareLink(const QString& path) override;

private:
    struct Answer
    {
        int status = 0;
        QByteArray body;
    };

    // A remote call whose answer is returned whatever its status.
    Answer call(const QString& endpoint, const QJsonObject& body) const;
    // A remote call that fails "API request failed" outside 2xx.
    QByteArray apiRequest(const QString& endpoint, const QJsonObject& body) const;
    // apiRequest, but a "not found" refusal is notFound(path).
    QByteArray lookup(const QString& endpoint, const QJsonObject& body, const QString& path) const;
    // Whether stat finds path; failures other than absence pass on.
    bool exists(const QString& path);
    void uploadBody(const QString& path, bool overwrite, QByteArray data, std::shared_ptr<HttpBodySource> body) const;
    // The first listed link of path; "No existing share link found" without.
    QJsonObject existingLink(const QString& path) const;

    const QString m_apiBase;
    const QString m_contentBase;
};
