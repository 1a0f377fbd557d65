#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

// What a saved WebDAV connection holds: the server's base address (http or
// https, with or without a base path such as "/dav/"), the user and the
// password. useDigestAuth is the user's choice in the dialog, kept and
// compared; the server's challenge decides the scheme that is answered.
struct WebDAVConnectionConfig
{
    QString url;
    QString username;
    std::optional<QString> password;
    bool useDigestAuth = false;

    // url parsed; nothing when it does not parse or has no host.
    std::optional<QUrl> baseURL() const;
    // "webdav://" with the host and the decoded path, else url unchanged.
    QString displayURL() const;

    // Keys "url", "username", "password" (only when present) and
    // "useDigestAuth".
    QJsonObject toJson() const;
    // Nothing when a required key is missing or of the wrong type.
    static std::optional<WebDAVConnectionConfig> fromJson(const QJsonObject& object);

    bool operator==(const WebDAVConnectionConfig&) const = default;
};
