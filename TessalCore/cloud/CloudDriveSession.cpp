/*
 * Sends one provider's HTTP requests under a bearer token and lets close() abort those still
 * running. send() turns a Request into an HttpRequest, reads the token and enters the request's
 * abort handle in m_running; close() clears the token and fires the handles it finds there.
 * fetch() is send() with the answer collected in memory. The mutex guards both the token and the
 * set but is free while a request is on the wire, which is what lets requests overlap.
 */
#include "TessalCore/cloud/CloudDriveSession.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/HttpAbort.h"
#include "TessalCore/http/HttpBufferSink.h"
#include "TessalCore/http/HttpClient.h"
#include "TessalCore/http/HttpRequest.h"
#include "TessalCore/http/NetworkError.h"
#include "TessalCore/transfer/TransferCancellationToken.h"

#include <QScopeGuard>

namespace {

constexpr std::chrono::milliseconds kIdleTimeout{60000};

}  // namespace

CloudDriveSession::CloudDriveSession(HttpClient& http)
    : m_http(http)
{
}

CloudDriveSession::~CloudDriveSession() = default;

void CloudDriveSession::open(const QString& token)
{
    std::lock_guard lock(m_mutex);
    m_token = token;
}

void CloudDriveSession::close()
{
    // A copy, so the handles are fired after the mutex is released: a request that ends needs the
    // same mutex to take its handle out. The shared pointers keep the handles alive meanwhile.
    std::set<std::shared_ptr<HttpAbort>> ending;
    {
        std::lock_guard lock(m_mutex);
        m_token.reset();
        ending = m_running;
    }
    for (const std::shared_ptr<HttpAbort>& abort : ending)
        abort->abort();
}

bool CloudDriveSession::isOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_token.has_value();
}

HttpResponse CloudDriveSession::send(Request request, HttpBodySink& sink) const
{
    HttpRequest http;
    http.method = std::move(request.method);
    http.url = std::move(request.url);
    http.headers = std::move(request.headers);
    http.body = std::move(request.body);
    http.bodySource = std::move(request.bodySource);
    http.maxRedirects = request.maxRedirects;
    http.idleTimeout = kIdleTimeout;
    http.totalTimeout = std::chrono::milliseconds(0);
    http.abort = std::make_shared<HttpAbort>();
    {
        // One lock covers the token check and the insert, so close() cannot slip between them: a
        // request is either in m_running when close() copies it, or finds no token and throws.
        std::lock_guard lock(m_mutex);
        if (!m_token)
            throw TessalError::connectionFailed(QStringLiteral("Not connected"));
        if (request.bearer)
            http.headers.set("Authorization", "Bearer " + m_token->toUtf8());
        m_running.insert(http.abort);
    }
    const auto done = qScopeGuard([&] {
        std::lock_guard lock(m_mutex);
        m_running.erase(http.abort);
    });
    try {
        return m_http.send(http, sink);
    } catch (const NetworkError& error) {
        // The transfer's cancel aborted the request under way: that is a
        // cancel, whichever request it happened to meet.
        const std::shared_ptr<TransferCancellationToken> token = TransferCancellationToken::current();
        // Without a cancelled transfer token the NetworkError passes through unchanged.
        if (error.code() == NetworkError::Code::cancelled && token && token->isCancelled())
            throw TessalError::operationCancelled();
        throw;
    }
}

CloudDriveSession::Reply CloudDriveSession::fetch(Request request) const
{
    HttpBufferSink sink;
    const HttpResponse response = send(std::move(request), sink);
    return {response.statusCode, sink.take()};
}
