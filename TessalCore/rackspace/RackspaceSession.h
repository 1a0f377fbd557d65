#pragma once

#include "TessalCore/http/HttpHeaders.h"
#include "TessalCore/http/HttpResponse.h"
#include "TessalCore/rackspace/RackspaceConnectionConfig.h"

#include <QUrl>

#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

class Clock;
class HttpAbort;
class HttpBodySink;
class HttpBodySource;
class HttpClient;
struct HttpRequest;

// The login of one provider: the identity exchange, the token it gives and
// its renewal at expiry, and the requests that carry it. The token fields
// sit under one mutex that is held while they are copied, never across a
// request; several requests may run at once. The token goes only to the
// storage address the identity service named.
class RackspaceSession
{
public:
    // What one request needs, copied when it starts.
    struct Credentials
    {
        QString token;
        std::optional<QString> storageURL;
        QString container;

        // storageURL; throws connectionFailed("Not authenticated") without
        // one or when it is no address.
        QUrl storage() const;
        // storage() + "/" + container.
        QUrl containerURL() const;
    };

    // One request as an operation builds it.
    struct Request
    {
        QByteArray method = QByteArrayLiteral("GET");
        QUrl url;
        HttpHeaders headers;
        QByteArray body;
        std::shared_ptr<HttpBodySource> bodySource;
        int maxRedirects = 0;
    };

    struct Reply
    {
        HttpResponse response;
        QByteArray body;
    };

    RackspaceSession(RackspaceConnectionConfig config, QUrl identityURL, HttpClient& http,
                     const Clock& clock);
    ~RackspaceSession();

    // Starts a fresh session (what disconnect() ends).
    void open();
    // Ends the running requests and forgets the token and storage address;
    // the expiry stays.
    void close();
    RackspaceConnectionConfig config() const;

    // Identity exchange: on success the token, storage address and an
    // expiry 24 hours ahead replace the record's. Throws
    // connectionFailed("Session not initialized") without a session,
    // authenticationRequired for any status but 200, RackspaceIdentity's
    // errors for the answer and the client's for the transfer.
    void authenticate();
    // Renews an expired token, then copies what a request needs. Throws
    // authenticationRequired when token or storage address is missing after
    // that, connectionFailed("Not connected") without a session.
    Credentials ensureAuthenticated();

    // Sends with the token in "X-Auth-Token", a 60 s wait for data and no
    // limit on the whole; the body goes to sink.
    HttpResponse send(const Credentials& credentials, Request request, HttpBodySink& sink) const;
    // send() with the body kept, failing with connectionFailed("<method>
    // failed for <last path component>") for a status outside accepted.
    Reply sendForData(const Credentials& credentials, Request request,
                      std::initializer_list<int> accepted) const;

private:
    // Sends on the client, ended by close() too.
    HttpResponse exchange(HttpRequest& request, HttpBodySink& sink) const;

    const QUrl m_identityURL;
    HttpClient& m_http;
    const Clock& m_clock;
    mutable std::mutex m_mutex;
    RackspaceConnectionConfig m_config;
    bool m_open = false;
    // The requests on the wire, which close() ends; each has its own abort,
    // as a transfer's cancel ends its own request only.
    mutable std::set<std::shared_ptr<HttpAbort>> m_running;
};
