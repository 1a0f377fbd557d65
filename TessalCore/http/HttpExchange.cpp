/*
 * Sends one request and reads its response on the calling thread, writing first and reading after.
 * A connection lost while sending does not end the run: receive still looks for an answer, and the
 * send failure surfaces only when reading fails too. Received bytes go through a parser, whose
 * callbacks pick the sink once the head is in and then pass it the body. Larger bodies sent and
 * bodies given to a sink are counted together in paced, so both directions share one count against
 * the throttle.
 */
#include "TessalCore/http/HttpExchange.h"

#include "TessalCore/http/HttpBodySink.h"
#include "TessalCore/http/HttpBodySource.h"
#include "TessalCore/http/HttpConnection.h"
#include "TessalCore/http/HttpResponseParser.h"
#include "TessalCore/http/HttpWait.h"
#include "TessalCore/http/NetworkError.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferPacer.h"
#include "TessalCore/transfer/TransferScope.h"
#include "TessalCore/transfer/TransferThrottle.h"

namespace {

using Code = NetworkError::Code;

// Large enough that a fast body goes on in few system calls.
constexpr qsizetype kBufferSize = 256 * 1024;
// A body that is read to nothing (of a followed challenge or redirect) may
// be this long before the connection is given up instead.
constexpr qint64 kDropLimit = 1024 * 1024;
// Bodies of this size or less go out with the head in one write.
constexpr qsizetype kInlineBody = 64 * 1024;

// Thrown by the body handler when a dropped body runs past kDropLimit.
struct DropLimitReached
{
};

}  // namespace

// The token and throttle are taken once, here, so the exchange has to be made where the transfer
// they belong to is current. The connection and the wait are held by reference and must outlive
// it.
HttpExchange::HttpExchange(HttpConnection& connection, const HttpWait& wait)
    : m_connection(connection)
    , m_wait(wait)
    , m_token(TransferCancellationToken::current())
    , m_throttle(TransferThrottle::current())
{
}

// Defined here because the header only declares TransferPacer, and the unique_ptr needs the whole
// type to delete it.
HttpExchange::~HttpExchange() = default;

HttpExchange::Outcome HttpExchange::run(const QByteArray& head, const QByteArray& body,
                                        HttpBodySource* bodySource, bool headRequest, const Route& route)
{
    std::optional<NetworkError> sendFailure;
    try {
        sendBody(head, body, bodySource);
    } catch (const NetworkError& error) {
        // A server may answer before taking the whole body (a refusal, a
        // challenge) and close; that answer is worth more than the failure.
        if (error.code() != Code::networkConnectionLost)
            throw;
        // Kept rather than thrown, and also passed on to receive, so that a connection whose
        // request was cut short is not offered for reuse.
        sendFailure = error;
    }
    try {
        return receive(headRequest, route, sendFailure.has_value());
    } catch (const NetworkError&) {
        // No answer could be read either, so the earlier failure is thrown in place of the one
        // from reading. m_failedBeforeResponse keeps what receive set.
        if (sendFailure)
            throw *sendFailure;
        throw;
    }
}

void HttpExchange::sendBody(const QByteArray& head, const QByteArray& body, HttpBodySource* source)
{
    if (source) {
        m_connection.write(head.constData(), head.size(), m_wait);
        // Bytes already in memory go out without a copy and without moving the source. An unknown
        // size goes to sendSource instead, which can send it in chunks.
        if (const char* bytes = source->inMemory(); bytes && source->size() >= 0)
            sendBytes(bytes, source->size());
        else
            sendSource(*source);
    } else if (body.size() <= kInlineBody) {
        // One write for both parts; a body this small is not paced.
        const QByteArray whole = head + body;
        m_connection.write(whole.constData(), whole.size(), m_wait);
    } else {
        m_connection.write(head.constData(), head.size(), m_wait);
        sendBytes(body.constData(), body.size());
    }
}

void HttpExchange::sendBytes(const char* bytes, qint64 size)
{
    // In slices, so that a pause or a throttle acts within the body.
    for (qint64 at = 0; at < size; at += kBufferSize) {
        // The last slice is what remains: 600000 bytes go as 262144, 262144 and 75712.
        const qsizetype slice = qsizetype(std::min<qint64>(kBufferSize, size - at));
        m_connection.write(bytes + at, slice, m_wait);
        paced(slice);
    }
}

void HttpExchange::sendSource(HttpBodySource& source)
{
    // The source may have been read before, for a hash or an earlier attempt, and the whole body
    // has to go out.
    source.restart();
    const qint64 size = source.size();
    const bool chunked = size < 0;
    // Room before the data for a chunk's size line.
    constexpr qsizetype kRoom = 16;
    // Layout: room for the size line, the data, then two bytes for the line end that closes a
    // chunk. A chunk can so go out in one write without moving its data.
    std::vector<char> buffer(size_t(kRoom + kBufferSize + 2));
    qint64 sent = 0;
    for (;;) {
        qint64 want = kBufferSize;
        if (!chunked)
            want = std::min<qint64>(want, size - sent);
        // Once a known size is reached, want is 0 and the source is not asked again, so a source
        // that has more cannot overrun the announced length.
        const qint64 got = want > 0 ? source.read(buffer.data() + kRoom, want) : 0;
        if (got <= 0)
            break;
        char* start = buffer.data() + kRoom;
        qsizetype length = qsizetype(got);
        if (chunked) {
            // The size line is put right before the data. A full read of 262144 bytes gives
            // "40000" and a line end, 7 bytes, so the chunk starts at offset 9 of the buffer and
            // is 262153 bytes long with its closing line end.
            const QByteArray line = QByteArray::number(got, 16) + "\r\n";
            start -= line.size();
            std::copy(line.begin(), line.end(), start);
            length += line.size();
            start[length++] = '\r';
            start[length++] = '\n';
        }
        m_connection.write(start, length, m_wait);
        sent += got;
        paced(got);
    }
    if (chunked) {
        // A chunk of size zero ends the body. The loop leaves on an empty read before writing, so
        // none can go out early.
        m_connection.write("0\r\n\r\n", 5, m_wait);
    } else if (sent < size) {
        // The server waits for bytes that will never come: this connection
        // is of no further use, and the request has failed.
        throw NetworkError(Code::invalidRequest, m_wait.host(),
                           QStringLiteral("the body ended after %1 of %2 bytes").arg(sent).arg(size));
    }
}

HttpExchange::Outcome HttpExchange::receive(bool headRequest, const Route& route, bool sendFailed)
{
    HttpBodySink* sink = nullptr;
    qint64 dropped = 0;
    // The head callback needs the parser it is handed to, which does not exist yet while the
    // callbacks are made. The pointer is filled in before the first feed.
    HttpResponseParser* parserAddress = nullptr;
    HttpResponseParser parser(m_wait.host(), headRequest,
                              {[&] { sink = route(*parserAddress); },
                               [&](const char* data, qsizetype size) {
                                   if (sink) {
                                       sink->write(data, size);
                                       paced(size);
                                   } else if ((dropped += size) > kDropLimit) {
                                       // Throwing is the way out of the parser's feed from inside
                                       // a callback. Exactly 1 MiB in total is still read; one
                                       // byte more ends it.
                                       throw DropLimitReached();
                                   }
                               }});
    parserAddress = &parser;

    const auto outcome = [&parser](bool reusable) {
        return Outcome{{parser.statusCode(), parser.reasonPhrase(), parser.headers(), {}}, reusable};
    };
    std::unique_ptr<char[]> buffer(new char[kBufferSize]);
    try {
        for (;;) {
            const qsizetype received = m_connection.read(buffer.get(), kBufferSize, m_wait);
            if (received == 0) {
                // A read of 0 is the end of the connection. Where the response may end that way,
                // the close is the only sign that the body is whole, so it counts only if the
                // connection ended cleanly.
                if (parser.finish()) {
                    if (!m_connection.endedCleanly())
                        throw NetworkError(Code::networkConnectionLost, m_wait.host(),
                                           QStringLiteral("the secure connection ended without a closing "
                                                          "message, so the response may be cut short"));
                    return outcome(false);
                }
                m_failedBeforeResponse = !parser.hasStarted();
                throw NetworkError(
                    Code::networkConnectionLost, m_wait.host(),
                    parser.hasStarted()
                        ? QStringLiteral("the server closed the connection mid-response")
                        : QStringLiteral("the server closed the connection without answering"));
            }
            const qsizetype used = parser.feed(buffer.get(), received);
            // Bytes left over after the response belong to no request of this exchange: with 500
            // received and 480 used, the connection is not reused. The same goes for one on which
            // sending failed.
            if (parser.isComplete())
                return outcome(parser.keepAlive() && used == received && !sendFailed);
        }
    } catch (const DropLimitReached&) {
        // The head was complete before its body was dropped, so the response still counts; only
        // the connection is given up, with unread body on it.
        return outcome(false);
    } catch (const NetworkError& error) {
        // Covers a read that throws instead of returning 0. Other error codes leave the flag
        // alone, since they do not show that the connection was lost.
        if (error.code() == Code::networkConnectionLost && !parser.hasStarted())
            m_failedBeforeResponse = true;
        throw;
    }
}

void HttpExchange::paced(qint64 bytes)
{
    m_pacedBytes += bytes;
    if (m_token)
        m_token->waitWhilePaused();
    // Asked anew on each call, so a changed cap acts within a running body. Zero or less means no
    // limit, and the pacer is not made until a cap first applies.
    const qint64 cap = m_throttle ? m_throttle->bytesPerSecond() : 0;
    if (cap <= 0)
        return;
    if (!m_pacer)
        m_pacer = std::make_unique<TransferPacer>();
    m_pacer->pace(m_pacedBytes, cap, m_token.get());
}
