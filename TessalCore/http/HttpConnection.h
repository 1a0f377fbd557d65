#pragma once

#include "TessalCore/http/HttpOrigin.h"
#include "TessalCore/local/FileDescriptor.h"

#include <QtGlobal>

#include <memory>

struct ssl_st;
class HttpWait;
class TlsContext;

// One open connection to an origin, in plain TCP or TLS. Reads and writes
// wait through the exchange's HttpWait, so an abort or a time-out ends them.
// Failures throw NetworkError naming the origin's host. Used by one thread
// at a time.
class HttpConnection
{
public:
    // Connects and, for https, completes the TLS handshake with SNI and the
    // certificate checked against the chain and the host name (or address).
    static std::unique_ptr<HttpConnection> open(const HttpOrigin& origin, const TlsContext& tls,
                                                const HttpWait& wait);
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    const HttpOrigin& origin() const { return m_origin; }

    void write(const char* data, qsizetype size, const HttpWait& wait);
    // Some bytes, up to size; 0 once the peer has ended the connection.
    qsizetype read(char* data, qsizetype size, const HttpWait& wait);
    // False when a TLS peer ended the connection without saying so, which
    // a body that runs to the end of the connection must not take for its end.
    bool endedCleanly() const { return m_endedCleanly; }

    // Whether an idle connection may carry another request: the peer has
    // neither closed it nor sent anything unasked.
    bool isUsableWhenIdle();

private:
    HttpConnection(HttpOrigin origin, FileDescriptor socket);
    void handshake(const TlsContext& tls, const HttpWait& wait);
    qsizetype readTls(char* data, qsizetype size, const HttpWait& wait);
    [[noreturn]] void failTls(int error, const char* during) const;

    HttpOrigin m_origin;
    FileDescriptor m_socket;
    ssl_st* m_ssl = nullptr;
    bool m_endedCleanly = true;
};
