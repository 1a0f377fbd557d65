/*
 * Reduces a URL to a lowercased scheme and host and an explicit port, so an https URL with 443
 * written out equals one without it, and builds the Host field from them.
 */
#include "TessalCore/http/HttpOrigin.h"

#include "TessalCore/core/UrlHost.h"

#include <QUrl>

namespace {

int defaultPort(const QString& scheme)
{
    return scheme == QLatin1String("https") ? 443 : 80;
}

}  // namespace

std::optional<HttpOrigin> HttpOrigin::fromUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return std::nullopt;
    return HttpOrigin{scheme, url.host(QUrl::FullyEncoded).toLower(), url.port(defaultPort(scheme))};
}

QByteArray HttpOrigin::hostHeader() const
{
    QByteArray header = UrlHost::bracketed(host).toLatin1();
    // Under https, port 8443 is appended as ":8443" and 443 is left out.
    if (port != defaultPort(scheme))
        header += ':' + QByteArray::number(port);
    return header;
}
