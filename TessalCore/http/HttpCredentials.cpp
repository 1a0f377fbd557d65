/*
 * Ties a user name and password to the origin of a URL; a URL that yields no origin gives a
 * default-made one.
 */
#include "TessalCore/http/HttpCredentials.h"

#include <QUrl>

HttpCredentials HttpCredentials::forUrl(const QUrl& url, QString user, QString password)
{
    return {std::move(user), std::move(password), HttpOrigin::fromUrl(url).value_or(HttpOrigin{}), false};
}
