#pragma once

#include "TessalCore/http/HttpAuthenticator.h"
#include "TessalCore/http/HttpResponse.h"

#include <QByteArray>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class HttpBodySink;
class HttpConnectionPool;
class HttpResponseParser;
class HttpWait;
class TlsContext;
struct HttpRequest;

// The library's one HTTP/1.1 client, over TCP or TLS (verified against the
// system's CAs and any extra ones configured), keeping connections alive per
// origin. send() blocks until the response's body has gone to its sink, so
// it runs on a worker, never on the GUI thread; any number of threads may
// send at once. Credentials answer Basic and Digest challenges of their own
// origin only; a Digest or Basic answer that worked is sent ahead on the
// origin's next requests.
class HttpClient
{
public:
    struct Configuration
    {
        // PEM certificates trusted besides the system's CA store.
        QByteArray extraCaCertificates;
        // Kept-alive connections waiting per origin.
        int idleConnectionsPerOrigin = 4;
    };

    HttpClient();
    explicit HttpClient(const Configuration& configuration);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The client of the whole process, trusting the system's CAs.
    static HttpClient& shared();

    // Sends request and streams the final response's body into sink.
    // Throws NetworkError (naming the host) for every failure to get a
    // response, and whatever the sink or the body source throws; a response
    // of any status is returned, not thrown. Header names and values are
    // checked before anything is sent.
    HttpResponse send(const HttpRequest& request, HttpBodySink& sink);

    // How many connections the client has opened (a reused one counts once).
    qint64 connectionsOpened() const { return m_connectionsOpened.load(); }

private:
    struct Hop;
    using Route = std::function<HttpBodySink*(const HttpResponseParser& head)>;

    HttpResponse exchange(const Hop& hop, const QByteArray& head, const HttpWait& wait, const Route& route);
    // The Authorization field of the answer that last worked at the hop's
    // origin for these credentials, if any.
    std::optional<QByteArray> rememberedAuthorization(const Hop& hop, const HttpCredentials& credentials);
    void remember(const Hop& hop, const HttpCredentials& credentials,
                  const std::optional<HttpAuthenticator>& authenticator);

    std::unique_ptr<TlsContext> m_tls;
    std::unique_ptr<HttpConnectionPool> m_pool;
    std::atomic<qint64> m_connectionsOpened{0};
    std::mutex m_authMutex;
    std::map<QString, HttpAuthenticator> m_authenticators;
};
