/*
 * Turns an origin into a connected non-blocking TCP socket. The host is resolved to a list of
 * addresses, which are tried in the resolver's order until one connects; each failed try leaves an
 * errno, and the last one alone decides the error thrown. What the wait throws passes straight
 * through, so it ends the whole attempt instead of moving on to the next address.
 */
#include "TessalCore/http/TcpConnector.h"

#include "TessalCore/http/HttpOrigin.h"
#include "TessalCore/http/HttpWait.h"
#include "TessalCore/http/NetworkError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

struct AddressListDeleter
{
    void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};
using AddressList = std::unique_ptr<addrinfo, AddressListDeleter>;

AddressList resolve(const HttpOrigin& origin)
{
    addrinfo hints{};
    // Both IPv4 and IPv6 are asked for; AI_ADDRCONFIG then leaves out a family for which this
    // machine has no address configured.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    // The host is ASCII already: origins keep names in their ACE form.
    const QByteArray host = origin.host.toLatin1();
    const QByteArray port = QByteArray::number(origin.port);
    addrinfo* found = nullptr;
    const int result = ::getaddrinfo(host.constData(), port.constData(), &hints, &found);
    if (result != 0)
        throw NetworkError(NetworkError::Code::cannotFindHost, origin.host,
                           QString::fromLocal8Bit(::gai_strerror(result)));
    return AddressList(found);
}

// One address: 0 and a connected socket, or the errno of the failure.
int connectTo(const addrinfo& address, const HttpWait& wait, FileDescriptor& socket)
{
    FileDescriptor fd(
        ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol));
    if (!fd.isValid())
        return errno;
    if (::connect(fd.get(), address.ai_addr, address.ai_addrlen) != 0) {
        if (errno != EINPROGRESS)
            return errno;
        // The socket turns writable when the connect ends, whether it succeeded or failed, so only
        // SO_ERROR tells which.
        wait.until(fd.get(), POLLOUT);
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0)
            return errno;
        if (error != 0)
            return error;
    }
    // Requests go out as a head and then a body: waiting to fill a segment
    // would only delay them.
    const int on = 1;
    ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Handed over only on success: on each earlier return, or when the wait throws, fd closes the
    // socket.
    socket = std::move(fd);
    return 0;
}

}  // namespace

FileDescriptor TcpConnector::connect(const HttpOrigin& origin, const HttpWait& wait)
{
    wait.check();
    const AddressList addresses = resolve(origin);
    // Stands only if the list is empty; otherwise the first try overwrites it.
    int lastError = ECONNREFUSED;
    for (const addrinfo* address = addresses.get(); address; address = address->ai_next) {
        FileDescriptor socket;
        lastError = connectTo(*address, wait, socket);
        if (lastError == 0)
            return socket;
    }
    // A first address failing with ETIMEDOUT and a second with ECONNREFUSED give
    // cannotConnectToHost.
    throw NetworkError(lastError == ETIMEDOUT ? NetworkError::Code::timedOut
                                              : NetworkError::Code::cannotConnectToHost,
                       origin.host, QString::fromLocal8Bit(std::strerror(lastError)));
}
