#pragma once

#include "TessalCore/core/ByteStream.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/FileTransferRequest.h"
#include "TessalCore/core/SearchOptions.h"
#include "TessalCore/core/ShareLink.h"

#include <QList>

#include <memory>

class CloudDriveSession;

// One vendor's REST interface behind a cloud drive provider's interface
// mode, on the provider's session. What a vendor does not serve yet is
// refused: "Not connected" without a session, else connectionFailed "Not
// supported yet". Held by the provider and by its running listings.
class CloudDriveInterface
{
public:
    explicit CloudDriveInterface(std::shared_ptr<CloudDriveSession> session);
    virtual ~CloudDriveInterface();

    // The vendor's one request that checks the token at connect.
    virtual void verify() = 0;

    virtual QList<FileItem> list(const QString& path, bool includeHidden);
    // Hits below in (which a vendor may widen to the whole drive).
    virtual QList<FileItem> search(const QString& query, const QString& in, const SearchOptions& options);
    virtual FileItem stat(const QString& path);
    virtual void makeFolder(const QString& path);
    virtual void copy(const QString& source, const QString& destination, bool overwrite);
    virtual void move(const QString& source, const QString& destination, bool overwrite);
    virtual void remove(const QString& path);
    virtual void removeEmptyFolder(const QString& path);
    virtual void readStream(const QString& path, const ByteStream::Sink& sink);
    virtual void write(const QString& path, const QByteArray& data, bool overwrite);
    virtual void writeStream(const QString& path, const ByteStream::Source& source, bool overwrite);
    // A local file sent with its length, so the request can be sent again.
    virtual void upload(const QString& localPath, const QString& path, const FileTransferRequest& request);
    virtual ShareLink createShareLink(const QString& path, ShareAccessLevel accessLevel);
    virtual void revokeShareLink(const QString& path);

protected:
    [[noreturn]] void notSupportedYet() const;
    CloudDriveSession& session() const { return *m_session; }

private:
    const std::shared_ptr<CloudDriveSession> m_session;
};
