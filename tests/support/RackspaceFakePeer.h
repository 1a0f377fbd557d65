#pragma once

#include "TessalCore/rackspace/RackspaceProvider.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

#include "tests/support/HttpsFakeServer.h"

#include <memory>

class Clock;
class HttpClient;
class UserDefaults;

namespace test {

// The Cloud Files fake of tests/peers/rackspace-fake.py over HTTPS with its own
// test CA: the identity call for "tuser" with the key "test-api-key" in
// region ORD and the container "files". One per test program, started on
// first use and stopped when the program ends; each test resets it.
class RackspaceFakePeer
{
public:
    static RackspaceFakePeer& shared();
    ~RackspaceFakePeer();
    RackspaceFakePeer(const RackspaceFakePeer&) = delete;
    RackspaceFakePeer& operator=(const RackspaceFakePeer&) = delete;

    bool isRunning() const { return m_server.isRunning(); }
    const QString& failure() const { return m_server.failure(); }

    // A client that trusts the fake's CA.
    HttpClient& client() { return m_server.client(); }
    // "127.0.0.1:<port>": the identity host setting that reaches the fake.
    QString identityHost() const;
    // Where the provider's storage requests go, "…/v1/<account>".
    QString storagePath() const { return QStringLiteral("/v1/MossoCloudFS_test"); }

    static RackspaceConnectionConfig config(const QString& region = QStringLiteral("ord"));
    // A provider on the fake (not yet connected), the identity host read
    // from defaults, which must outlive it.
    std::unique_ptr<RackspaceProvider> provider(UserDefaults& defaults, const Clock* clock = nullptr,
                                                std::optional<qint64> segmentSize = std::nullopt,
                                                const RackspaceConnectionConfig& config
                                                = RackspaceFakePeer::config());

    void reset();
    // See the script: fail-put, identity-status with body as the answer.
    void setFaults(const QUrlQuery& faults, const QByteArray& body = {});
    void expireTokens();
    void put(const QString& container, const QString& name, const QByteArray& data,
             const std::optional<QString>& manifest = std::nullopt);
    void seed(const QString& container, const QString& prefix, int count);
    // The storage requests since the last reset, in order.
    QJsonArray log();
    // The requests the redirect's other origin saw.
    QJsonArray elsewhere();
    int identityCalls();

private:
    RackspaceFakePeer();
    QByteArray control(const QByteArray& method, const QString& path, const QUrlQuery& query = {},
                       const QByteArray& body = {});

    HttpsFakeServer m_server{QStringLiteral("rackspace-fake.py")};
};

// "METHOD path" of each logged request, the path still percent-encoded,
// with "?query" when there is one.
QStringList requestLines(const QJsonArray& log);

}  // namespace test
