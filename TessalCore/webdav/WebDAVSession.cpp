/*
 * Turns a call addressed by provider path into one client request and keeps its abort handle
 * registered for as long as it runs, with the flag and the set that send() and cancelAll() share
 * guarded by one mutex.
 */
#include "TessalCore/webdav/WebDAVSession.h"

#include "TessalCore/http/HttpAbort.h"
#include "TessalCore/http/HttpClient.h"
#include "TessalCore/http/HttpRequest.h"

#include <QScopeGuard>

WebDAVSession::WebDAVSession(HttpClient& http, WebDAVAddress address,
                             std::optional<HttpCredentials> credentials)
    : m_http(http)
    , m_address(std::move(address))
    , m_credentials(std::move(credentials))
{
}

HttpResponse WebDAVSession::send(const Call& call, HttpBodySink& sink)
{
    HttpRequest request;
    request.method = call.method;
    request.url = m_address.url(call.path);
    request.headers = call.headers;
    request.body = call.body;
    request.bodySource = call.bodySource;
    request.credentials = m_credentials;
    request.idleTimeout = idleTimeout;
    request.totalTimeout = call.streamed ? std::chrono::milliseconds(0) : totalTimeout;
    request.abort = call.abort ? call.abort : std::make_shared<HttpAbort>();
    {
        // Reading the flag and registering the handle under one lock leaves no gap: an earlier
        // cancelAll() shows in m_cancelled, a later one finds the handle in the set.
        std::lock_guard lock(m_mutex);
        if (m_cancelled)
            request.abort->abort();
        m_inFlight.insert(request.abort);
    }
    const auto done = qScopeGuard([&] {
        std::lock_guard lock(m_mutex);
        m_inFlight.erase(request.abort);
    });
    return m_http.send(request, sink);
}

void WebDAVSession::cancelAll()
{
    std::set<std::shared_ptr<HttpAbort>> inFlight;
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        inFlight = m_inFlight;
    }
    // The aborts run on a copy with the lock released; the shared pointers keep the handles alive.
    for (const std::shared_ptr<HttpAbort>& abort : inFlight)
        abort->abort();
}
