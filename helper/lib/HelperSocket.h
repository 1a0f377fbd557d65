#pragma once

#include <QByteArray>

#include <sys/types.h>

// Packets of a SOCK_SEQPACKET connection, one record each.
namespace HelperSocket {

struct Record
{
    QByteArray data;
    // The sender the kernel names with the record (SCM_CREDENTIALS); 0
    // when none came.
    pid_t senderPid = 0;
    // Larger than a record may be: the rest was cut off.
    bool oversized = false;
    // The other end has closed, or reading failed.
    bool closed = false;
};

Record receive(int fd);
// Sends the message as its records; false when the other end is gone.
bool send(int fd, const QByteArray& message);
// Whether the other end has hung up, without waiting.
bool hasHungUp(int fd);

}  // namespace HelperSocket
