#pragma once

#include "TessalCore/http/HttpCredentials.h"

#include <QByteArray>
#include <QList>

#include <optional>

struct HttpAuthChallenge;

// Answers a server's challenge with credentials: Digest (MD5 or SHA-256,
// with or without -sess, qop=auth or no qop) preferred over Basic. Keeps the
// nonce count, so one authenticator answers request after request while the
// server takes its nonce.
class HttpAuthenticator
{
public:
    // The strongest challenge among those given that can be answered, or
    // nullopt. Throws NetworkError (userAuthenticationRequired) when Basic is
    // all the server takes and it would go over plain HTTP without the
    // credentials allowing it.
    static std::optional<HttpAuthenticator> choose(const QList<HttpAuthChallenge>& challenges,
                                                   const HttpCredentials& credentials);

    // The Authorization field for one request.
    QByteArray authorization(const QByteArray& method, const QByteArray& target);

    // The digest "response" value (RFC 7616, section 3.4.1). algorithm is
    // "MD5", "SHA-256" or either with "-sess"; an empty qop is the RFC 2069
    // form without nonce count and client nonce.
    static QByteArray digestResponse(const QByteArray& algorithm, const QString& user,
                                     const QByteArray& realm, const QString& password,
                                     const QByteArray& nonce, const QByteArray& nonceCount,
                                     const QByteArray& clientNonce, const QByteArray& qop,
                                     const QByteArray& method, const QByteArray& uri);

private:
    enum class Scheme { basic, digest };

    HttpAuthenticator(Scheme scheme, HttpCredentials credentials);
    QByteArray digestAuthorization(const QByteArray& method, const QByteArray& target);

    Scheme m_scheme;
    HttpCredentials m_credentials;
    QByteArray m_realm;
    QByteArray m_nonce;
    QByteArray m_opaque;
    QByteArray m_algorithm;
    QByteArray m_qop;
    quint32 m_nonceCount = 0;
};
