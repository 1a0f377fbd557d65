#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The frame in which a second launch hands its arguments to the running
// instance: the magic line "QMOPEN1\n", the number of arguments, then each
// argument as its byte length and its UTF-8 bytes (lengths and count as
// big-endian 32-bit numbers). The instance answers with one reply line.
// Bounded, so that a bad peer cannot make the instance hold much memory.
class InstanceMessage
{
public:
    static constexpr quint32 maxArguments = 64;
    static constexpr quint32 maxArgumentBytes = 64 * 1024;
    static inline const QByteArray magic = QByteArrayLiteral("QMOPEN1\n");
    static inline const QByteArray acceptedReply = QByteArrayLiteral("ok\n");
    static inline const QByteArray refusedReply = QByteArrayLiteral("no\n");

    // Throws std::invalid_argument, naming the bound, past either bound.
    static QByteArray encode(const QStringList& arguments);

    struct Decoded
    {
        enum class State { incomplete, complete, invalid };
        State state = State::incomplete;
        QStringList arguments;
        // Why the bytes are not a frame; set when invalid.
        QString problem;
    };
    // Reads the bytes received so far: a whole frame and nothing after it,
    // the start of one, or bytes that can never become one.
    static Decoded decode(const QByteArray& bytes);
};
