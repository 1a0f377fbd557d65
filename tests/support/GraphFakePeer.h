#pragma once

#include "TessalCore/cloud/OneDriveProvider.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

#include "tests/support/HttpsFakeServer.h"

#include <memory>

class HttpClient;

namespace test {

// The Microsoft Graph fake of tests/peers/graph-fake.py over HTTPS with its
// own test CA; the token "test-token" is valid until expireTokens(). One
// per test program, started on first use and stopped when the program
// ends; each test resets it. Items are named by their pane paths.
class GraphFakePeer
{
public:
    static GraphFakePeer& shared();
    ~GraphFakePeer();
    GraphFakePeer(const GraphFakePeer&) = delete;
    GraphFakePeer& operator=(const GraphFakePeer&) = delete;

    bool isRunning() const { return m_server.isRunning(); }
    const QString& failure() const { return m_server.failure(); }

    // A client that trusts the fake's CA.
    HttpClient& client() { return m_server.client(); }
    // "https://127.0.0.1:<port>".
    QString origin() const;
    // The fake's Graph base address and client, for a provider.
    CloudDriveEnvironment environment();
    // An interface-mode provider on the fake with token (not yet connected).
    std::unique_ptr<OneDriveProvider> provider(const QString& token = QStringLiteral("test-token"));

    void reset();
    void expireTokens();
    void allowToken(const QString& token);
    // Adds a file (or a folder) at path, with the folders above it.
    void add(const QString& path, const QByteArray& content = {});
    void addFolder(const QString& path);
    void seed(const QString& folder, const QString& prefix, int count);
    // Listing pages of at most limit items.
    void limitPages(int limit);
    // Copy monitors report "inProgress" polls times, then outcome.
    void scriptCopies(int polls, const QString& outcome);
    // Whether search hits carry their parent's path.
    void searchPaths(bool on);
    // The next times requests method path (as sent) answer status (every
    // one for -1), with Graph's error body or the given one.
    void route(const QString& method, const QString& path, int status, int times = -1,
               const std::optional<QByteArray>& body = std::nullopt);
    // Every item: id, path, folder, data.
    QJsonArray files();
    // The content of the file at path, if there is one.
    std::optional<QByteArray> content(const QString& path);
    // The interface requests since the last reset, in order.
    QJsonArray log();
    // The requests the second origin saw.
    QJsonArray elsewhere();

private:
    GraphFakePeer();
    QByteArray control(const QByteArray& method, const QString& path, const QUrlQuery& query = {},
                       const QByteArray& body = {});

    HttpsFakeServer m_server{QStringLiteral("graph-fake.py")};
};

}  // namespace test
