#pragma once

#include "TessalCore/oauth/OAuthConfig.h"
#include "TessalCore/oauth/OAuthTokens.h"

#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class Clock;
class HttpClient;
class LocalOAuthServer;

// Obtains and refreshes OAuth 2.0 tokens for the cloud drives: the
// authorisation-code flow with PKCE through the user's browser and a
// one-shot loopback listener, then the code exchange. It keeps no token and
// logs none: the caller stores what it gets in the keychain. Operations
// block; at most one flow is pending, and a new one first ends the earlier
// caller with cancelled.
class OAuthManager
{
public:
    struct Environment
    {
        // The listener's port; the redirect URIs of the table name it.
        quint16 port = 8765;
        std::chrono::milliseconds callbackTimeout{300000};
        const Clock* clock = nullptr;
        HttpClient* http = nullptr;
        // Opens the authorisation page in the browser.
        std::function<void(const QUrl&)> openUrl;
    };

    OAuthManager(OAuthConfigTable configs, Environment environment);
    // Stops the listeners still waiting and waits for their threads.
    ~OAuthManager();
    OAuthManager(const OAuthManager&) = delete;
    OAuthManager& operator=(const OAuthManager&) = delete;

    // Throws OAuthError, or the HTTP client's NetworkError for a token
    // request that got no answer.
    OAuthTokens startOAuthFlow(OAuthProvider provider);
    OAuthTokens refreshToken(OAuthProvider provider, const QString& refreshToken);
    // Ends a pending flow's caller with cancelled; its listener still serves
    // the one request it waits for.
    void cancelPendingAuth();

    // The authorisation page's address for a flow's state and challenge.
    static QUrl authorizationURL(OAuthProvider provider, const OAuthConfig& config, const QString& state,
                                 const QString& challenge);
    // A form body with every character but the unreserved ones escaped.
    static QByteArray formBody(const std::vector<std::pair<QString, QString>>& fields);

private:
    struct Flow;
    struct Shared;

    OAuthTokens exchangeCodeForTokens(OAuthProvider provider, const QString& code, const QString& verifier);
    OAuthTokens tokenRequest(OAuthProvider provider, std::vector<std::pair<QString, QString>> fields,
                             const std::optional<QString>& keepRefreshToken);
    const OAuthConfig& configOf(OAuthProvider provider) const;

    const OAuthConfigTable m_configs;
    const Environment m_environment;
    std::shared_ptr<Shared> m_shared;
    std::vector<std::thread> m_threads;
};
