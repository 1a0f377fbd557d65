#pragma once

#include "helper/lib/HelperProtocol.h"

#include <QByteArray>
#include <QCborArray>
#include <QCborValue>

// The CBOR maps that travel. A request is {id, op, args, token}; a reply
// {id, reply: [values]} or {id, refused, message}; the helper's hello
// {token} comes first on every connection.
namespace HelperMessages {

// Why the helper did not run a request.
enum class Refusal { denied, dismissed, invalid };

QByteArray request(const QCborValue& id, const QString& selector, const QCborArray& arguments,
                   const QByteArray& token);
QByteArray reply(const QCborValue& id, const QCborArray& values);
QByteArray refusal(const QCborValue& id, Refusal why, const QString& message);
QByteArray hello(const QByteArray& token);
QString refusalName(Refusal why);

}  // namespace HelperMessages
