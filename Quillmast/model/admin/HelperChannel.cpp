/*
 * Carries requests over a Unix socket and lets coroutines wait for their answers. open() connects
 * and waits until the first message has set the token; call() then sends a request under a fresh
 * id and sleeps on answered(). Incoming records pass through readRecords() to take(), which files
 * each answer by id and wakes the waiters. closeDown() wakes them too, so no wait outlasts the
 * connection.
 */
#include "Quillmast/model/admin/HelperChannel.h"

#include "Quillmast/model/admin/HelperConstants.h"
#include "TessalCore/core/PathCodec.h"

#include <QCborMap>
#include <QCoro/QCoroSignal>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

int connectTo(const QString& socketPath)
{
    const QByteArray path = PathCodec::encode(socketPath);
    sockaddr_un address{};
    // The path must leave room for the terminating zero, which the zeroed address supplies.
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return -1;
    // This socket type keeps packet boundaries, so one recv returns one record.
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), path.size());
    int result = -1;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

HelperChannel::HelperChannel(int fd)
    : m_fd(fd)
    , m_notifier(new QSocketNotifier(fd, QSocketNotifier::Read, this))
{
    connect(m_notifier, &QSocketNotifier::activated, this, &HelperChannel::readRecords);
}

HelperChannel::~HelperChannel()
{
    if (m_fd >= 0) {
        m_notifier->setEnabled(false);
        ::close(m_fd);
    }
}

QCoro::Task<std::shared_ptr<HelperChannel>> HelperChannel::open(QString socketPath)
{
    const int fd = connectTo(socketPath);
    if (fd < 0)
        co_return std::shared_ptr<HelperChannel>();
    // Its last owner may let go while it reports, from inside its own signal.
    std::shared_ptr<HelperChannel> channel(new HelperChannel(fd), [](HelperChannel* gone) {
        // Deletion waits for the event loop, and until then the notifier must not start another
        // read.
        gone->m_notifier->setEnabled(false);
        gone->deleteLater();
    });
    while (channel->isOpen() && channel->m_token.isEmpty()) {
        auto arriving = qCoro(channel.get(), &HelperChannel::answered);
        co_await arriving;
    }
    co_return channel->isOpen() ? channel : std::shared_ptr<HelperChannel>();
}

QCoro::Task<HelperAnswer> HelperChannel::call(QString selector, QCborArray arguments)
{
    // Keeps the channel alive while the call is suspended, even if the caller lets go of it.
    const std::shared_ptr<HelperChannel> self = shared_from_this();
    const qint64 id = sendRequest(selector, arguments);
    // The signal tells of any message, so each waiter looks for its own id: with 1 and 2 pending,
    // the answer to 2 wakes both and 1 waits again.
    while (isOpen() && !m_answers.contains(id)) {
        auto arriving = qCoro(this, &HelperChannel::answered);
        co_await arriving;
    }
    // When the connection closed without an answer, this yields a default one, whose kind is
    // closed. An answer filed before the close is still delivered.
    co_return m_answers.take(id);
}

bool HelperChannel::isAlive()
{
    readRecords();
    return isOpen();
}

void HelperChannel::send(const QString& selector, const QCborArray& arguments)
{
    sendRequest(selector, arguments);
}

qint64 HelperChannel::sendRequest(const QString& selector, const QCborArray& arguments)
{
    const qint64 id = m_nextId++;
    if (!isOpen())
        return id;
    for (const QByteArray& record : AdminWire::records(AdminWire::request(id, selector, arguments, m_token))) {
        ssize_t sent = -1;
        do {
            sent = ::send(m_fd, record.constData(), record.size(), MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        // A message cut short would leave the helper waiting for its rest and misreading the next
        // request, so the connection ends here.
        if (sent != record.size()) {
            closeDown();
            break;
        }
    }
    return id;
}

void HelperChannel::readRecords()
{
    // A listener of answered() may drop the last reference during the loop; this one holds the
    // channel until the loop is done. It is null once deletion is pending.
    const std::shared_ptr<HelperChannel> self = weak_from_this().lock();
    if (!self)
        return;
    // The extra byte exposes an oversized record: recv cuts it to 65537 bytes, which the assembler
    // rejects, instead of a plausible 65536.
    QByteArray record(HelperConstants::maxRecordSize + 1, Qt::Uninitialized);
    while (isOpen()) {
        const ssize_t size = ::recv(m_fd, record.data(), record.size(), MSG_DONTWAIT);
        if (size < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (size < 0 && errno == EINTR)
            continue;
        if (size <= 0) {
            closeDown();
            return;
        }
        switch (m_assembler.add(record.left(size))) {
        case AdminMessageAssembler::State::needsMore: break;
        case AdminMessageAssembler::State::broken: closeDown(); return;
        case AdminMessageAssembler::State::complete: take(m_assembler.takeMessage()); break;
        }
    }
}

void HelperChannel::take(const QByteArray& message)
{
    const std::optional<QCborMap> decoded = AdminWire::decode(message);
    if (!decoded) {
        closeDown();
        return;
    }
    const QCborMap& map = *decoded;
    if (m_token.isEmpty()) {
        m_token = map.value(QStringLiteral("token")).toByteArray();
        if (m_token.size() != HelperConstants::tokenSize) {
            closeDown();
            return;
        }
    } else {
        HelperAnswer answer;
        if (map.contains(QStringLiteral("reply"))) {
            answer.kind = HelperAnswer::Kind::replied;
            answer.values = map.value(QStringLiteral("reply")).toArray();
        } else {
            answer.kind = HelperAnswer::Kind::refused;
            answer.refusal = map.value(QStringLiteral("refused")).toString();
            answer.message = map.value(QStringLiteral("message")).toString();
        }
        // A missing id reads as 0, which no call waits for since ids start at 1.
        m_answers.insert(map.value(QStringLiteral("id")).toInteger(), answer);
    }
    Q_EMIT answered();
}

void HelperChannel::closeDown()
{
    if (!isOpen())
        return;
    m_notifier->setEnabled(false);
    ::close(m_fd);
    // Set before the signals, so woken waiters see the channel closed and a repeated closeDown()
    // emits nothing.
    m_fd = -1;
    Q_EMIT answered();
    Q_EMIT closed();
}
