#pragma once

#include "TessalCore/http/HttpCredentials.h"
#include "TessalCore/http/HttpHeaders.h"
#include "TessalCore/http/HttpResponse.h"
#include "TessalCore/webdav/WebDAVAddress.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

class HttpAbort;
class HttpBodySink;
class HttpBodySource;
class HttpClient;

// One request of a WebDAV session, addressed by provider path.
struct WebDAVSessionCall
{
    QByteArray method;
    QString path;
    HttpHeaders headers;
    QByteArray body;
    std::shared_ptr<HttpBodySource> bodySource;
    // A file's content going either way, which may take any time.
    bool streamed = false;
    // Lets the caller stop this request too (a listing's cancel).
    std::shared_ptr<HttpAbort> abort;
};

// One connection's way to its server: the address, the credentials that
// answer the server's challenges (at its own origin only), and the
// requests in flight, which cancelAll() ends at once. Made by connect(),
// shared by every operation running at the time; thread-safe.
class WebDAVSession
{
public:
    // No more data for this long fails a request.
    static constexpr std::chrono::seconds idleTimeout{30};
    // The longest a request whose body is not streamed may take.
    static constexpr std::chrono::seconds totalTimeout{300};

    using Call = WebDAVSessionCall;

    WebDAVSession(HttpClient& http, WebDAVAddress address, std::optional<HttpCredentials> credentials);

    const WebDAVAddress& address() const { return m_address; }

    // Throws the client's NetworkError; cancelled once cancelAll() ran.
    HttpResponse send(const Call& call, HttpBodySink& sink);
    // Ends the requests in flight and every later one.
    void cancelAll();

private:
    HttpClient& m_http;
    const WebDAVAddress m_address;
    const std::optional<HttpCredentials> m_credentials;
    std::mutex m_mutex;
    bool m_cancelled = false;
    std::set<std::shared_ptr<HttpAbort>> m_inFlight;
};
