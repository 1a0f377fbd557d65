#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QUrl;

// Scheme, host and port: the unit that connections are pooled by and that
// credentials belong to.
struct HttpOrigin
{
    QString scheme;
    QString host;
    int port = 0;

    // The origin of an http or https URL (the port defaulted), else nullopt.
    static std::optional<HttpOrigin> fromUrl(const QUrl& url);

    bool isTls() const { return scheme == QLatin1String("https"); }
    // The Host header: the host, bracketed when IPv6, with the port when it
    // is not the scheme's default.
    QByteArray hostHeader() const;

    bool operator==(const HttpOrigin&) const = default;
};
