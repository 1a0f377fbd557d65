/*
 * Reads a token endpoint's JSON answer into OAuthTokens, for both the code exchange and the
 * refresh. Only the access token is required; the other fields are left empty or get a fallback.
 */
#include "TessalCore/oauth/OAuthTokens.h"

#include "TessalCore/oauth/OAuthError.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// A missing key, a null or a number gives nullopt, while an empty string counts as present.
std::optional<QString> textOf(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

}  // namespace

OAuthTokens OAuthTokens::fromAnswer(const QByteArray& body, const std::optional<QString>& keepRefreshToken,
                                    const QDateTime& now)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // A parse error leaves a null document, so this catches broken JSON as well as a top-level
    // array.
    if (!document.isObject())
        throw OAuthError::tokenExchangeFailed(QStringLiteral("Invalid JSON response"));
    const QJsonObject object = document.object();
    OAuthTokens tokens;
    const std::optional<QString> access = textOf(object, QStringLiteral("access_token"));
    if (!access)
        throw OAuthError::tokenExchangeFailed(QStringLiteral("Missing access token"));
    tokens.accessToken = *access;
    tokens.refreshToken = textOf(object, QStringLiteral("refresh_token"));
    if (!tokens.refreshToken)
        tokens.refreshToken = keepRefreshToken;
    tokens.tokenType = textOf(object, QStringLiteral("token_type")).value_or(QStringLiteral("Bearer"));
    tokens.scope = textOf(object, QStringLiteral("scope"));
    const QJsonValue expiresIn = object.value(QStringLiteral("expires_in"));
    // A whole number only; a text or a fraction gives no expiry.
    if (expiresIn.isDouble()) {
        const double seconds = expiresIn.toDouble();
        // With 3600 the expiry is one hour after now; 3600.5 sets none. The bound keeps the
        // conversion to qint64, and the milliseconds QDateTime counts in, within range.
        if (std::floor(seconds) == seconds && std::abs(seconds) < 1e15)
            tokens.expiresAt = now.addSecs(qint64(seconds));
    }
    return tokens;
}
