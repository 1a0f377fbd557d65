/*
 * Cuts a stream of SFTP bytes into whole packets and decodes each into a reply. next() looks at
 * the buffer from m_offset on, waits until a packet's length and body are both there, then hands
 * the body to decode, which reads it field by field through a FieldCursor. Each read is checked
 * against the packet's end, and an overrun throws. After a broken length or body next() empties
 * the buffer, because the start of the following packet can no longer be found.
 */
#include "TessalCore/sftp/SFTPPacketReader.h"

#include "TessalCore/core/TessalError.h"

#include <QtEndian>

#include <cstring>

#include <sys/stat.h>

namespace {

// Bits of the flags word that opens an attribute block: a set bit means that its fields follow, a
// clear bit means that they take no bytes at all.
constexpr quint32 kSizeFlag = 0x1;
constexpr quint32 kOwnerFlag = 0x2;
constexpr quint32 kPermissionsFlag = 0x4;
constexpr quint32 kTimesFlag = 0x8;
constexpr quint32 kExtendedFlag = 0x80000000;

[[noreturn]] void broken(const char* what)
{
    throw TessalError::connectionFailed(QStringLiteral("The server's SFTP answer is malformed (")
                                        + QString::fromLatin1(what) + QLatin1Char(')'));
}

// Reads the fields of one body in order; every read past its end is a
// broken answer.
class FieldCursor
{
public:
    // The cursor only views the body: the bytes must outlive it and the views that string()
    // returns.
    explicit FieldCursor(QByteArrayView body)
        : m_body(body)
    {
    }

    quint8 byte()
    {
        need(1);
        return quint8(m_body[m_at++]);
    }

    quint32 uint32()
    {
        need(4);
        const quint32 value = qFromBigEndian<quint32>(m_body.data() + m_at);
        m_at += 4;
        return value;
    }

    quint64 uint64()
    {
        need(8);
        const quint64 value = qFromBigEndian<quint64>(m_body.data() + m_at);
        m_at += 8;
        return value;
    }

    // A 32-bit length, then that many bytes. The result is a view into the packet, so decode
    // copies what it keeps; next() may later remove those bytes from the buffer.
    QByteArrayView string()
    {
        const quint32 length = uint32();
        need(length);
        const QByteArrayView value = m_body.sliced(m_at, qsizetype(length));
        m_at += qsizetype(length);
        return value;
    }

    // The blocks come in a fixed order, and each block announced by a flag must be read even when
    // its value is not kept, or the fields after it would be read from the wrong place.
    SFTPAttributes attributes()
    {
        SFTPAttributes result;
        const quint32 flags = uint32();
        if (flags & kSizeFlag)
            result.size = uint64();
        if (flags & kOwnerFlag) {
            // User and group id: passed over, not kept.
            uint32();
            uint32();
        }
        if (flags & kPermissionsFlag)
            result.permissions = uint32();
        if (flags & kTimesFlag) {
            // The access time comes first and is dropped; the second number is the modification
            // time.
            uint32();
            result.modified = uint32();
        }
        // Extensions are pairs of strings, skipped so that the next name entry starts at the right
        // byte. An absurd count ends soon: each string needs at least its 4 length bytes, so the
        // packet runs out and the read throws.
        if (flags & kExtendedFlag) {
            const quint32 count = uint32();
            for (quint32 i = 0; i < count; ++i) {
                string();
                string();
            }
        }
        return result;
    }

    bool atEnd() const { return m_at >= m_body.size(); }

private:
    // m_at moves only after this check, so it never passes the end and the subtraction cannot go
    // negative. Comparing as quint64 keeps a claimed length of 4294967295 large instead of letting
    // it turn negative.
    void need(quint64 bytes) const
    {
        if (bytes > quint64(m_body.size() - m_at))
            broken("a field runs past its packet");
    }

    QByteArrayView m_body;
    qsizetype m_at = 0;
};

// "-rw-r--r--    2 alice staff ...": a mode of ten letters, then the count.
std::optional<quint32> linkCountOf(QByteArrayView longName)
{
    constexpr qsizetype kModeLength = 10;
    // Nine digits fit a quint32: 999999999 is below 4294967295. Longer runs are refused before the
    // conversion.
    constexpr qsizetype kLongestCount = 9;
    if (longName.size() <= kModeLength || !std::memchr("-dlcbps", longName[0], 7)
        || longName[kModeLength] != ' ')
        return std::nullopt;
    qsizetype at = kModeLength;
    while (at < longName.size() && longName[at] == ' ')
        ++at;
    const qsizetype start = at;
    while (at < longName.size() && longName[at] >= '0' && longName[at] <= '9')
        ++at;
    // The digits must be followed by a space. In "-rw-r--r--    2 alice" the digits start at index
    // 14 and end at 15, giving 2; a line that stops right after its digits gives nothing.
    if (at == start || at - start > kLongestCount || at == longName.size() || longName[at] != ' ')
        return std::nullopt;
    return quint32(longName.sliced(start, at - start).toUInt());
}

}  // namespace

// Without permissions from the server the type is unknown, and both this and isSymlink answer
// false.
bool SFTPAttributes::isDirectory() const
{
    return permissions && S_ISDIR(*permissions);
}

bool SFTPAttributes::isSymlink() const
{
    return permissions && S_ISLNK(*permissions);
}

std::optional<SFTPReply> SFTPPacketReader::next()
{
    const qsizetype available = m_buffer.size() - m_offset;
    if (available < 4)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + m_offset);
    if (length == 0 || length > kMaxPacket) {
        // Nothing after a broken length can be trusted.
        m_buffer.clear();
        m_offset = 0;
        broken("bad packet length");
    }
    // An unfinished packet leaves m_offset where it is, so the next call reads the same length
    // again. A length of 9 needs 13 bytes in the buffer.
    if (available - 4 < qsizetype(length))
        return std::nullopt;
    // A view into m_buffer, valid only until the buffer changes: decoding has to finish before the
    // remove below.
    const QByteArrayView packet = QByteArrayView(m_buffer).sliced(m_offset + 4, qsizetype(length));
    m_offset += 4 + qsizetype(length);
    SFTPReply reply;
    try {
        reply = decode(packet);
    } catch (const TessalError&) {
        m_buffer.clear();
        m_offset = 0;
        throw;
    }
    // Drop what was read once it is a good share of the buffer: a long
    // listing moves through a small window.
    if (m_offset >= 64 * 1024 || m_offset == m_buffer.size()) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    return reply;
}

SFTPReply SFTPPacketReader::decode(QByteArrayView packet)
{
    FieldCursor fields(packet);
    SFTPReply reply;
    reply.type = fields.byte();
    reply.id = fields.uint32();
    switch (reply.type) {
    case SFTPReply::status:
        // Type, id and code take 1 + 4 + 4 = 9 bytes, so a longer packet carries a message.
        reply.statusCode = fields.uint32();
        // Version 3 servers may leave out the message and its language.
        if (packet.size() > 9)
            reply.message = QString::fromUtf8(fields.string());
        break;
    case SFTPReply::handle: reply.handleBytes = fields.string().toByteArray(); break;
    case SFTPReply::name: {
        const quint32 count = fields.uint32();
        // Each entry takes at least 12 bytes: no count may ask for more.
        if (quint64(count) * 12 > quint64(packet.size()))
            broken("more names than the packet holds");
        // Reserving is bounded by the check above: a packet of kMaxPacket bytes has room for at
        // most 262144 / 12 = 21845 entries. The 12 bytes are two string lengths and the attribute
        // flags.
        reply.names.reserve(qsizetype(count));
        for (quint32 i = 0; i < count; ++i) {
            SFTPName entry;
            entry.name = fields.string().toByteArray();
            // Only the link count is taken from the text: names and sizes
            // come from the exact fields.
            entry.links = linkCountOf(fields.string());
            entry.attributes = fields.attributes();
            reply.names.append(std::move(entry));
        }
        break;
    }
    case SFTPReply::attrs: reply.attributes = fields.attributes(); break;
    case SFTPReply::version:
        // The version number sits where other answers have their id, so the generic read above
        // took it already. What remains are pairs of name and value until the packet ends; the
        // value is skipped.
        while (!fields.atEnd()) {
            reply.extensions.append(fields.string().toByteArray());
            fields.string();
        }
        break;
    default:
        // DATA's bytes are not needed here.
        break;
    }
    return reply;
}
