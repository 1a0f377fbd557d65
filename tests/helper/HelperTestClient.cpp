/*
 * Drives the client's end of a Unix sequenced-packet connection. Requests pass through sendRequest
 * and sendMessage; call also waits for the answer, which readReply joins from its records into one
 * CBOR map. readHello must run before call, because it stores the token that call sends. Replies
 * are taken in the order they arrive, without comparing their ids to the request's.
 */
#include "tests/helper/HelperTestClient.h"

#include "helper/lib/HelperConstants.h"
#include "helper/lib/HelperFraming.h"
#include "helper/lib/HelperMessages.h"
#include "helper/lib/HelperSocket.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>

namespace test {

HelperTestClient::HelperTestClient(const QString& socketPath)
    : m_fd(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0))
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = socketPath.toLocal8Bit();
    // The zeroed address supplies the NUL after the path, which size() leaves out.
    std::memcpy(address.sun_path, path.constData(), path.size());
    // A failed connect drops the descriptor, so isConnected() turns false.
    if (::connect(m_fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        m_fd.reset();
}

bool HelperTestClient::readHello()
{
    m_token = readReply().value(QStringLiteral("token")).toByteArray();
    return m_token.size() == HelperConstants::tokenSize;
}

QCborMap HelperTestClient::call(const QString& selector, const QCborArray& arguments)
{
    sendRequest(selector, arguments, m_token);
    return readReply();
}

void HelperTestClient::sendRequest(const QString& selector, const QCborArray& arguments,
                                   const QByteArray& token)
{
    sendMessage(HelperMessages::request(m_nextId++, selector, arguments, token));
}

// MSG_NOSIGNAL makes a send to a closed peer fail instead of ending the process with SIGPIPE.
void HelperTestClient::sendRecord(const QByteArray& record)
{
    ::send(m_fd.get(), record.constData(), record.size(), MSG_NOSIGNAL);
}

void HelperTestClient::sendMessage(const QByteArray& message)
{
    HelperSocket::send(m_fd.get(), message);
}

QCborMap HelperTestClient::readReply()
{
    HelperMessageAssembler assembler;
    for (;;) {
        const HelperSocket::Record record = HelperSocket::receive(m_fd.get());
        // A close, an oversized record and a broken message all give the same empty map.
        if (record.closed || record.oversized)
            return {};
        switch (assembler.add(record.data)) {
        case HelperMessageAssembler::State::needsMore: continue;
        case HelperMessageAssembler::State::broken: return {};
        case HelperMessageAssembler::State::complete:
            return QCborValue::fromCbor(assembler.takeMessage()).toMap();
        }
    }
}

bool HelperTestClient::isClosedByHelper()
{
    return HelperSocket::receive(m_fd.get()).closed;
}

}  // namespace test
