#pragma once

#include "TessalCore/core/TessalError.h"

#include <QString>

#include <iosfwd>
#include <optional>

// A failure of the OAuth flow or its callback listener, with one user text
// per case. It counts as TessalError::unknown in its own words, the caller's
// cancel as operationCancelled.
class OAuthError : public TessalError
{
public:
    // The domain of the cause the error carries as a TessalError.
    static inline const QString domain = QStringLiteral("OAuth");

    enum class Case {
        authorizationFailed,
        tokenExchangeFailed,
        refreshFailed,
        serverError,
        invalidConfiguration,
        callbackTimeout,
        cancelled,
        invalidState,
    };

    static OAuthError authorizationFailed(const QString& reason);
    static OAuthError tokenExchangeFailed(const QString& reason);
    static OAuthError refreshFailed(const QString& reason);
    // body is absent when the answer was not UTF-8 text.
    static OAuthError serverError(int status, const std::optional<QString>& body);
    static OAuthError invalidConfiguration();
    static OAuthError callbackTimeout();
    static OAuthError cancelled();
    static OAuthError invalidState();

    Case kind() const { return m_case; }
    // The caller's own cancel, not a failure to show.
    bool isCancel() const { return m_case == Case::cancelled; }

    bool operator==(const OAuthError& other) const
    {
        return m_case == other.m_case && errorDescription() == other.errorDescription();
    }

private:
    OAuthError(Case kind, QString description);

    Case m_case;
};

void PrintTo(const OAuthError& error, std::ostream* os);
