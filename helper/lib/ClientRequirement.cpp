/*
 * Ties a peer process to one recorded executable by reading what the kernel shows about it under
 * /proc. The constructor keeps the file's device and inode; refusal compares them with the peer's
 * own, then looks at tracing, dumpability and mapped code. The first test that fails gives the
 * reason, and what cannot be read counts as a failure.
 */
#include "helper/lib/ClientRequirement.h"

#include "helper/lib/HelperPeer.h"

#include <QFile>

#include <sys/stat.h>

namespace {

QByteArray procFile(pid_t pid, const char* name)
{
    return "/proc/" + QByteArray::number(pid) + '/' + name;
}

qint64 tracerOf(pid_t pid)
{
    QFile status(QString::fromLatin1(procFile(pid, "status")));
    // -1 is not 0, so refusal treats a process whose status cannot be read like a traced one.
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("TracerPid:"))
            return line.mid(10).trimmed().toLongLong();
    }
    return -1;
}

// The name map_files gives a mapping: its addresses in hexadecimal without
// the leading zeros maps pads them with (a program that is not PIE maps at
// "00400000"); empty for a range that does not read as two addresses.
QByteArray mapFileName(const QByteArray& range)
{
    const QList<QByteArray> ends = range.split('-');
    bool startRead = false;
    bool endRead = false;
    const qulonglong start = ends.value(0).toULongLong(&startRead, 16);
    const qulonglong end = ends.value(1).toULongLong(&endRead, 16);
    // value() yields an empty array for a missing part, so a range without a dash fails to parse
    // instead of indexing past the end. "00400000-0040b000" comes out as "400000-40b000".
    if (ends.size() != 2 || !startRead || !endRead)
        return {};
    return QByteArray::number(start, 16) + '-' + QByteArray::number(end, 16);
}

bool othersMayChange(const struct stat& status)
{
    return status.st_uid != 0 || (status.st_mode & (S_IWGRP | S_IWOTH));
}

}  // namespace

ClientRequirement::ClientRequirement(const QString& clientPath)
    : m_clientPath(clientPath)
{
    struct stat status
    {
    };
    // stat follows symbolic links, so a link to the client records the program it points to.
    if (stat(clientPath.toLocal8Bit().constData(), &status) == 0 && S_ISREG(status.st_mode)) {
        m_device = status.st_dev;
        m_inode = status.st_ino;
        m_recorded = true;
    }
}

QString ClientRequirement::refusal(const HelperPeer& peer) const
{
    if (!m_recorded || peer.pid <= 0)
        return QStringLiteral("no client recorded or no peer process");
    struct stat executable
    {
    };
    // The exe link leads to the file the process really runs, even if its path now names another
    // file. A client replaced on disk is refused once its inode differs from the recorded one.
    if (stat(procFile(peer.pid, "exe").constData(), &executable) != 0 || executable.st_dev != m_device
        || executable.st_ino != m_inode)
        return QStringLiteral("runs another program than %1").arg(m_clientPath);
    if (tracerOf(peer.pid) != 0)
        return QStringLiteral("is traced");
    // The kernel hands the files in a non-dumpable process's /proc folder to root.
    struct stat procStatus
    {
    };
    if (stat(procFile(peer.pid, "status").constData(), &procStatus) != 0 || procStatus.st_uid != 0)
        return QStringLiteral("is dumpable");
    const QString mapped = mappedCodeRefusal(peer.pid);
    if (!mapped.isEmpty())
        return mapped;
    // Everything above may have been read from a successor with the same pid.
    return peer.isAlive() ? QString() : QStringLiteral("has ended");
}

QString ClientRequirement::mappedCodeRefusal(pid_t pid) const
{
    QFile maps(QString::fromLatin1(procFile(pid, "maps")));
    if (!maps.open(QIODevice::ReadOnly))
        return QStringLiteral("has no readable memory map");
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A line holds range, permissions, offset, device, inode and path. Data mappings,
        // anonymous memory and names such as [vdso] are passed over.
        if (fields.size() < 6 || !fields.at(1).contains('x') || !fields.at(5).startsWith('/'))
            continue;
        const QString file = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
        const QByteArray name = mapFileName(fields.at(0));
        struct stat status
        {
        };
        // map_files leads to the mapped file itself, which the path printed in maps may no longer
        // name; that path serves only the message.
        if (name.isEmpty() || stat(procFile(pid, "map_files/").append(name).constData(), &status) != 0)
            return QStringLiteral("has no readable mapping: %1").arg(file);
        if (othersMayChange(status))
            return QStringLiteral("runs code that others may change: %1").arg(file);
    }
    return {};
}
