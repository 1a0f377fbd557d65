#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The tokens a code exchange or a refresh gave; the caller decides where
// they go (the keychain, never a file).
struct OAuthTokens
{
    QString accessToken;
    std::optional<QString> refreshToken;
    std::optional<QDateTime> expiresAt;
    QString tokenType = QStringLiteral("Bearer");
    std::optional<QString> scope;

    // True from expiresAt on; never without one.
    bool isExpired(const QDateTime& now) const { return expiresAt && now >= *expiresAt; }

    // A token endpoint's JSON answer, read at now. keepRefreshToken stands
    // in when the answer has none. Throws OAuthError tokenExchangeFailed
    // ("Invalid JSON response", "Missing access token").
    static OAuthTokens fromAnswer(const QByteArray& body, const std::optional<QString>& keepRefreshToken,
                                  const QDateTime& now);

    bool operator==(const OAuthTokens&) const = default;
};
