#pragma once

#include <QByteArray>

#include <mutex>
#include <thread>

struct ssl_ctx_st;
struct x509_store_ctx_st;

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

    // Starts reading the system's CA store on a thread of its own, once, for
    // a TLS connection about to be made: reading the bundle costs a tenth of
    // a second of CPU, which a client that only ever speaks plain HTTP never
    // needs, and read beside the connect and the first round trips of the
    // handshake it is mostly done when the server's chain arrives.
    void prepare() const;

    // The context for a new connection. Its chain is verified once the
    // system's store is read whole, whoever reads it, so every connection is
    // checked against the same certificates.
    ssl_ctx_st* get() const;

private:
    static int verifyChain(x509_store_ctx_st* chain, void* self);
    void trustSystem() const;

    ssl_ctx_st* m_context;
    mutable std::once_flag m_systemTrust;
    mutable std::once_flag m_loaderStarted;
    mutable std::thread m_loader;
};
