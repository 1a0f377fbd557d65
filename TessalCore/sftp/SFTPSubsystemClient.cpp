/*
 * Speaks the client side of the SFTP protocol over the input and output of one ssh run, working
 * through a queue of folder listings and LSTAT calls. Operations are queued first, then serve()
 * sends the opening packet and hands each block of received bytes to take(), which cuts it into
 * replies and returns the bytes to send next. Only one request is under way at a time, and the
 * reply to it decides the next step of the operation at the front of the queue. A reply that does
 * not fit ends the whole conversation, not just that operation.
 */
#include "TessalCore/sftp/SFTPSubsystemClient.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/sftp/SSHToolRun.h"

#include <QtEndian>

namespace {

// The packet type numbers the protocol assigns to the requests used here.
enum RequestType : quint8 {
    kInit = 1,
    kClose = 4,
    kLstat = 7,
    kOpendir = 11,
    kReaddir = 12,
};

constexpr quint32 kProtocolVersion = 3;

QByteArray uint32Bytes(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The protocol's string form, a big-endian length followed by the bytes: "ab" becomes 00 00 00 02
// 61 62.
QByteArray stringBytes(const QByteArray& text)
{
    return uint32Bytes(quint32(text.size())) + text;
}

}  // namespace

QByteArray SFTPSubsystemClient::remotePath(const QString& path)
{
    // The protocol carries any byte but NUL; a line break is refused all the
    // same, as the mode's sftp batches must, so every operation agrees.
    if (path.contains(QChar(0)) || path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')))
        throw TessalError::invalidPath(path);
    if (path.isEmpty() || path == QLatin1String("~"))
        return QByteArrayLiteral(".");
    // The protocol does not expand "~", but servers resolve a relative path from the login's
    // starting folder, so "~/docs/a" is sent as "docs/a". A form such as "~bob/x" goes out
    // unchanged.
    if (path.startsWith(QLatin1String("~/")))
        return path.size() == 2 ? QByteArrayLiteral(".") : PathCodec::encode(QStringView(path).mid(2));
    return PathCodec::encode(path);
}

void SFTPSubsystemClient::listFolder(const QByteArray& path, EntryHandler onEntry, ListEnd onEnd)
{
    Operation operation{Operation::Kind::list};
    operation.path = path;
    operation.onEntry = std::move(onEntry);
    operation.onListEnd = std::move(onEnd);
    m_queue.push_back(std::move(operation));
}

void SFTPSubsystemClient::lstat(const QByteArray& path, StatEnd onEnd)
{
    Operation operation{Operation::Kind::lstat};
    operation.path = path;
    operation.onStatEnd = std::move(onEnd);
    m_queue.push_back(std::move(operation));
}

CommandResult SFTPSubsystemClient::serve(SSHToolRun run)
{
    // With nothing queued there is no login at all, and the result counts as a success.
    if (m_queue.empty())
        return CommandResult{QString(), QString(), 0};
    // INIT is built by hand because, unlike the packets from send(), it carries a version where
    // they carry a request id. On the wire it is 00 00 00 05 01 00 00 00 03.
    const QByteArray init = QByteArray(1, char(kInit)) + uint32Bytes(kProtocolVersion);
    run.input = uint32Bytes(quint32(init.size())) + init;
    run.reply = [this](const QByteArray& bytes) { return take(bytes); };
    CommandResult result = run.run();
    // A protocol error overrides whatever status ssh ended with, since ssh itself may have run
    // without trouble.
    if (m_broken) {
        result.status = -1;
        result.error = *m_broken;
    }
    return result;
}

std::optional<QByteArray> SFTPSubsystemClient::take(const QByteArray& bytes)
{
    if (m_done || m_broken)
        return std::nullopt;
    m_reader.append(bytes);
    try {
        // One block may hold several replies or only part of one. An incomplete reply stays in the
        // reader until more bytes come, and take() then returns an empty array rather than
        // nullopt, which is kept for the end of the conversation.
        while (!m_done) {
            const std::optional<SFTPReply> reply = m_reader.next();
            if (!reply)
                break;
            handle(*reply);
        }
    } catch (const TessalError& error) {
        m_broken = error.errorDescription();
        return std::nullopt;
    }
    if (m_done)
        return std::nullopt;
    // Hands over the collected requests and empties the buffer, so that none is sent twice.
    return std::exchange(m_outgoing, QByteArray());
}

void SFTPSubsystemClient::handle(const SFTPReply& reply)
{
    // The first reply must be the server's VERSION, which has no request id to compare; the first
    // queued operation is sent only after it.
    if (!m_started) {
        if (reply.type != SFTPReply::version)
            throw TessalError::connectionFailed(QStringLiteral("The server did not start the SFTP protocol"));
        m_started = true;
        m_extensions = reply.extensions;
        startNext();
        return;
    }
    if (reply.id != m_awaitedId)
        throw TessalError::connectionFailed(QStringLiteral("The server's SFTP answer is out of order"));
    // This reference dies in finishFront(), which removes the front element, so nothing may use it
    // after that call.
    Operation& operation = m_queue.front();
    if (operation.kind == Operation::Kind::lstat) {
        if (reply.type == SFTPReply::attrs)
            finishFront({}, reply.attributes);
        else if (reply.type == SFTPReply::status && reply.statusCode != SFTPReply::ok)
            finishFront({reply.statusCode, reply.message});
        else
            throw TessalError::connectionFailed(
                QStringLiteral("The server's SFTP answer does not fit LSTAT"));
        return;
    }
    handleListing(operation, reply);
}

void SFTPSubsystemClient::handleListing(Operation& operation, const SFTPReply& reply)
{
    const bool isStatus = reply.type == SFTPReply::status;
    switch (operation.stage) {
    case Operation::Stage::opening:
        // An empty handle is treated as a misfit, as is a status of ok without a handle.
        if (reply.type == SFTPReply::handle && !reply.handleBytes.isEmpty()) {
            operation.handle = reply.handleBytes;
            operation.stage = Operation::Stage::reading;
            send(kReaddir, stringBytes(operation.handle));
        } else if (isStatus && reply.statusCode != SFTPReply::ok) {
            finishFront({reply.statusCode, reply.message});
        } else {
            throw TessalError::connectionFailed(
                QStringLiteral("The server's SFTP answer does not fit OPENDIR"));
        }
        return;
    case Operation::Stage::reading:
        if (reply.type == SFTPReply::name) {
            for (const SFTPName& entry : reply.names)
                operation.onEntry(entry);
            // One READDIR returns only part of a folder, so it is repeated with the same handle
            // until the server answers with a status.
            send(kReaddir, stringBytes(operation.handle));
            return;
        }
        if (!isStatus)
            throw TessalError::connectionFailed(
                QStringLiteral("The server's SFTP answer does not fit READDIR"));
        // End of file is the normal end of a listing and leaves the outcome untouched. Another
        // status is kept until CLOSE is answered, so the handle is given back after a failed read
        // too; entries delivered before the failure stay delivered.
        if (reply.statusCode != SFTPReply::endOfFile)
            operation.outcome = {reply.statusCode, reply.message};
        operation.stage = Operation::Stage::closing;
        send(kClose, stringBytes(operation.handle));
        return;
    case Operation::Stage::closing:
        // Whatever CLOSE answers, the entries were all read.
        if (!isStatus)
            throw TessalError::connectionFailed(
                QStringLiteral("The server's SFTP answer does not fit CLOSE"));
        finishFront(operation.outcome);
        return;
    }
}

void SFTPSubsystemClient::startNext()
{
    if (m_queue.empty()) {
        m_done = true;
        return;
    }
    const Operation& operation = m_queue.front();
    send(operation.kind == Operation::Kind::list ? kOpendir : kLstat, stringBytes(operation.path));
}

void SFTPSubsystemClient::finishFront(Outcome outcome, SFTPAttributes attributes)
{
    // The operation is moved out before its callback runs, so its handlers outlive the removal
    // from the queue.
    Operation operation = std::move(m_queue.front());
    m_queue.pop_front();
    // The callback may queue more work: the queue is consistent before it runs.
    if (operation.kind == Operation::Kind::list)
        operation.onListEnd(outcome);
    else
        operation.onStatEnd(outcome, attributes);
    // Runs after the callback so that work queued there is seen: if the last listing's callback
    // queues a subfolder, the session goes on with it instead of being marked done.
    startNext();
}

void SFTPSubsystemClient::send(quint8 type, const QByteArray& body)
{
    // Remembers the id that handle() requires in the next reply, which is why a second request
    // must not be sent before the first is answered.
    m_awaitedId = m_nextId++;
    // The length prefix does not count itself: OPENDIR of "." has a payload of 1 + 4 + 5 = 10
    // bytes and takes 14 on the wire.
    const QByteArray payload = QByteArray(1, char(type)) + uint32Bytes(m_awaitedId) + body;
    m_outgoing += uint32Bytes(quint32(payload.size())) + payload;
}
