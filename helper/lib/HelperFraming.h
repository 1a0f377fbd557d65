#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A message travels as records of at most 64 KiB (one packet each); the
// first begins with the message's length, four bytes big-endian.
namespace HelperFraming {

QList<QByteArray> records(const QByteArray& message);

}  // namespace HelperFraming

// Gathers the records of one message. A broken stream (a record too large,
// a length beyond the limit, bytes past the stated length) cannot be
// resynchronised: the connection is closed.
class HelperMessageAssembler
{
public:
    enum class State { needsMore, complete, broken };

    State add(const QByteArray& record);
    // The finished message; the assembler starts afresh.
    QByteArray takeMessage();
    QString failure() const { return m_failure; }

private:
    State fail(const QString& why);

    QByteArray m_message;
    qsizetype m_expected = -1;
    QString m_failure;
};
