#pragma once

#include "TessalCore/cloud/GoogleDriveProvider.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

#include "tests/support/HttpsFakeServer.h"

#include <memory>

class HttpClient;

namespace test {

// The Drive fake of tests/peers/gdrive-fake.py over HTTPS with its own test
// CA; the token "test-token" is valid until expireTokens(). One per test
// program, started on first use and stopped when the program ends; each
// test resets it.
class GoogleDriveFakePeer
{
public:
    static GoogleDriveFakePeer& shared();
    ~GoogleDriveFakePeer();
    GoogleDriveFakePeer(const GoogleDriveFakePeer&) = delete;
    GoogleDriveFakePeer& operator=(const GoogleDriveFakePeer&) = delete;

    bool isRunning() const { return m_server.isRunning(); }
    const QString& failure() const { return m_server.failure(); }

    // A client that trusts the fake's CA.
    HttpClient& client() { return m_server.client(); }
    // "https://127.0.0.1:<port>".
    QString origin() const;
    // The fake's base addresses and client, for a provider.
    CloudDriveEnvironment environment();
    // An interface-mode provider on the fake with token (not yet connected).
    std::unique_ptr<GoogleDriveProvider> provider(const QString& token = QStringLiteral("test-token"));

    void reset();
    void expireTokens();
    void allowToken(const QString& token);
    // Adds an item below the folder id ("root" for the top), the id it got.
    QString add(const QString& parentId, const QString& name, const QByteArray& content = {});
    QString addFolder(const QString& parentId, const QString& name);
    void seed(const QString& parentId, const QString& prefix, int count);
    // Adds a permission of type and role to the item fileId, the id it got.
    QString permit(const QString& fileId, const QString& type, const QString& role);
    // The item's permissions in order.
    QJsonArray permissions(const QString& fileId);
    // Listing pages of at most limit items, an empty page after each.
    void limitPages(int limit);
    // The next times requests method path answer status (every one for -1),
    // with Drive's error body or the given one.
    void route(const QString& method, const QString& path, int status, int times = -1,
               const std::optional<QByteArray>& body = std::nullopt);
    QJsonArray files();
    // The interface requests since the last reset, in order.
    QJsonArray log();
    QJsonArray elsewhere();

private:
    GoogleDriveFakePeer();
    QByteArray control(const QByteArray& method, const QString& path, const QUrlQuery& query = {},
                       const QByteArray& body = {});

    HttpsFakeServer m_server{QStringLiteral("gdrive-fake.py")};
};

}  // namespace test
