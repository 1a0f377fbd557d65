#pragma once

#include "TessalCore/http/HttpCredentials.h"
#include "TessalCore/http/HttpHeaders.h"

#include <QByteArray>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class HttpAbort;
class HttpBodySource;
class HttpCookieJar;

// One request as the caller means it; redirects and challenges that the
// client follows on the way are its own business.
struct HttpRequest
{
    QByteArray method = QByteArrayLiteral("GET");
    // http or https; the path and query go on the wire as QUrl encodes them
    // fully, so a signer that hashes the target must take it from the same
    // encoding.
    QUrl url;
    // Host, Content-Length and Transfer-Encoding are the client's own.
    HttpHeaders headers;
    // The body held in memory; ignored when bodySource is set.
    QByteArray body;
    std::shared_ptr<HttpBodySource> bodySource;

    std::optional<HttpCredentials> credentials;
    // How many redirects to follow; 0 hands the redirect to the caller.
    int maxRedirects = 0;
    // The longest wait for the server to accept or send a single byte.
    std::chrono::milliseconds idleTimeout{60000};
    // The longest the whole exchange may take, redirects included; 0 for no
    // limit.
    std::chrono::milliseconds totalTimeout{0};
    // Stops the request from another thread; the thread's current
    // TransferCancellationToken stops it too.
    std::shared_ptr<HttpAbort> abort;
    // Absent: no cookies. Otherwise every hop, redirects included, carries
    // the jar's cookies for its URL (after any Cookie field of the caller's
    // own), and every response's Set-Cookie fields go into the jar.
    std::shared_ptr<HttpCookieJar> cookies;
};
