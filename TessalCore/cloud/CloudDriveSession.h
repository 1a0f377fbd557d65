#pragma once

#include "TessalCore/http/HttpHeaders.h"
#include "TessalCore/http/HttpResponse.h"

#include <QByteArray>
#include <QUrl>

#include <memory>
#include <mutex>
#include <optional>
#include <set>

class HttpAbort;
class HttpBodySink;
class HttpBodySource;
class HttpClient;

// The interface-mode session of one cloud drive provider: the bearer token
// it sends and the requests on the wire, which close() ends. The token sits
// under a mutex, copied when a request starts; several requests may run at
// once. Every request waits at most 60 s for a byte, with no limit on the
// whole; the client drops "Authorization" on a redirect to another origin.
class CloudDriveSession
{
public:
    struct Request
    {
        QByteArray method = QByteArrayLiteral("GET");
        QUrl url;
        HttpHeaders headers;
        QByteArray body;
        std::shared_ptr<HttpBodySource> bodySource;
        int maxRedirects = 0;
        // False for an address off the vendor's origin, which never gets the token.
        bool bearer = true;
    };

    struct Reply
    {
        int status = 0;
        QByteArray body;
    };

    explicit CloudDriveSession(HttpClient& http);
    ~CloudDriveSession();

    // Starts a session sending token (what close() ends).
    void open(const QString& token);
    void close();
    bool isOpen() const;

    // The request with "Authorization: Bearer <token>" (unless bearer is
    // false), its body to sink.
    // Throws connectionFailed("Not connected") without a session, and the
    // client's errors for the transfer; any status is returned.
    HttpResponse send(Request request, HttpBodySink& sink) const;
    // send() with the body kept in memory, for answers known to be small.
    Reply fetch(Request request) const;

private:
    HttpClient& m_http;
    mutable std::mutex m_mutex;
    std::optional<QString> m_token;
    mutable std::set<std::shared_ptr<HttpAbort>> m_running;
};
