#pragma once

#include "TessalCore/oauth/OAuthProvider.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>

// How one provider's authorisation and token endpoints are reached.
struct OAuthConfig
{
    QString clientId;
    std::optional<QString> clientSecret;
    QString authorizationURL;
    QString tokenURL;
    QString redirectURI;
    QStringList scopes;

    bool operator==(const OAuthConfig&) const = default;
};

// The deployment's settings: client ids and the endpoint hosts (as
// "https://host"), none built in. A drive without a client id is left out
// of the table, so its flow fails as unconfigured.
struct OAuthSettings
{
    struct Drive
    {
        QString clientId;
        QString authorizationOrigin;
        QString tokenOrigin;
    };
    Drive googleDrive;
    // The origin of Google's scope URLs.
    QString googleScopeOrigin;
    Drive oneDrive;
    Drive dropbox;
};

using OAuthConfigTable = std::map<OAuthProvider, OAuthConfig>;

// The three drives' fixed paths and scopes on the settings' hosts, with the
// loopback listener's redirect URI for port.
OAuthConfigTable standardOAuthConfigs(const OAuthSettings& settings, quint16 port);
// "http://127.0.0.1:<port>/oauth/callback".
QString oauthRedirectURI(quint16 port);
