#pragma once

#include "TessalCore/http/HttpClient.h"
#include "TessalCore/webdav/WebDAVProvider.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace test {

// A WebDAV provider connected over https to one area ("basic" or "digest")
// of the private Apache (tests/peers/apache.sh), and a folder of the
// running test's own there, removed at the end. Files may also be put in
// place on the server's disk, as another client would.
class WebDAVPeerSession
{
public:
    explicit WebDAVPeerSession(const QString& area);
    ~WebDAVPeerSession();

    // Why the server or the connection is not there; empty when it is.
    const QString& failure() const { return m_failure; }
    WebDAVProvider& provider() { return *m_provider; }
    HttpClient& http() { return *m_http; }
    // The test's folder as a provider path.
    const QString& folder() const { return m_folder; }
    // The area's address, which connection records name.
    QString areaUrl() const;
    // Where a provider path lies on the server's disk.
    QByteArray diskPath(const QString& path) const;
    // Writes a file on the server's disk, owned by the server's user.
    void place(const QString& path, const QByteArray& content) const;
    // A file of the server's disk as raw bytes at a provider path.
    void placeRaw(const QByteArray& path, const QByteArray& content) const;
    // The lines Apache logged since the session began for requests within
    // the test's folder.
    QStringList requestsLogged() const;

private:
    QString m_area;
    QString m_failure;
    QString m_folder;
    qint64 m_logStart = 0;
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<WebDAVProvider> m_provider;
};

}  // namespace test
