#include "helper/lib/HelperPeer.h"

#include <QFile>

#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>

bool HelperPeer::isAlive() const
{
    // A pidfd reads as ready once its process has ended.
    pollfd ended{pidfd.get(), POLLIN, 0};
    return pidfd.isValid() && poll(&ended, 1, 0) == 0;
}

quint64 HelperPeer::startTime() const
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold spaces; fields count from its end.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 19 ? fields.at(19).toULongLong() : 0;
}

HelperPeer HelperPeer::of(int socketFd)
{
    HelperPeer peer;
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || credentials.pid <= 0)
        return peer;
    // Taken at once: from here the pidfd, not the number, names the process.
    peer.pidfd.reset(int(syscall(SYS_pidfd_open, credentials.pid, 0)));
    if (peer.pidfd.isValid()) {
        peer.pid = credentials.pid;
        peer.uid = credentials.uid;
    }
    return peer;
}
