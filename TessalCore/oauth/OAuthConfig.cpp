/*
 * Builds the table from which OAuthManager takes each drive's client id, endpoints, redirect URI
 * and scopes. Hosts and client ids come from the settings, while paths and scopes are fixed here.
 */
#include "TessalCore/oauth/OAuthConfig.h"

QString oauthRedirectURI(quint16 port)
{
    return QStringLiteral("http://127.0.0.1:%1/oauth/callback").arg(port);
}

OAuthConfigTable standardOAuthConfigs(const OAuthSettings& settings, quint16 port)
{
    OAuthConfigTable table;
    const auto add = [&](OAuthProvider provider, const OAuthSettings::Drive& drive,
                         const QString& authorizePath, const QString& tokenPath, QStringList scopes) {
        if (drive.clientId.isEmpty())
            return;
        table[provider] = {drive.clientId,
                           std::nullopt,
                           drive.authorizationOrigin + authorizePath,
                           drive.tokenOrigin + tokenPath,
                           oauthRedirectURI(port),
                           std::move(scopes)};
    };
    add(OAuthProvider::googleDrive, settings.googleDrive, QStringLiteral("/o/oauth2/v2/auth"),
        QStringLiteral("/token"),
        {settings.googleScopeOrigin + QStringLiteral("/auth/drive.file"),
         settings.googleScopeOrigin + QStringLiteral("/auth/drive.readonly")});
    // The offline_access scope asks for a refresh token; for the other two drives authorizationURL
    // asks with a query parameter.
    add(OAuthProvider::oneDrive, settings.oneDrive, QStringLiteral("/common/oauth2/v2.0/authorize"),
        QStringLiteral("/common/oauth2/v2.0/token"),
        {QStringLiteral("Files.ReadWrite.All"), QStringLiteral("User.Read"),
         QStringLiteral("offline_access")});
    // With no scopes listed, authorizationURL leaves the scope parameter out.
    add(OAuthProvider::dropbox, settings.dropbox, QStringLiteral("/oauth2/authorize"),
        QStringLiteral("/oauth2/token"), {});
    return table;
}
