#pragma once

#include "TessalCore/http/HttpOrigin.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// Where the paths of one WebDAV connection live on its server. Provider
// paths start at the base address: with a base of https://host/dav/ the
// provider path "/a b" is requested as /dav/a%20b. Names are bytes, so a
// path's bytes (PathCodec) are percent-encoded, and an href decodes back
// through PathCodec: a name that is not UTF-8 round-trips.
class WebDAVAddress
{
public:
    // Nothing when url does not parse or is not http or https with a host.
    static std::optional<WebDAVAddress> parse(const QString& url);

    const QUrl& base() const { return m_base; }
    const HttpOrigin& origin() const { return m_origin; }

    // The request address of a provider path; its "/" runs are cut to one.
    QUrl url(const QString& path) const;
    // The provider path an href of a reply names: decoded, the base path
    // taken off, no trailing "/" but for the root. Nothing for an href on
    // another origin, outside the base path or with a "." or ".." segment.
    std::optional<QString> providerPath(QStringView href) const;

    // Every byte but the unreserved ones and "/" as %XX.
    static QByteArray percentEncode(const QByteArray& bytes);
    // %XX in either case back to bytes, then PathCodec; nothing for a
    // broken escape.
    static std::optional<QString> decode(QByteArrayView encoded);

private:
    QUrl m_base;
    HttpOrigin m_origin;
    // The base path encoded as requests send it and decoded as hrefs name
    // it, both without a trailing "/".
    QByteArray m_encodedBasePath;
    QString m_basePath;
};
