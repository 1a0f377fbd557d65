#pragma once

#include "TessalCore/http/HttpResponse.h"

#include <QByteArray>

#include <functional>
#include <memory>

class HttpBodySink;
class HttpBodySource;
class HttpConnection;
class HttpResponseParser;
class HttpWait;
class TransferCancellationToken;
class TransferPacer;
class TransferThrottle;

// One request and its response over one connection: sends the head and the
// body (from memory, or from a source restarted at byte 0, chunked when its
// size is unknown), then reads the response and hands its body to the sink
// that route picks once the head is in. Waits while the thread's transfer is
// paused and keeps to its throttle.
class HttpExchange
{
public:
    // The sink for the body of the response whose head has arrived, or null
    // to read the body to nothing (a challenge or redirect that is followed).
    using Route = std::function<HttpBodySink*(const HttpResponseParser& head)>;

    struct Outcome
    {
        HttpResponse response;
        // The connection may carry the next request.
        bool reusable = false;
    };

    HttpExchange(HttpConnection& connection, const HttpWait& wait);
    ~HttpExchange();

    // head: the request line and fields with the final empty line.
    Outcome run(const QByteArray& head, const QByteArray& body, HttpBodySource* bodySource, bool headRequest,
                const Route& route);

    // The connection failed before any byte of a response arrived: a
    // kept-alive connection the server had closed meanwhile, where the
    // request can go again on a new one.
    bool failedBeforeResponse() const { return m_failedBeforeResponse; }

private:
    void sendBody(const QByteArray& head, const QByteArray& body, HttpBodySource* source);
    void sendBytes(const char* bytes, qint64 size);
    void sendSource(HttpBodySource& source);
    Outcome receive(bool headRequest, const Route& route, bool sendFailed);
    void paced(qint64 bytes);

    HttpConnection& m_connection;
    const HttpWait& m_wait;
    std::shared_ptr<TransferCancellationToken> m_token;
    std::shared_ptr<TransferThrottle> m_throttle;
    std::unique_ptr<TransferPacer> m_pacer;
    qint64 m_pacedBytes = 0;
    bool m_failedBeforeResponse = false;
};
