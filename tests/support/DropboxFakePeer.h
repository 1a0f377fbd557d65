#pragma once

#include "TessalCore/cloud/DropboxProvider.h"

#include <QJsonArray>
#include <QUrlQuery>

#include "tests/support/HttpsFakeServer.h"

#include <memory>

class HttpClient;

namespace test {

// The Dropbox fake of tests/peers/dropbox-fake.py over HTTPS with its own
// test CA; the token "test-token" is valid until expireTokens(). One per
// test program, started on first use and stopped when the program ends;
// each test resets it.
class DropboxFakePeer
{
public:
    static DropboxFakePeer& shared();
    ~DropboxFakePeer();
    DropboxFakePeer(const DropboxFakePeer&) = delete;
    DropboxFakePeer& operator=(const DropboxFakePeer&) = delete;

    bool isRunning() const { return m_server.isRunning(); }
    const QString& failure() const { return m_server.failure(); }

    // A client that trusts the fake's CA.
    HttpClient& client() { return m_server.client(); }
    // "https://127.0.0.1:<port>".
    QString origin() const;
    // The fake's base addresses ("/2" for both) and client, for a provider.
    CloudDriveEnvironment environment();
    // An interface-mode provider on the fake with token (not yet connected).
    std::unique_ptr<DropboxProvider> provider(const QString& token = QStringLiteral("test-token"));

    void reset();
    void expireTokens();
    void allowToken(const QString& token);
    // Adds a file (or folder) at path, its parents made on the way.
    void add(const QString& path, const QByteArray& content = {});
    void addFolder(const QString& path);
    void seed(const QString& folder, const QString& prefix, int count);
    // Listing pages of at most limit entries.
    void limitPages(int limit);
    // A link for path with access "viewer" or "editor" and audience
    // "public" or "team".
    void addLink(const QString& path, const QString& access, const QString& audience);
    // The next times requests to path answer status with body (every one
    // for -1).
    void route(const QString& path, int status, int times = -1, const QByteArray& body = {});
    QJsonArray files();
    QJsonArray links();
    // The interface requests since the last reset, in order.
    QJsonArray log();

private:
    DropboxFakePeer();
    QByteArray control(const QString& path, const QUrlQuery& query = {}, const QByteArray& body = {});

    HttpsFakeServer m_server{QStringLiteral("dropbox-fake.py")};
};

}  // namespace test
