/*
 * Makes the two halves of the PKCE proof: startOAuthFlow sends the challenge with the
 * authorisation request and keeps the verifier for the code exchange.
 */
#include "TessalCore/oauth/OAuthPKCE.h"

#include "TessalCore/oauth/OAuthError.h"

#include <QByteArray>

#include <openssl/rand.h>
#include <openssl/sha.h>

namespace {

QString base64url(const QByteArray& bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace

QString OAuthPKCE::generateCodeVerifier()
{
    QByteArray bytes(32, Qt::Uninitialized);
    // The buffer starts uninitialised, so any result but 1 must throw before its bytes are used.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), int(bytes.size())) != 1)
        throw OAuthError::authorizationFailed(QStringLiteral("the system's random generator failed"));
    return base64url(bytes);
}

QString OAuthPKCE::generateCodeChallenge(const QString& verifier)
{
    // The hash covers the verifier's text, not the 32 bytes behind it, because the server hashes
    // the text it receives.
    const QByteArray text = verifier.toUtf8();
    QByteArray digest(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    SHA256(reinterpret_cast<const unsigned char*>(text.constData()), size_t(text.size()),
           reinterpret_cast<unsigned char*>(digest.data()));
    return base64url(digest);
}
