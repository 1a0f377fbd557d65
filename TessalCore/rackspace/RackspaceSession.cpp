/*
 * Keeps one login alive and sends requests under it. authenticate() trades the user name and API
 * key for a token and storage address; ensureAuthenticated() renews them when due and returns a
 * copy, which the caller passes to send() or sendForData(). Both of these, and the login itself,
 * end in exchange(), which registers an abort handle for as long as the request runs. close() uses
 * those handles to end whatever is in flight. One mutex guards the record, the open flag and the
 * set of handles, and is released before any network traffic.
 */
#include "TessalCore/rackspace/RackspaceSession.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/HttpAbort.h"
#include "TessalCore/http/HttpBufferSink.h"
#include "TessalCore/http/HttpClient.h"
#include "TessalCore/http/HttpRequest.h"
#include "TessalCore/rackspace/RackspaceIdentity.h"
#include "TessalCore/rackspace/RackspaceObjectNames.h"
#include "TessalCore/runtime/Clock.h"

#include <QScopeGuard>

#include <algorithm>

namespace {

constexpr std::chrono::milliseconds kIdleTimeout{60000};
// In seconds, which makes one day. The expiry is counted with this value and not taken from the
// identity answer.
constexpr qint64 kTokenLifetime = 86400;

}  // namespace

QUrl RackspaceSession::Credentials::storage() const
{
    const QUrl url = storageURL ? QUrl(*storageURL, QUrl::StrictMode) : QUrl();
    // Strict parsing alone is not enough: a bare path such as "v1/files" is a valid relative QUrl.
    // Without a scheme and host there would be no server to send the token to.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw TessalError::connectionFailed(QStringLiteral("Not authenticated"));
    return url;
}

QUrl RackspaceSession::Credentials::containerURL() const
{
    return RackspaceObjectNames::address(storage(), {container});
}

RackspaceSession::RackspaceSession(RackspaceConnectionConfig config, QUrl identityURL, HttpClient& http,
                                   const Clock& clock)
    : m_identityURL(std::move(identityURL))
    , m_http(http)
    , m_clock(clock)
    , m_config(std::move(config))
{
}

RackspaceSession::~RackspaceSession() = default;

void RackspaceSession::open()
{
    std::lock_guard lock(m_mutex);
    m_open = true;
}

void RackspaceSession::close()
{
    std::set<std::shared_ptr<HttpAbort>> ending;
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
        // Copied under the same lock that clears m_open. A request has therefore either registered
        // already and is in this copy, or it finds the session closed in exchange() and does not
        // start.
        ending = m_running;
        m_config.authToken.reset();
        m_config.storageURL.reset();
    }
    // Done without the lock, because a request that ends takes the same mutex to remove its
    // handle. The copied shared pointers keep the handles alive even after that removal.
    for (const std::shared_ptr<HttpAbort>& abort : ending)
        abort->abort();
}

RackspaceConnectionConfig RackspaceSession::config() const
{
    std::lock_guard lock(m_mutex);
    return m_config;
}

void RackspaceSession::authenticate()
{
    HttpRequest request;
    QString region;
    {
        // The lock covers just the reading of the record. exchange() locks the same non-recursive
        // mutex, so holding it any further would deadlock.
        std::lock_guard lock(m_mutex);
        if (!m_open)
            throw TessalError::connectionFailed(QStringLiteral("Session not initialized"));
        request.body = RackspaceIdentity::requestBody(m_config.username, m_config.apiKey);
        region = m_config.region;
    }
    request.method = "POST";
    request.url = m_identityURL;
    request.headers.set("Content-Type", "application/json");
    request.idleTimeout = kIdleTimeout;
    HttpBufferSink sink;
    if (exchange(request, sink).statusCode != 200)
        throw TessalError::authenticationRequired();
    const RackspaceIdentity::Answer answer = RackspaceIdentity::readAnswer(sink.bytes(), region);
    std::lock_guard lock(m_mutex);
    m_config.authToken = answer.token;
    m_config.storageURL = answer.storageURL;
    // Counted from the moment the answer has been read, by the injected clock.
    m_config.tokenExpiry = m_clock.wallNow().addSecs(kTokenLifetime);
}

RackspaceSession::Credentials RackspaceSession::ensureAuthenticated()
{
    bool expired;
    {
        std::lock_guard lock(m_mutex);
        // The moment of expiry itself counts as expired: a token obtained at noon is renewed by a
        // request at noon the next day. Without a recorded expiry no renewal is tried.
        expired = m_config.tokenExpiry && m_clock.wallNow() >= *m_config.tokenExpiry;
    }
    // authenticate() takes the mutex itself, so the check above must have released it. The token
    // is then read under a new lock, which picks up the renewed values.
    if (expired)
        authenticate();
    std::lock_guard lock(m_mutex);
    if (!m_config.authToken || !m_config.storageURL)
        throw TessalError::authenticationRequired();
    if (!m_open)
        throw TessalError::connectionFailed(QStringLiteral("Not connected"));
    return {*m_config.authToken, m_config.storageURL, m_config.container};
}

HttpResponse RackspaceSession::send(const Credentials& credentials, Request request, HttpBodySink& sink) const
{
    HttpRequest http;
    http.method = std::move(request.method);
    http.url = std::move(request.url);
    http.headers = std::move(request.headers);
    http.headers.set("X-Auth-Token", credentials.token.toUtf8());
    http.body = std::move(request.body);
    http.bodySource = std::move(request.bodySource);
    http.maxRedirects = request.maxRedirects;
    http.idleTimeout = kIdleTimeout;
    http.totalTimeout = std::chrono::milliseconds(0);
    return exchange(http, sink);
}

HttpResponse RackspaceSession::exchange(HttpRequest& request, HttpBodySink& sink) const
{
    // A new handle for each request, so that aborting one leaves the others running.
    request.abort = std::make_shared<HttpAbort>();
    {
        std::lock_guard lock(m_mutex);
        if (!m_open)
            throw TessalError::connectionFailed(QStringLiteral("Not connected"));
        m_running.insert(request.abort);
    }
    // Runs on return and on exception alike; otherwise failed requests would pile up in m_running.
    const auto done = qScopeGuard([&] {
        std::lock_guard lock(m_mutex);
        m_running.erase(request.abort);
    });
    return m_http.send(request, sink);
}

RackspaceSession::Reply RackspaceSession::sendForData(const Credentials& credentials, Request request,
                                                      std::initializer_list<int> accepted) const
{
    // Both are saved for the error text before the request is moved into send(), which leaves its
    // fields unusable.
    const QByteArray method = request.method;
    const QString last = RackspaceObjectNames::lastComponent(request.url);
    HttpBufferSink sink;
    Reply reply{send(credentials, std::move(request), sink), {}};
    if (std::find(accepted.begin(), accepted.end(), reply.response.statusCode) == accepted.end())
        throw TessalError::connectionFailed(QString::fromLatin1(method) + QStringLiteral(" failed for ")
                                            + last);
    reply.body = sink.take();
    return reply;
}
