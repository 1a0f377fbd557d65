/*
 * Moves bytes over a non-blocking socket, either directly or through OpenSSL. open() connects and,
 * for https, completes the handshake before handing the connection out; from then on a set m_ssl
 * sends read() and write() down their TLS branches. A transfer is tried first, and if the socket
 * is not ready, the code waits through HttpWait and tries again. OpenSSL keeps its errors in a
 * queue per thread, so openSslText() and the idle check empty it for the calls that follow.
 */
#include "TessalCore/http/HttpConnection.h"

#include "TessalCore/http/HttpWait.h"
#include "TessalCore/http/NetworkError.h"
#include "TessalCore/http/TcpConnector.h"
#include "TessalCore/http/TlsContext.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace {

using Code = NetworkError::Code;

[[noreturn]] void failSocket(int error, const QString& host)
{
    throw NetworkError(Code::networkConnectionLost, host, QString::fromLocal8Bit(std::strerror(error)));
}

// Reports the earliest queued error and discards the rest, which SSL_get_error() could otherwise
// mistake for the failure of a later call.
QString openSslText()
{
    const unsigned long error = ERR_get_error();
    ERR_clear_error();
    if (error == 0)
        return QStringLiteral("the server ended the connection");
    char text[256];
    ERR_error_string_n(error, text, sizeof text);
    return QString::fromLatin1(text);
}

// Tells an IPv4 or IPv6 literal from a host name. The buffer fits the larger IPv6 form, 16 bytes
// against 4.
bool isAddress(const QString& host)
{
    const QByteArray bytes = host.toLatin1();
    unsigned char address[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, bytes.constData(), address) == 1
        || ::inet_pton(AF_INET6, bytes.constData(), address) == 1;
}

// OpenSSL's own socket BIO writes with write(2), which raises SIGPIPE on a
// closed connection and would end the whole program; this one sends with
// MSG_NOSIGNAL and otherwise behaves the same on a non-blocking socket.
int bioWrite(BIO* bio, const char* data, int size)
{
    BIO_clear_retry_flags(bio);
    const ssize_t sent
        = ::send(int(reinterpret_cast<intptr_t>(BIO_get_data(bio))), data, size_t(size), MSG_NOSIGNAL);
    // The retry flag is what makes OpenSSL report SSL_ERROR_WANT_WRITE; without it, a full send
    // buffer would look like a fatal error.
    if (sent < 0 && (errno == EAGAIN || errno == EINTR))
        BIO_set_retry_write(bio);
    return int(sent);
}

int bioRead(BIO* bio, char* data, int size)
{
    BIO_clear_retry_flags(bio);
    const ssize_t received
        = ::recv(int(reinterpret_cast<intptr_t>(BIO_get_data(bio))), data, size_t(size), 0);
    if (received < 0 && (errno == EAGAIN || errno == EINTR))
        BIO_set_retry_read(bio);
    return int(received);
}

long bioControl(BIO*, int command, long, void*)
{
    // OpenSSL flushes during the handshake and takes 0 for a failure. Nothing is buffered in this
    // BIO, so a flush has succeeded at once.
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int bioCreate(BIO* bio)
{
    BIO_set_init(bio, 1);
    return 1;
}

BIO* socketBio(int fd)
{
    // Built once and kept for the life of the process, because each BIO points to its method.
    static BIO_METHOD* const method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "quillmast socket");
        BIO_meth_set_write(m, bioWrite);
        BIO_meth_set_read(m, bioRead);
        BIO_meth_set_ctrl(m, bioControl);
        BIO_meth_set_create(m, bioCreate);
        return m;
    }();
    BIO* bio = BIO_new(method);
    // The descriptor is stored by value in the data pointer; its ownership stays with m_socket.
    BIO_set_data(bio, reinterpret_cast<void*>(intptr_t(fd)));
    return bio;
}

}  // namespace

HttpConnection::HttpConnection(HttpOrigin origin, FileDescriptor socket)
    : m_origin(std::move(origin))
    , m_socket(std::move(socket))
{
}

HttpConnection::~HttpConnection()
{
    // No close_notify: the socket goes at once and nothing waits for the peer.
    SSL_free(m_ssl);
}

std::unique_ptr<HttpConnection> HttpConnection::open(const HttpOrigin& origin, const TlsContext& tls,
                                                     const HttpWait& wait)
{
    if (origin.isTls())
        tls.prepare();
    std::unique_ptr<HttpConnection> connection(
        new HttpConnection(origin, TcpConnector::connect(origin, wait)));
    if (origin.isTls())
        connection->handshake(tls, wait);
    return connection;
}

void HttpConnection::handshake(const TlsContext& tls, const HttpWait& wait)
{
    m_ssl = SSL_new(tls.get());
    if (!m_ssl)
        throw NetworkError(Code::secureConnectionFailed, m_origin.host, openSslText());
    BIO* bio = socketBio(m_socket.get());
    // The same BIO serves both directions, and SSL_set_bio() takes over its one reference, so
    // SSL_free() releases it.
    SSL_set_bio(m_ssl, bio, bio);
    const QByteArray host = m_origin.host.toLatin1();
    // SNI carries names, not addresses. An address is therefore matched against the certificate's
    // IP entries, and no server name is sent.
    if (isAddress(m_origin.host)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), host.constData());
    } else {
        SSL_set_tlsext_host_name(m_ssl, host.constData());
        SSL_set1_host(m_ssl, host.constData());
    }
    for (;;) {
        wait.check();
        const int result = SSL_connect(m_ssl);
        if (result == 1)
            return;
        // A failed certificate check has its own verdict, which is looked at before the general
        // error so that the caller learns the specific reason.
        const int error = SSL_get_error(m_ssl, result);
        if (error == SSL_ERROR_WANT_READ)
            wait.until(m_socket.get(), POLLIN);
        else if (error == SSL_ERROR_WANT_WRITE)
            wait.until(m_socket.get(), POLLOUT);
        else if (const long verdict = SSL_get_verify_result(m_ssl); verdict != X509_V_OK)
            throw NetworkError(Code::serverCertificateUntrusted, m_origin.host,
                               QString::fromLatin1(X509_verify_cert_error_string(verdict)));
        else
            throw NetworkError(Code::secureConnectionFailed, m_origin.host, openSslText());
    }
}

// Returns once the whole buffer has been accepted. A partial write moves on by what was taken:
// with 4 of 10 bytes accepted, data advances by 4 and size drops to 6.
void HttpConnection::write(const char* data, qsizetype size, const HttpWait& wait)
{
    while (size > 0) {
        wait.check();
        qsizetype written = 0;
        if (m_ssl) {
            size_t done = 0;
            if (SSL_write_ex(m_ssl, data, size_t(size), &done) == 1) {
                written = qsizetype(done);
            } else {
                // data and size stay as they are before the next try, since OpenSSL expects a
                // repeated write to offer the same bytes. A TLS write may also have to wait for
                // input, hence both directions.
                const int error = SSL_get_error(m_ssl, 0);
                if (error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ)
                    wait.until(m_socket.get(), error == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN);
                else
                    failTls(error, "sending");
                continue;
            }
        } else {
            const ssize_t sent = ::send(m_socket.get(), data, size_t(size), MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno == EAGAIN)
                    wait.until(m_socket.get(), POLLOUT);
                else if (errno != EINTR)
                    failSocket(errno, m_origin.host);
                continue;
            }
            written = sent;
        }
        data += written;
        size -= written;
    }
}

qsizetype HttpConnection::read(char* data, qsizetype size, const HttpWait& wait)
{
    if (m_ssl)
        return readTls(data, size, wait);
    for (;;) {
        wait.check();
        const ssize_t received = ::recv(m_socket.get(), data, size_t(size), 0);
        // Zero, the peer's end of stream, is returned as it is. EAGAIN waits for input, and EINTR
        // just tries again.
        if (received >= 0)
            return received;
        if (errno == EAGAIN)
            wait.until(m_socket.get(), POLLIN);
        else if (errno != EINTR)
            failSocket(errno, m_origin.host);
    }
}

qsizetype HttpConnection::readTls(char* data, qsizetype size, const HttpWait& wait)
{
    // One TLS record is at most 16 KiB: gather what has arrived, so the body
    // goes on in large writes.
    qsizetype filled = 0;
    while (filled < size) {
        wait.check();
        size_t got = 0;
        if (SSL_read_ex(m_ssl, data + filled, size_t(size - filled), &got) == 1) {
            filled += qsizetype(got);
            continue;
        }
        const int error = SSL_get_error(m_ssl, 0);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            // Bytes already gathered are returned at once, so a peer that pauses does not hold
            // them back; the wait below is for the first byte.
            if (filled > 0)
                return filled;
            wait.until(m_socket.get(), error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT);
            continue;
        }
        if (error == SSL_ERROR_ZERO_RETURN)
            return filled;
        if (error == SSL_ERROR_SSL
            && ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
            ERR_clear_error();
            m_endedCleanly = false;
            return filled;
        }
        if (filled > 0)
            return filled;
        failTls(error, "receiving");
    }
    return filled;
}

void HttpConnection::failTls(int error, const char* during) const
{
    // For SSL_ERROR_SYSCALL the cause is in errno, so nothing that may change errno should come
    // between the failed call and this test.
    if (error == SSL_ERROR_SYSCALL && errno != 0)
        failSocket(errno, m_origin.host);
    throw NetworkError(Code::networkConnectionLost, m_origin.host,
                       QStringLiteral("TLS failure while %1: %2").arg(QLatin1String(during), openSslText()));
}

bool HttpConnection::isUsableWhenIdle()
{
    // Bytes read ahead may wait inside OpenSSL, where poll does not see them.
    pollfd watched{m_socket.get(), POLLIN, 0};
    // The poll has a time-out of 0 and returns at once. On plain TCP, readable means an end of
    // stream or unasked bytes, and both rule the connection out.
    const bool buffered = m_ssl && SSL_has_pending(m_ssl);
    if (::poll(&watched, 1, 0) == 0 && !buffered)
        return true;
    if (!m_ssl)
        return false;
    // A TLS 1.3 server sends session tickets after the handshake; reading
    // them leaves nothing, which is no reason to drop the connection.
    char byte;
    size_t got = 0;
    // A byte of application data rules the connection out. WANT_READ means that the waiting
    // records held none, so it stays usable; other errors, a close included, drop it.
    if (SSL_read_ex(m_ssl, &byte, 1, &got) == 1)
        return false;
    const bool idle = SSL_get_error(m_ssl, 0) == SSL_ERROR_WANT_READ;
    // The failed read may have queued errors, which would mislead the next TLS call on this
    // thread.
    ERR_clear_error();
    return idle;
}
