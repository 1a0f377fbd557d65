/*
 * Hands the arguments to a running instance in one blocking exchange: connect, write the frame,
 * read the reply, and map the result to an Outcome. The timeout applies to each wait, so the whole
 * call can last longer.
 */
#include "Quillmast/model/app/InstanceClient.h"

#include "Quillmast/model/app/InstanceMessage.h"

#include <QLocalSocket>

InstanceClient::Outcome InstanceClient::handOver(const QString& socketPath, const QStringList& arguments,
                                                 std::chrono::milliseconds timeout)
{
    const int waitMs = int(timeout.count());
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(waitMs)) {
        // Only these two errors show that nobody listens; a timeout or another error is noAnswer.
        const auto error = socket.error();
        return error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError
            ? Outcome::noInstance
            : Outcome::noAnswer;
    }
    socket.write(InstanceMessage::encode(arguments));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(waitMs))
            return Outcome::noAnswer;
    }
    // Both replies are three bytes long, so the length of one serves for either.
    const qsizetype replyLength = InstanceMessage::acceptedReply.size();
    while (socket.bytesAvailable() < replyLength) {
        if (!socket.waitForReadyRead(waitMs))
            break;
    }
    // After a timeout or an early close this may be short; it then matches neither reply and
    // becomes noAnswer.
    const QByteArray reply = socket.read(replyLength);
    if (reply == InstanceMessage::acceptedReply)
        return Outcome::delivered;
    return reply == InstanceMessage::refusedReply ? Outcome::refused : Outcome::noAnswer;
}
