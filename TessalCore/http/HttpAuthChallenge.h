#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

// One challenge of a WWW-Authenticate field: a scheme and its parameters.
struct HttpAuthChallenge
{
    // Lower case.
    QByteArray scheme;
    // Names in lower case, values with their quotes and escapes removed.
    QHash<QByteArray, QByteArray> parameters;

    // Every challenge of the given field values; one value may hold several
    // ("Digest realm="a", nonce="b", Basic realm="a""). A challenge that
    // cannot be read is left out.
    static QList<HttpAuthChallenge> parse(const QList<QByteArray>& fieldValues);
};
