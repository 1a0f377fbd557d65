#pragma once

#include <QByteArray>

#include <mutex>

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

    // The context for a new connection. The system's CA store is read at the
    // first call, from whichever thread makes it: reading the bundle costs
    // a tenth of a second of CPU, which a client that only ever speaks plain
    // HTTP never needs.
    ssl_ctx_st* get() const;

private:
    ssl_ctx_st* m_context;
    mutable std::once_flag m_systemTrust;
};
