/*
 * Writes and reads the length-prefixed frame that carries launch arguments between two processes.
 * encode throws when a bound is passed, while decode reports problems as a state. Each decode
 * starts a new FrameReader at the first byte, so a receiver can call it again with a longer buffer
 * until the state is no longer incomplete.
 */
#include "Quillmast/model/app/InstanceMessage.h"

#include "TessalCore/core/PathCodec.h"

#include <QtEndian>

#include <stdexcept>

namespace {

using Decoded = InstanceMessage::Decoded;
using State = InstanceMessage::Decoded::State;

// Writes the highest byte first, whatever the machine's own order: 2 becomes 00 00 00 02.
void appendNumber(QByteArray& bytes, quint32 value)
{
    char buffer[4];
    qToBigEndian(value, buffer);
    bytes.append(buffer, 4);
}

Decoded invalid(const QString& problem)
{
    Decoded decoded;
    decoded.state = State::invalid;
    decoded.problem = problem;
    return decoded;
}

// Walks a frame; answers incomplete as soon as the bytes run out.
class FrameReader
{
public:
    // Keeps a reference, so the bytes must outlive the reader. The offset is not reset, so one
    // reader serves one read().
    explicit FrameReader(const QByteArray& bytes)
        : m_bytes(bytes)
    {
    }

    Decoded read()
    {
        const QByteArray& magic = InstanceMessage::magic;
        // Compares only the bytes that are there: "QMO" may still become a frame, "QMX" is invalid
        // at once.
        const qsizetype prefix = std::min(m_bytes.size(), magic.size());
        if (m_bytes.left(prefix) != magic.left(prefix))
            return invalid(QStringLiteral("not a Quillmast hand-over"));
        // This can lie past the end while the magic is partial. With 3 bytes received, readNumber
        // sees 3 - 8 = -5 bytes left, which works because the sizes are signed, and the result is
        // incomplete.
        m_offset = magic.size();
        quint32 count = 0;
        if (!readNumber(count))
            return Decoded{};
        if (count > InstanceMessage::maxArguments)
            return invalid(QStringLiteral("more than %1 arguments").arg(InstanceMessage::maxArguments));
        Decoded decoded;
        for (quint32 index = 0; index < count; ++index) {
            quint32 length = 0;
            if (!readNumber(length))
                return Decoded{};
            // Checked before waiting for the argument's bytes, so an oversized length is refused
            // without gathering its data.
            if (length > InstanceMessage::maxArgumentBytes)
                return invalid(QStringLiteral("an argument longer than %1 bytes")
                                   .arg(InstanceMessage::maxArgumentBytes));
            if (m_bytes.size() - m_offset < qsizetype(length))
                return Decoded{};
            // Paths are bytes: an argument that is not UTF-8 is still a name.
            decoded.arguments.append(PathCodec::decode(QByteArrayView(m_bytes).sliced(m_offset, length)));
            m_offset += length;
        }
        // A frame must end exactly at its last argument; a count of 0 is complete straight after
        // the count.
        if (m_offset != m_bytes.size())
            return invalid(QStringLiteral("bytes after the end of the hand-over"));
        decoded.state = State::complete;
        return decoded;
    }

private:
    bool readNumber(quint32& value)
    {
        if (m_bytes.size() - m_offset < 4)
            return false;
        value = qFromBigEndian<quint32>(m_bytes.constData() + m_offset);
        m_offset += 4;
        return true;
    }

    const QByteArray& m_bytes;
    qsizetype m_offset = 0;
};

}  // namespace

QByteArray InstanceMessage::encode(const QStringList& arguments)
{
    if (quint32(arguments.size()) > maxArguments)
        throw std::invalid_argument("Quillmast can hand over at most 64 arguments to the running window");
    // For the single argument "/a" the frame has 18 bytes: 8 of magic, 4 for the count, 4 for the
    // length and 2 of text.
    QByteArray bytes = magic;
    appendNumber(bytes, quint32(arguments.size()));
    for (const QString& argument : arguments) {
        const QByteArray encoded = PathCodec::encode(argument);
        // The bound is on encoded bytes, so text outside ASCII reaches it with fewer characters.
        if (quint32(encoded.size()) > maxArgumentBytes)
            throw std::invalid_argument("An argument longer than 64 KiB cannot be handed over: "
                                        + PathCodec::escapedText(argument.left(80)).toStdString());
        appendNumber(bytes, quint32(encoded.size()));
        bytes.append(encoded);
    }
    return bytes;
}

InstanceMessage::Decoded InstanceMessage::decode(const QByteArray& bytes)
{
    return FrameReader(bytes).read();
}
