#pragma once

#include <QString>

#include <optional>

// The cloud drives whose tokens the OAuth flow obtains.
enum class OAuthProvider { googleDrive, oneDrive, dropbox };

QString toRaw(OAuthProvider provider);
// Exactly the three raw texts, case-sensitive.
std::optional<OAuthProvider> oauthProviderFromRaw(const QString& raw);
