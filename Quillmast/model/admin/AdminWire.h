#pragma once

#include <QByteArray>
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QList>
#include <QString>

#include <optional>

// The application's side of the helper's wire, byte for byte the helper's
// own: CBOR maps carried as records of at most 64 KiB, the first beginning
// with the message's length (four bytes big-endian). A request is {id, op,
// args, token}; a reply {id, reply: [values]} or {id, refused, message};
// the helper's hello {token} comes first on every connection.
namespace AdminWire {

QList<QByteArray> records(const QByteArray& message);

QByteArray request(const QCborValue& id, const QString& selector, const QCborArray& arguments,
                   const QByteArray& token);
QByteArray reply(const QCborValue& id, const QCborArray& values);
// why: "denied", "dismissed" or "invalid".
QByteArray refusal(const QCborValue& id, const QString& why, const QString& message);
QByteArray hello(const QByteArray& token);
// A whole message as one CBOR map; nothing for anything else (bytes that do
// not decode, bytes after the value, a value that is no map), whose parts
// must not be read: Qt's decoder can leave a broken value behind.
std::optional<QCborMap> decode(const QByteArray& message);

}  // namespace AdminWire

// Gathers the records of one message. A broken stream (a record too large,
// a length beyond the limit, bytes past the stated length) cannot be
// resynchronised: the connection is to be closed.
class AdminMessageAssembler
{
public:
    enum class State { needsMore, complete, broken };

    State add(const QByteArray& record);
    // The finished message; the assembler starts afresh.
    QByteArray takeMessage();

private:
    QByteArray m_message;
    qsizetype m_expected = -1;
};
