/*
 * Turns messages into CBOR maps cut into length-prefixed records, and puts such records back
 * together. A sender passes the bytes of a request, reply, refusal or hello through records(). A
 * receiver hands each record to the assembler until it reports complete, then takes the message
 * and decodes it.
 */
#include "Quillmast/model/admin/AdminWire.h"

#include "Quillmast/model/admin/HelperConstants.h"

#include <QCborMap>
#include <QCborStreamReader>
#include <QtEndian>

QList<QByteArray> AdminWire::records(const QByteArray& message)
{
    QByteArray stream(4, '\0');
    qToBigEndian<quint32>(quint32(message.size()), stream.data());
    stream += message;
    QList<QByteArray> result;
    // The length counts the message without its own four bytes. A message of 65536 bytes makes a
    // stream of 65540, sent as records of 65536 and 4; an empty one still makes one record of four
    // zero bytes.
    for (qsizetype at = 0; at < stream.size(); at += HelperConstants::maxRecordSize)
        result.append(stream.mid(at, HelperConstants::maxRecordSize));
    return result;
}

QByteArray AdminWire::request(const QCborValue& id, const QString& selector, const QCborArray& arguments,
                              const QByteArray& token)
{
    return QCborMap{{QStringLiteral("id"), id},
                    {QStringLiteral("op"), selector},
                    {QStringLiteral("args"), arguments},
                    {QStringLiteral("token"), token}}
        .toCborValue()
        .toCbor();
}

QByteArray AdminWire::reply(const QCborValue& id, const QCborArray& values)
{
    return QCborMap{{QStringLiteral("id"), id}, {QStringLiteral("reply"), values}}.toCborValue().toCbor();
}

QByteArray AdminWire::refusal(const QCborValue& id, const QString& why, const QString& message)
{
    return QCborMap{{QStringLiteral("id"), id},
                    {QStringLiteral("refused"), why},
                    {QStringLiteral("message"), message}}
        .toCborValue()
        .toCbor();
}

QByteArray AdminWire::hello(const QByteArray& token)
{
    return QCborMap{{QStringLiteral("token"), token}}.toCborValue().toCbor();
}

std::optional<QCborMap> AdminWire::decode(const QByteArray& message)
{
    QCborStreamReader reader(message);
    const QCborValue value = QCborValue::fromCbor(reader);
    if (reader.lastError() != QCborError::NoError || reader.currentOffset() != message.size() || !value.isMap())
        return std::nullopt;
    return value.toMap();
}

AdminMessageAssembler::State AdminMessageAssembler::add(const QByteArray& record)
{
    if (record.size() > HelperConstants::maxRecordSize)
        return State::broken;
    QByteArray data = record;
    // A negative value marks that no length has been read yet; zero is a valid length and
    // completes at once.
    if (m_expected < 0) {
        if (data.size() < 4)
            return State::broken;
        const quint32 length = qFromBigEndian<quint32>(data.constData());
        if (length > quint32(HelperConstants::maxMessageSize))
            return State::broken;
        m_expected = qsizetype(length);
        data.remove(0, 4);
    }
    // A record holds bytes of one message only, so the next message must begin in a new record.
    if (m_message.size() + data.size() > m_expected)
        return State::broken;
    m_message += data;
    return m_message.size() == m_expected ? State::complete : State::needsMore;
}

QByteArray AdminMessageAssembler::takeMessage()
{
    // Without this reset the next message's first record would count as excess bytes.
    m_expected = -1;
    return std::exchange(m_message, {});
}
