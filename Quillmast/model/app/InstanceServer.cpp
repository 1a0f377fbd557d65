/*
 * Listens for later launches and passes on the arguments they send. listen() first clears a
 * leftover socket file, then binds; its failures are thrown, while a refused peer is only logged.
 * onNewConnection checks the peer's user before any of its bytes are read, and onReadyRead waits
 * for a whole frame, replies, closes and emits argumentsReceived. The partial frame stays in the
 * socket's buffer, so no other state is kept per connection.
 */
#include "Quillmast/model/app/InstanceServer.h"

#include "Quillmast/model/app/AppLog.h"
#include "Quillmast/model/app/InstanceMessage.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/platform/PlatformError.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The connecting process's user; none when the system cannot tell.
std::optional<uid_t> peerUid(const QLocalSocket& socket)
{
    // The kernel fills these in for the connected peer, so they do not depend on anything the peer
    // sends.
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    return credentials.uid;
}

// Whether a process accepts connections at path.
bool someoneListens(const QString& path)
{
    QLocalSocket probe;
    probe.connectToServer(path);
    // Blocks for at most a second. A live instance sees the probe as a connection that closes
    // without a frame.
    const bool connected = probe.waitForConnected(1000);
    probe.abort();
    return connected;
}

}  // namespace

InstanceServer::InstanceServer(QString socketPath, QObject* parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
    , m_server(new QLocalServer(this))
{
    // Owner-only on the socket file too, beside the private folder it lies in.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceServer::onNewConnection);
}

InstanceServer::~InstanceServer() = default;

void InstanceServer::listen()
{
    removeStaleSocket();
    if (!m_server->listen(m_socketPath))
        throw PlatformException(
            PlatformError{PlatformError::posixDomain, EADDRNOTAVAIL,
                          QStringLiteral("Cannot listen for other launches: %1").arg(m_server->errorString()),
                          m_socketPath});
}

void InstanceServer::removeStaleSocket()
{
    // The order matters: the path is unlinked only once it is known to be a socket, owned by this
    // user, that nobody answers at.
    const std::optional<LocalFileInfo::Status> status = LocalFileInfo::itemStatus(m_socketPath);
    if (!status)
        return;
    if (!status->isSocket || status->owner != ::geteuid())
        throw PlatformException(PlatformError::fromErrno(EEXIST, m_socketPath));
    if (someoneListens(m_socketPath))
        throw PlatformException(PlatformError::fromErrno(EADDRINUSE, m_socketPath));
    // ENOENT is accepted because a file that has vanished meanwhile leaves the path free, which is
    // the goal.
    if (::unlink(PathCodec::encode(m_socketPath).constData()) != 0 && errno != ENOENT)
        throw PlatformException(PlatformError::fromErrno(errno, m_socketPath));
}

void InstanceServer::onNewConnection()
{
    // One signal can stand for several waiting connections, so the loop runs until none is left.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // When the user is unknown the optional is empty and equals no uid, so that peer is
        // refused too.
        if (peerUid(*socket) != ::geteuid()) {
            qCWarning(lcApp, "Refused a hand-over at %s from another user", qUtf8Printable(m_socketPath));
            socket->abort();
            // Asking again after the disconnected signal already did is harmless; the object is
            // deleted once.
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    }
}

void InstanceServer::onReadyRead(QLocalSocket* socket)
{
    // The frame gathers in the socket's own buffer until it is whole.
    const InstanceMessage::Decoded decoded = InstanceMessage::decode(socket->peek(socket->bytesAvailable()));
    using State = InstanceMessage::Decoded::State;
    // The bytes were only peeked at, so the next readyRead decodes from the start of the frame
    // again.
    if (decoded.state == State::incomplete)
        return;
    socket->readAll();
    // The frame has its verdict now; later bytes must not bring a second reply or signal.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    if (decoded.state == State::invalid) {
        qCWarning(lcApp, "Refused a hand-over: %s", qUtf8Printable(decoded.problem));
        socket->write(InstanceMessage::refusedReply);
    } else {
        socket->write(InstanceMessage::acceptedReply);
    }
    // Unlike abort(), this lets the waiting reply go out before the socket closes.
    socket->disconnectFromServer();
    // The reply is queued before this, so "ok" means the frame was well formed, not that anything
    // was opened.
    if (decoded.state == State::complete)
        Q_EMIT argumentsReceived(decoded.arguments);
}
