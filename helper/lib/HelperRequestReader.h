#pragma once

#include "helper/lib/HelperProtocol.h"

#include <QByteArray>
#include <QCborArray>
#include <QCborValue>

// One request as the helper reads it. The arguments match the operation's
// kinds in number and type, so the accessors cannot fail.
struct HelperRequest
{
    QCborValue id;
    HelperOp op = HelperOp::getVersion;
    QCborArray arguments;

    QByteArray path(qsizetype index) const { return arguments.at(index).toByteArray(); }
    QByteArray bytes(qsizetype index) const { return arguments.at(index).toByteArray(); }
    QString text(qsizetype index) const { return arguments.at(index).toString(); }
    quint32 number(qsizetype index) const { return quint32(arguments.at(index).toInteger()); }
    bool flag(qsizetype index) const { return arguments.at(index).toBool(); }
};

// What a message from a client holds: a request, or why it is invalid. The
// token comes back whenever the message is a map, so the caller can close a
// connection whose token is wrong before answering anything.
struct HelperRequestRead
{
    std::optional<HelperRequest> request;
    QCborValue id;
    QByteArray token;
    QString invalid;
};

namespace HelperRequestReader {

HelperRequestRead read(const QByteArray& message);

}  // namespace HelperRequestReader
