/*
 * Encodes server replies from the inside out: numbers and length-prefixed strings form a body, and
 * packet() puts the length and type in front. Numbers are big-endian throughout. Replies other
 * than version() start with the id of the request they answer.
 */
#include "tests/support/SFTPPackets.h"

#include <QtEndian>

namespace test::SFTPPackets {

QByteArray uint32(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray string(const QByteArray& text)
{
    // The length counts bytes and no terminator follows: "ab" becomes 00 00 00 02 61 62.
    return uint32(quint32(text.size())) + text;
}

QByteArray attributes(quint64 size, quint32 mode, quint32 modified)
{
    QByteArray sizeBytes(8, Qt::Uninitialized);
    qToBigEndian(size, sizeBytes.data());
    // The flags 0xF announce size, owner ids, permissions and times, which must follow in this
    // order. The time appears twice, as access and as modification time.
    return uint32(0xF) + sizeBytes + uint32(1000) + uint32(1000) + uint32(mode) + uint32(modified)
        + uint32(modified);
}

QByteArray packet(quint8 type, const QByteArray& body)
{
    // The length includes the type byte but not itself, so an empty body gives 1.
    return uint32(quint32(body.size() + 1)) + char(type) + body;
}

QByteArray version()
{
    return packet(2, uint32(3) + string("posix-rename@openssh.com") + string("1"));
}

QByteArray status(quint32 id, quint32 code, const QByteArray& message)
{
    // The empty string at the end is the language tag that follows the message.
    return packet(101, uint32(id) + uint32(code) + string(message) + string(""));
}

QByteArray handle(quint32 id, const QByteArray& handle)
{
    return packet(102, uint32(id) + string(handle));
}

QByteArray names(quint32 id, const QList<Entry>& entries)
{
    QByteArray body = uint32(id) + uint32(quint32(entries.size()));
    // The listing line says 999 bytes and the same date for each entry, so a reader that takes
    // these from the line instead of the attributes gets other values.
    for (const Entry& entry : entries)
        body += string(entry.name) + string("-rw-r--r-- 1 a a 999 Jan  1  2020 " + entry.name)
            + attributes(entry.size, entry.mode, entry.modified);
    return packet(104, body);
}

QByteArray attrs(quint32 id, const Entry& entry)
{
    return packet(105, uint32(id) + attributes(entry.size, entry.mode, entry.modified));
}

}  // namespace test::SFTPPackets
