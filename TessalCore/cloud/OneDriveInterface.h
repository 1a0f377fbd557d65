#pragma once

#include "TessalCore/cloud/CloudDriveInterface.h"

#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class HttpBodySource;

// Microsoft Graph behind a OneDrive provider. Items are addressed by their
// paths below the drive's root ("/me/drive/root:" and the path, every byte
// but the unreserved ones and "/" percent-encoded), so no name is taken for
// the end of an address. Listings read every page ("@odata.nextLink", only
// on Graph's own origin); searches read one page and give each hit its real
// path. An error answer is an error (404 notFound with the path, 401
// authenticationRequired, any other refusal connectionFailed naming the
// operation), never an empty folder. A copy is done once Graph's monitor
// says so. Without overwrite, a write looks first and never uploads over an
// item, nor when the look fails.
class OneDriveInterface final : public CloudDriveInterface
{
public:
    // pollDelay is the first wait between two looks at a copy's progress,
    // doubled up to a few seconds.
    OneDriveInterface(std::shared_ptr<CloudDriveSession> session, QString graphBase,
                      std::chrono::milliseconds pollDelay = std::chrono::milliseconds(100));

    // GET "/me/drive": any 200 answer.
    void verify() override;

    QList<FileItem> list(const QString& path, bool includeHidden) override;
    QList<FileItem> search(const QString& query, const QString& in, const SearchOptions& options) override;
    FileItem stat(const QString& path) override;
    // The last component only, in a parent that must exist; a taken name
    // is refused.
    void makeFolder(const QString& path) override;
    void copy(const QString& source, const QString& destination, bool overwrite) override;
    // One request that renames and moves.
    void move(const QString& source, const QString& destination, bool overwrite) override;
    // One request, a folder with all it holds.
    void remove(const QString& path) override;
    void removeEmptyFolder(const QString& path) override;
    // Follows the redirect to the download address, without the token there.
    void readStream(const QString& path, const ByteStream::Sink& sink) override;
    void write(const QString& path, const QByteArray& data, bool overwrite) override;
    // Sent chunked; a request that would have to go again fails instead.
    void writeStream(const QString& path, const ByteStream::Source& source, bool overwrite) override;
    void upload(const QString& localPath, const QString& path, const FileTransferRequest& request) override;
    // An anonymous link of the asked type.
    ShareLink createShareLink(const QString& path, ShareAccessLevel accessLevel) override;
    // Removes every anonymous link of the item.
    void revokeShareLink(const QString& path) override;

    // The path's bytes with all but the unreserved characters and "/"
    // percent-encoded.
    static QByteArray encodedPath(const QString& path);
    // Apostrophes doubled, then encoded as a path, "/" included.
    static QByteArray encodedSearchText(const QString& text);

private:
    // graphBase followed by rest, which must be encoded already.
    QUrl address(const QByteArray& rest) const;
    // "/me/drive/root:" and the encoded path, then suffix.
    QUrl itemAddress(const QString& path, const QByteArray& suffix = {}) const;
    // Whether url lies on Graph's own origin.
    bool isGraphOrigin(const QUrl& url) const;
    // The drive items of every page from first on.
    QList<QJsonObject> allPages(const QUrl& first, const QString& failure, const QString& path) const;
    // The pane path of the folder with the id, or nothing when it has none.
    std::optional<QString> folderPathOf(const QString& id) const;
    // Waits until the copy behind the monitor address is done.
    void awaitCopy(const QUrl& monitor) const;
    // Uploads when overwrite or when nothing stands at path.
    void store(const QString& path, bool overwrite, QByteArray content, std::shared_ptr<HttpBodySource> body);

    const QString m_graphBase;
    const QUrl m_graphUrl;
    const std::chrono::milliseconds m_pollDelay;
};
