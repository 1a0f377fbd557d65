/*
 * Cuts a length-prefixed message into records and joins them again on the receiving side: add()
 * takes the records in order until it reports complete, then takeMessage() hands the bytes over
 * and resets for the next message.
 */
#include "helper/lib/HelperFraming.h"

#include "helper/lib/HelperConstants.h"

#include <QtEndian>

QList<QByteArray> HelperFraming::records(const QByteArray& message)
{
    QByteArray stream(4, '\0');
    qToBigEndian<quint32>(quint32(message.size()), stream.data());
    stream += message;
    QList<QByteArray> result;
    // With 64 KiB records, a message of 65536 bytes makes a stream of 65540, so two records, the
    // second of 4 bytes; an empty message still sends its length.
    for (qsizetype at = 0; at < stream.size(); at += HelperConstants::maxRecordSize)
        result.append(stream.mid(at, HelperConstants::maxRecordSize));
    return result;
}

HelperMessageAssembler::State HelperMessageAssembler::add(const QByteArray& record)
{
    if (record.size() > HelperConstants::maxRecordSize)
        return fail(QStringLiteral("record of %1 bytes").arg(record.size()));
    QByteArray data = record;
    if (m_expected < 0) {
        if (data.size() < 4)
            return fail(QStringLiteral("record without a length"));
        const quint32 length = qFromBigEndian<quint32>(data.constData());
        if (length > quint32(HelperConstants::maxMessageSize))
            return fail(QStringLiteral("message of %1 bytes").arg(length));
        m_expected = qsizetype(length);
        data.remove(0, 4);
    }
    // Tested before appending, so a message already complete but not yet taken breaks on the next
    // bytes.
    if (m_message.size() + data.size() > m_expected)
        return fail(QStringLiteral("bytes past the stated length of %1").arg(m_expected));
    m_message += data;
    return m_message.size() == m_expected ? State::complete : State::needsMore;
}

QByteArray HelperMessageAssembler::takeMessage()
{
    m_expected = -1;
    return std::exchange(m_message, {});
}

HelperMessageAssembler::State HelperMessageAssembler::fail(const QString& why)
{
    m_failure = why;
    m_message.clear();
    m_expected = -1;
    return State::broken;
}
