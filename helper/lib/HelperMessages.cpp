/*
 * Encodes the messages between client and helper as CBOR maps; the id given with a request goes
 * back in its reply or refusal, so the two can be matched.
 */
#include "helper/lib/HelperMessages.h"

#include <QCborMap>

QByteArray HelperMessages::request(const QCborValue& id, const QString& selector, const QCborArray& arguments,
                                   const QByteArray& token)
{
    return QCborMap{{QStringLiteral("id"), id},
                    {QStringLiteral("op"), selector},
                    {QStringLiteral("args"), arguments},
                    {QStringLiteral("token"), token}}
        .toCborValue()
        .toCbor();
}

QByteArray HelperMessages::reply(const QCborValue& id, const QCborArray& values)
{
    return QCborMap{{QStringLiteral("id"), id}, {QStringLiteral("reply"), values}}.toCborValue().toCbor();
}

QByteArray HelperMessages::refusal(const QCborValue& id, Refusal why, const QString& message)
{
    // Has "refused" in place of "reply", so the keys tell the two apart.
    return QCborMap{{QStringLiteral("id"), id},
                    {QStringLiteral("refused"), refusalName(why)},
                    {QStringLiteral("message"), message}}
        .toCborValue()
        .toCbor();
}

QByteArray HelperMessages::hello(const QByteArray& token)
{
    return QCborMap{{QStringLiteral("token"), token}}.toCborValue().toCbor();
}

QString HelperMessages::refusalName(Refusal why)
{
    // These words travel in the message, so changing one changes the protocol. With no default
    // case the compiler can warn about a reason without a name.
    switch (why) {
    case Refusal::denied: return QStringLiteral("denied");
    case Refusal::dismissed: return QStringLiteral("dismissed");
    case Refusal::invalid: return QStringLiteral("invalid");
    }
    return {};
}
