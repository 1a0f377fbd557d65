#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <memory>

class HttpClient;

namespace test {

// One Python fake of tests/peers served over HTTPS with a test CA of its
// own, started through tests/peers/https-fake.sh and stopped with this
// object. The fakes answer control requests ("/__reset" and the like)
// beside the service they stand in for.
class HttpsFakeServer
{
public:
    // fake: the Python file in tests/peers.
    explicit HttpsFakeServer(const QString& fake);
    ~HttpsFakeServer();
    HttpsFakeServer(const HttpsFakeServer&) = delete;
    HttpsFakeServer& operator=(const HttpsFakeServer&) = delete;

    bool isRunning() const { return m_port > 0; }
    const QString& failure() const { return m_failure; }
    int port() const { return m_port; }
    // The second origin's port, for a fake that serves one; 0 otherwise.
    int otherPort() const { return m_otherPort; }
    // "https://127.0.0.1:<port>".
    QString origin() const;
    // A client that trusts the fake's CA.
    HttpClient& client() { return *m_client; }

    // value percent-encoded whole, for a control request's query.
    static QString encoded(const QString& value);

    // The body of the answer to a control request.
    QByteArray control(const QByteArray& method, const QString& path, const QUrlQuery& query = {},
                       const QByteArray& body = {});

private:
    QTemporaryDir m_dir;
    std::unique_ptr<HttpClient> m_client;
    qint64 m_pid = 0;
    int m_port = 0;
    int m_otherPort = 0;
    QString m_failure;
};

}  // namespace test
