/*
 * Builds the errors of the OAuth flow through one factory per case, each fixing the user text and
 * handing it to the private constructor. The text is stored in the TessalError base, and the case
 * is kept beside it for kind() and isCancel().
 */
#include "TessalCore/oauth/OAuthError.h"

#include <ostream>

// The enumerator's position becomes the cause's code, from 0 for authorizationFailed to 7 for
// invalidState, so reordering Case changes the codes.
OAuthError::OAuthError(Case kind, QString description)
    : TessalError(kind == Case::cancelled ? Kind::operationCancelled : Kind::unknown,
                  {domain, qint64(kind), std::move(description), {}}, {})
    , m_case(kind)
{
}

OAuthError OAuthError::authorizationFailed(const QString& reason)
{
    return {Case::authorizationFailed, QStringLiteral("Authorization failed: ") + reason};
}

OAuthError OAuthError::tokenExchangeFailed(const QString& reason)
{
    return {Case::tokenExchangeFailed, QStringLiteral("Token exchange failed: ") + reason};
}

OAuthError OAuthError::refreshFailed(const QString& reason)
{
    return {Case::refreshFailed, QStringLiteral("Token refresh failed: ") + reason};
}

OAuthError OAuthError::serverError(int status, const std::optional<QString>& body)
{
    // The body is filled in last, so a "%1" inside it stays as the server sent it.
    return {Case::serverError,
            QStringLiteral("Server error %1: %2").arg(status).arg(body.value_or(QStringLiteral("Unknown")))};
}

OAuthError OAuthError::invalidConfiguration()
{
    return {Case::invalidConfiguration, QStringLiteral("Invalid OAuth configuration")};
}

OAuthError OAuthError::callbackTimeout()
{
    return {Case::callbackTimeout, QStringLiteral("OAuth callback timed out")};
}

OAuthError OAuthError::cancelled()
{
    return {Case::cancelled, QStringLiteral("OAuth flow was cancelled")};
}

OAuthError OAuthError::invalidState()
{
    return {Case::invalidState, QStringLiteral("Invalid OAuth state parameter")};
}

// GoogleTest finds this by name to print the error in a failed assertion.
void PrintTo(const OAuthError& error, std::ostream* os)
{
    *os << error.what();
}
