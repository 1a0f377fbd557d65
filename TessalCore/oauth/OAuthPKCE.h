#pragma once

#include <QString>

// The proof key of an authorisation-code flow (method S256).
class OAuthPKCE
{
public:
    OAuthPKCE() = delete;

    // 32 random bytes in Base64url without padding: 43 characters.
    static QString generateCodeVerifier();
    // SHA-256 of the verifier's UTF-8 bytes in Base64url without padding.
    static QString generateCodeChallenge(const QString& verifier);
};
