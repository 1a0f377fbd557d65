/*
 * Converts drives to and from their raw texts, with toRaw as the single source of the spelling.
 */
#include "TessalCore/oauth/OAuthProvider.h"

QString toRaw(OAuthProvider provider)
{
    switch (provider) {
    case OAuthProvider::googleDrive: return QStringLiteral("googleDrive");
    case OAuthProvider::oneDrive: return QStringLiteral("oneDrive");
    case OAuthProvider::dropbox: return QStringLiteral("dropbox");
    }
    return {};
}

std::optional<OAuthProvider> oauthProviderFromRaw(const QString& raw)
{
    // A new provider must be added to this list as well, or its raw text will not be recognised.
    for (OAuthProvider provider :
         {OAuthProvider::googleDrive, OAuthProvider::oneDrive, OAuthProvider::dropbox}) {
        if (toRaw(provider) == raw)
            return provider;
    }
    return std::nullopt;
}
