/*
 * Waits on a loopback TCP socket for one browser redirect and returns its code and state. A single
 * poll loop watches the stop event, the listener and the accepted connections; a new connection is
 * only added to the list, and is read in a later round once poll reports it. The first bytes to
 * arrive go to OAuthCallbackRequest::judge, whose verdict ends the wait. The thread that waits
 * owns the sockets; stop() only writes to the event, which is why another thread may call it.
 */
#include "TessalCore/oauth/LocalOAuthServer.h"

#include "TessalCore/oauth/OAuthCallbackRequest.h"
#include "TessalCore/oauth/OAuthError.h"

#include <QScopeGuard>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

// The most that is taken from a connection, in one recv; judge needs only the request's first
// line.
constexpr qsizetype kRequestBytes = 4096;

}  // namespace

LocalOAuthServer::LocalOAuthServer(quint16 port)
    : m_port(port)
    , m_stop(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

LocalOAuthServer::~LocalOAuthServer()
{
    closeListener();
    if (m_stop >= 0)
        ::close(m_stop);
}

void LocalOAuthServer::closeListener()
{
    if (m_listener >= 0)
        ::close(m_listener);
    // The -1 makes a second close harmless and lets a later waitForCallback open a new listener.
    m_listener = -1;
}

void LocalOAuthServer::listen()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        throw OAuthError::authorizationFailed(QStringLiteral("Failed to create socket"));
    // Lets the port be bound again while connections of an earlier run still linger in TIME_WAIT.
    const int on = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    // Only programs on this machine can connect.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        closeListener();
        throw OAuthError::authorizationFailed(QStringLiteral("Failed to bind to port %1").arg(m_port));
    }
    if (::listen(m_listener, 4) != 0) {
        closeListener();
        throw OAuthError::authorizationFailed(QStringLiteral("Failed to listen on socket"));
    }
    // With port 0 the system has picked a number by now; storing it makes port() usable for
    // building the redirect address.
    socklen_t length = sizeof address;
    if (::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
}

QString LocalOAuthServer::address() const
{
    sockaddr_in address = {};
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return QString::fromLatin1(text);
}

quint16 LocalOAuthServer::port() const
{
    return m_port;
}

void LocalOAuthServer::stop()
{
    const quint64 one = 1;
    // An eventfd takes exactly eight bytes. Nothing reads the counter back, so the event stays
    // raised: a stop() made before the wait still cancels it, and later waits too.
    [[maybe_unused]] const ssize_t written = ::write(m_stop, &one, sizeof one);
}

std::pair<QString, QString> LocalOAuthServer::waitForCallback(std::chrono::milliseconds timeout)
{
    // A caller that needs the chosen port before waiting calls listen() itself; that listener is
    // then used as it is.
    if (m_listener < 0)
        listen();
    std::vector<int> connections;
    // Runs on return and on every throw, so no path below has to close what is still open.
    const auto closeAll = qScopeGuard([&] {
        for (const int fd : connections)
            ::close(fd);
        closeListener();
    });
    // Fixed once, so neither interrupted polls nor silent connections lengthen the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The tests below rely on these positions: 0 is the stop event, 1 the listener, and
        // connections start at 2.
        std::vector<pollfd> watched{{m_stop, POLLIN, 0}, {m_listener, POLLIN, 0}};
        for (const int fd : connections)
            watched.push_back({fd, POLLIN, 0});
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // A negative time-out would make poll wait forever, so a passed deadline counts as nothing
        // ready.
        const int ready
            = left.count() <= 0 ? 0 : ::poll(watched.data(), nfds_t(watched.size()), int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            throw OAuthError::callbackTimeout();
        // Tested first, so a stop wins over a redirect that arrives in the same round.
        if (watched[0].revents != 0)
            throw OAuthError::cancelled();
        for (size_t i = 2; i < watched.size(); ++i) {
            if (watched[i].revents == 0)
                continue;
            QByteArray bytes(kRequestBytes, '\0');
            const ssize_t got = ::recv(watched[i].fd, bytes.data(), size_t(bytes.size()), 0);
            if (got <= 0) {
                // Closed without a byte: not the browser's redirect.
                ::close(watched[i].fd);
                // The loop walks watched, not connections, so erasing here does not disturb it.
                std::erase(connections, watched[i].fd);
                continue;
            }
            bytes.truncate(got);
            const OAuthCallbackRequest request = OAuthCallbackRequest::judge(bytes);
            // The page is sent before any failure is thrown, so the browser shows a result in both
            // cases.
            if (request.answer) [[maybe_unused]]
                const ssize_t sent = ::send(watched[i].fd, request.answer->constData(),
                                            size_t(request.answer->size()), MSG_NOSIGNAL);
            if (request.failure)
                throw *request.failure;
            return {*request.code, *request.state};
        }
        if (watched[1].revents != 0) {
            const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                throw OAuthError::authorizationFailed(QStringLiteral("Failed to accept connection"));
            connections.push_back(connection);
        }
    }
}
