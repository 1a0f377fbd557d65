#pragma once

#include <QString>

#include <optional>

class Clock;
class HttpClient;

// What tests replace in a cloud drive provider: the HTTP client, the clock
// that judges a token's expiry, the home folder searched for sync folders,
// and the interface's base addresses (public endpoints by default).
struct CloudDriveEnvironment
{
    HttpClient* http = nullptr;
    const Clock* clock = nullptr;
    std::optional<QString> home;
    // Google Drive "/drive/v3", Microsoft Graph "/v1.0", Dropbox "/2".
    std::optional<QString> apiBase;
    // Google Drive "/upload/drive/v3", Dropbox's content "/2".
    std::optional<QString> contentBase;
};
