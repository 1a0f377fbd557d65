#include "TessalCore/http/TlsContext.h"

#include "TessalCore/http/NetworkError.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <system_error>

namespace {

constexpr size_t kReadAheadBytes = 64 * 1024;

[[noreturn]] void failSetup(const QString& detail)
{
    throw NetworkError(NetworkError::Code::secureConnectionFailed, QString(), detail);
}

void trustExtraCertificates(SSL_CTX* context, const QByteArray& pem)
{
    BIO* input = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    X509_STORE* store = SSL_CTX_get_cert_store(context);
    int added = 0;
    while (X509* certificate = PEM_read_bio_X509(input, nullptr, nullptr, nullptr)) {
        X509_STORE_add_cert(store, certificate);
        X509_free(certificate);
        ++added;
    }
    BIO_free(input);
    // The loop ends on the end of the input, which OpenSSL reports as an error.
    ERR_clear_error();
    if (added == 0)
        failSetup(QStringLiteral("the extra CA certificates hold no PEM certificate"));
}

}  // namespace

TlsContext::TlsContext(const QByteArray& extraCaPem)
    : m_context(SSL_CTX_new(TLS_client_method()))
{
    if (!m_context)
        failSetup(QStringLiteral("OpenSSL could not make a TLS context"));
    SSL_CTX_set_min_proto_version(m_context, TLS1_2_VERSION);
    SSL_CTX_set_verify(m_context, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_cert_verify_callback(m_context, &TlsContext::verifyChain, this);
    SSL_CTX_set_mode(m_context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // Servers cut a streamed body into many small records (Apache: a chunk's
    // size line, its data and its end each in one). Read one at a time, each
    // takes two system calls, for its header and its rest; read ahead, one
    // call takes whatever has arrived.
    SSL_CTX_set_read_ahead(m_context, 1);
    SSL_CTX_set_default_read_buffer_len(m_context, kReadAheadBytes);
    try {
        if (!extraCaPem.isEmpty())
            trustExtraCertificates(m_context, extraCaPem);
    } catch (...) {
        SSL_CTX_free(m_context);
        throw;
    }
}

void TlsContext::prepare() const
{
    try {
        std::call_once(m_loaderStarted, [this] { m_loader = std::thread([this] { trustSystem(); }); });
    } catch (const std::system_error&) {
        // No thread to spare: the first verification reads the store itself.
    }
}

ssl_ctx_st* TlsContext::get() const
{
    return m_context;
}

int TlsContext::verifyChain(X509_STORE_CTX* chain, void* self)
{
    static_cast<const TlsContext*>(self)->trustSystem();
    return X509_verify_cert(chain);
}

void TlsContext::trustSystem() const
{
    std::call_once(m_systemTrust, [this] {
        if (SSL_CTX_set_default_verify_paths(m_context) != 1)
            ERR_clear_error();
    });
}

TlsContext::~TlsContext()
{
    if (m_loader.joinable())
        m_loader.join();
    SSL_CTX_free(m_context);
}
