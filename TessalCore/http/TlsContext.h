#pragma once

#include <QByteArray>

struct ssl_ctx_st;

// The OpenSSL client context of one HttpClient: TLS 1.2 or later, peers
// verified against the system's CA store plus any extra CA certificates the
// client was given (tests inject their own CA this way).
class TlsContext
{
public:
    // extraCaPem: PEM certificates trusted besides the system's; throws
    // NetworkError (secureConnectionFailed) when they cannot be read.
    explicit TlsContext(const QByteArray& extraCaPem = {});
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    ssl_ctx_st* get() const { return m_context; }

private:
    ssl_ctx_st* m_context;
};
