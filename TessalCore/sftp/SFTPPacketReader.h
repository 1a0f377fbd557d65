#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// What an SFTP (version 3) server says about one file: each field only
// when the server sent it.
struct SFTPAttributes
{
    std::optional<quint64> size;
    // The whole st_mode: file type and permission bits.
    std::optional<quint32> permissions;
    std::optional<quint32> modified;

    bool isDirectory() const;
    bool isSymlink() const;
};

// One entry of a folder as a NAME answer gives it: the name's exact bytes.
struct SFTPName
{
    QByteArray name;
    SFTPAttributes attributes;
    // The hard-link count of the long form, when it is written the way ls
    // writes it (mode, then the count); the attributes carry none.
    std::optional<quint32> links;
};

// One answer of an SFTP server, decoded as far as its type needs.
struct SFTPReply
{
    enum Type : quint8 {
        version = 2,
        status = 101,
        handle = 102,
        data = 103,
        name = 104,
        attrs = 105,
    };
    enum StatusCode : quint32 {
        ok = 0,
        endOfFile = 1,
        noSuchFile = 2,
        permissionDenied = 3,
    };

    quint8 type = 0;
    // The request the answer belongs to; the version number for a VERSION.
    quint32 id = 0;
    quint32 statusCode = ok;
    QString message;
    QByteArray handleBytes;
    QList<SFTPName> names;
    SFTPAttributes attributes;
    // A VERSION's extension names ("copy-data", ...).
    QList<QByteArray> extensions;
};

// Splits the bytes an SFTP server sends into answers (a 32-bit length, a
// type, the body) and decodes them. Bytes may arrive in any pieces; an
// answer is given only once it is whole. A length that no server sends or
// a body that ends inside a field is a broken stream: next() throws
// connectionFailed and the reader takes nothing more. Not thread-safe.
class SFTPPacketReader
{
public:
    // The largest answer taken, as OpenSSH's own client does.
    static constexpr quint32 kMaxPacket = 256 * 1024;

    void append(QByteArrayView bytes) { m_buffer.append(bytes); }
    // The next whole answer, or nothing until more bytes arrive.
    std::optional<SFTPReply> next();
    // Whether bytes of an unfinished answer are waiting.
    bool hasPartialPacket() const { return m_offset < m_buffer.size(); }

    // One answer's type and body (without the length).
    static SFTPReply decode(QByteArrayView packet);

private:
    QByteArray m_buffer;
    qsizetype m_offset = 0;
};
