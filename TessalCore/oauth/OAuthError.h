#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <iosfwd>
#include <optional>

// A failure of the OAuth flow or its callback listener, with one user text
// per case.
class OAuthError : public std::exception
{
public:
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
    QString errorDescription() const { return m_description; }
    // The caller's own cancel, not a failure to show.
    bool isCancel() const { return m_case == Case::cancelled; }
    const char* what() const noexcept override { return m_what.constData(); }

    bool operator==(const OAuthError& other) const
    {
        return m_case == other.m_case && m_description == other.m_description;
    }

private:
    OAuthError(Case kind, QString description);

    Case m_case;
    QString m_description;
    QByteArray m_what;
};

void PrintTo(const OAuthError& error, std::ostream* os);
