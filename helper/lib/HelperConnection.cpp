/*
 * Serves one client from its first check to the end of its connection. serve admits the peer;
 * serveRequests sends it a token and reads records, which the assembler joins into messages.
 * handle checks the token, answer prepares, authorises and runs the request, and reply or refuse
 * logs and sends the outcome. The bool they return travels back to the receive loop, where false
 * ends the connection. m_peer is taken once, in the constructor, and later checks are made against
 * it.
 */
#include "helper/lib/HelperConnection.h"

#include "helper/lib/HelperAuthoriser.h"
#include "helper/lib/HelperCallerCheck.h"
#include "helper/lib/HelperConstants.h"
#include "helper/lib/HelperJournal.h"
#include "helper/lib/HelperLog.h"
#include "helper/lib/HelperMessages.h"
#include "helper/lib/HelperOperations.h"
#include "helper/lib/HelperRequestReader.h"
#include "helper/lib/HelperSocket.h"

#include <QRandomGenerator>

#include <openssl/crypto.h>

#include <sys/socket.h>

namespace {

QString detailText(const QCborValue& value, HelperArgumentKind kind)
{
    // Permissions are shown in octal, as chmod takes them: 493 becomes "755". Bytes give no text
    // here, since detailsOf puts in their size instead.
    switch (kind) {
    case HelperArgumentKind::path:
    case HelperArgumentKind::linkTarget: return QString::fromUtf8(value.toByteArray());
    case HelperArgumentKind::permissions: return QString::number(value.toInteger(), 8);
    case HelperArgumentKind::boolean:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case HelperArgumentKind::text: return value.toString();
    case HelperArgumentKind::uid: return QString::number(value.toInteger());
    case HelperArgumentKind::bytes: break;
    }
    return {};
}

// The operation and its arguments as polkit shows them; contents travel
// as their size only.
QList<QPair<QString, QString>> detailsOf(const HelperRequest& request)
{
    const HelperOperation& operation = HelperProtocol::operation(request.op);
    QList<QPair<QString, QString>> details{{QStringLiteral("operation"), operation.selector}};
    const QStringList names = HelperProtocol::argumentNames(operation.selector);
    // The request has to hold as many values as the operation declares, for at() does not accept
    // an index past the end; a missing name only becomes an empty one.
    for (qsizetype i = 0; i < operation.arguments.size(); ++i) {
        const HelperArgumentKind kind = operation.arguments.at(i);
        const QCborValue value = request.arguments.at(i);
        details.append({names.value(i),
                        kind == HelperArgumentKind::bytes ? QString::number(value.toByteArray().size())
                                                          : detailText(value, kind)});
    }
    return details;
}

bool sameToken(const QByteArray& one, const QByteArray& other)
{
    // The sizes are compared first because CRYPTO_memcmp reads the same length from both; its time
    // does not depend on where the bytes differ.
    return one.size() == other.size() && CRYPTO_memcmp(one.constData(), other.constData(), one.size()) == 0;
}

}  // namespace

HelperConnection::HelperConnection(int fd, const HelperCallerCheck& check, HelperAuthoriser& authoriser)
    : m_fd(fd)
    , m_check(check)
    , m_authoriser(authoriser)
    , m_peer(HelperPeer::of(fd))
{
}

void HelperConnection::serve()
{
    const int on = 1;
    // Without SO_PASSCRED the kernel does not attach the sender's credentials to what is received,
    // and serveRequests compares the sender's pid of each record.
    setsockopt(m_fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
    if (!admits(QStringLiteral("connection")))
        return;
    HelperLog::write(QStringLiteral("HelperTool: Accepted new connection"));
    serveRequests();
    HelperLog::write(QStringLiteral("HelperTool: Connection invalidated"));
}

void HelperConnection::serveRequests()
{
    m_token.resize(HelperConstants::tokenSize);
    // The buffer is filled as 32-bit words, so the token's length has to be a multiple of four.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(m_token.data()),
                                         reinterpret_cast<quint32*>(m_token.data() + m_token.size()));
    if (!HelperSocket::send(m_fd, HelperMessages::hello(m_token)))
        return;
    for (;;) {
        const HelperSocket::Record record = HelperSocket::receive(m_fd);
        if (record.closed)
            return;
        // A connected socket can be inherited or passed on, so a record may come from a process
        // other than the one checked at accept.
        if (record.senderPid != m_peer.pid) {
            HelperLog::write(QStringLiteral("Refused a record of pid %1 on the connection of pid %2")
                                 .arg(record.senderPid)
                                 .arg(m_peer.pid));
            return;
        }
        // The peer is checked again before its bytes reach the assembler, so data from a process
        // that no longer passes is not parsed.
        if (record.oversized || !admits(QStringLiteral("record")))
            return;
        const auto state = m_assembler.add(record.data);
        if (state == HelperMessageAssembler::State::broken) {
            HelperLog::write(QStringLiteral("Closed the connection of pid %1: %2")
                                 .arg(m_peer.pid)
                                 .arg(m_assembler.failure()));
            return;
        }
        // A message may span several records: while it is neither broken nor complete, the loop
        // goes on to the next one.
        if (state == HelperMessageAssembler::State::complete && !handle(m_assembler.takeMessage()))
            return;
    }
}

bool HelperConnection::admits(const QString& moment)
{
    const QString refusal = m_peer.pid > 0 ? m_check.refusal(m_peer) : QStringLiteral("unknown process");
    if (refusal.isEmpty())
        return true;
    HelperLog::write(QStringLiteral("Refused the caller pid %1 uid %2 at its %3: %4")
                         .arg(m_peer.pid)
                         .arg(m_peer.uid)
                         .arg(moment, refusal));
    return false;
}

bool HelperConnection::handle(const QByteArray& message)
{
    const HelperRequestRead read = HelperRequestReader::read(message);
    // Only the holder of the token is answered at all.
    if (!sameToken(read.token, m_token)) {
        HelperLog::write(QStringLiteral("Refused a request of pid %1 without its token").arg(m_peer.pid));
        return false;
    }
    // The token was right, so a malformed request is answered with the reason, and the connection
    // stays open if that answer can be sent.
    if (!read.request) {
        HelperLog::write(HelperJournal::invalidLine(m_peer.pid, m_peer.uid, read.invalid));
        return HelperSocket::send(
            m_fd, HelperMessages::refusal(read.id, HelperMessages::Refusal::invalid, read.invalid));
    }
    return answer(*read.request);
}

bool HelperConnection::answer(const HelperRequest& request)
{
    // The paths are opened and checked first: polkit is asked only about
    // requests that can run, and the work uses what was checked.
    HelperPreparedRequest prepared = HelperOperations::prepare(request);
    // prepare has already settled the request, so its reply goes out without a verdict and polkit
    // is not asked.
    if (prepared.reply)
        return reply(request, std::nullopt, *prepared.reply);
    std::optional<HelperVerdict> verdict;
    if (HelperProtocol::needsAuthorisation(request.op)) {
        const HelperAuthorisationRequest asked{m_peer.pid, m_peer.startTime(), m_peer.uid,
                                               detailsOf(request)};
        verdict = m_authoriser.authorise(asked, m_fd);
        if (*verdict != HelperVerdict::allowed)
            return refuse(request, *verdict);
    }
    const int fd = m_fd;
    // The callback lets the work find out, while it runs, whether the client has hung up.
    return reply(request, verdict, prepared.work([fd] { return HelperSocket::hasHungUp(fd); }));
}

bool HelperConnection::reply(const HelperRequest& request, std::optional<HelperVerdict> verdict,
                             const QCborArray& values)
{
    // Logged first, so that the journal has the outcome even if the client is gone and the send
    // fails.
    HelperLog::write(HelperJournal::requestLine(m_peer.pid, m_peer.uid, request, verdict, values));
    return HelperSocket::send(m_fd, HelperMessages::reply(request.id, values));
}

bool HelperConnection::refuse(const HelperRequest& request, HelperVerdict verdict)
{
    HelperLog::write(HelperJournal::refusedLine(m_peer.pid, m_peer.uid, request, verdict));
    // A denied or dismissed request costs the client only that request: once the refusal is sent,
    // the connection goes on.
    switch (verdict) {
    case HelperVerdict::denied:
        return HelperSocket::send(m_fd,
                                  HelperMessages::refusal(request.id, HelperMessages::Refusal::denied,
                                                          QStringLiteral("Authorization failed")));
    case HelperVerdict::dismissed:
        return HelperSocket::send(m_fd,
                                  HelperMessages::refusal(request.id, HelperMessages::Refusal::dismissed,
                                                          QStringLiteral("Authorization dismissed")));
    // After clientGone no one is left to read a refusal, so false ends the connection. allowed
    // does not come here, as answer calls refuse for the other verdicts only.
    case HelperVerdict::allowed:
    case HelperVerdict::clientGone: break;
    }
    return false;
}
