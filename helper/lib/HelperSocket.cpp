/*
 * Moves single records over a connected socket and tells when the other end has gone. receive
 * takes one record with its sender's credentials, while send splits a message through
 * HelperFraming and sends the records in order.
 */
#include "helper/lib/HelperSocket.h"

#include "helper/lib/HelperConstants.h"
#include "helper/lib/HelperFraming.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

HelperSocket::Record HelperSocket::receive(int fd)
{
    Record record;
    // One byte more than allowed, so a record just over the limit shows by its size.
    record.data.resize(HelperConstants::maxRecordSize + 1);
    iovec buffer{record.data.data(), size_t(record.data.size())};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    msghdr message{};
    message.msg_iov = &buffer;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t size = -1;
    do {
        size = recvmsg(fd, &message, MSG_CMSG_CLOEXEC);
    } while (size < 0 && errno == EINTR);
    if (size <= 0) {
        // Errors and end of stream look alike to the caller, and the data is then an unfilled
        // buffer.
        record.closed = true;
        return record;
    }
    record.oversized = (message.msg_flags & MSG_TRUNC) || size > HelperConstants::maxRecordSize;
    record.data.truncate(size);
    for (cmsghdr* part = CMSG_FIRSTHDR(&message); part; part = CMSG_NXTHDR(&message, part)) {
        if (part->cmsg_level == SOL_SOCKET && part->cmsg_type == SCM_CREDENTIALS) {
            ucred credentials{};
            std::memcpy(&credentials, CMSG_DATA(part), sizeof credentials);
            record.senderPid = credentials.pid;
        }
    }
    return record;
}

bool HelperSocket::send(int fd, const QByteArray& message)
{
    for (const QByteArray& record : HelperFraming::records(message)) {
        ssize_t sent = -1;
        do {
            sent = ::send(fd, record.constData(), record.size(), MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        // Earlier records may already be out when this fails, leaving the peer with part of a
        // message.
        if (sent != record.size())
            return false;
    }
    return true;
}

bool HelperSocket::hasHungUp(int fd)
{
    // Data waiting to be read does not count, as POLLIN is not asked for.
    pollfd end{fd, POLLRDHUP, 0};
    return poll(&end, 1, 0) > 0 && (end.revents & (POLLRDHUP | POLLHUP | POLLERR));
}
