/*
 * Parses, displays and stores the settings of one connection, with url kept as the text entered
 * and parsed anew on each request.
 */
#include "TessalCore/webdav/WebDAVConnectionConfig.h"

std::optional<QUrl> WebDAVConnectionConfig::baseURL() const
{
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return std::nullopt;
    return parsed;
}

QString WebDAVConnectionConfig::displayURL() const
{
    const std::optional<QUrl> parsed = baseURL();
    if (!parsed)
        return url;
    // Port, user info and query are left out, so this text is for display and cannot be used to
    // rebuild the address.
    return QStringLiteral("webdav://") + parsed->host() + parsed->path(QUrl::FullyDecoded);
}

QJsonObject WebDAVConnectionConfig::toJson() const
{
    QJsonObject object{{QStringLiteral("url"), url},
                       {QStringLiteral("username"), username},
                       {QStringLiteral("useDigestAuth"), useDigestAuth}};
    // A missing key means no password is held, which stays distinct from an empty one.
    if (password)
        object.insert(QStringLiteral("password"), *password);
    return object;
}

std::optional<WebDAVConnectionConfig> WebDAVConnectionConfig::fromJson(const QJsonObject& object)
{
    const QJsonValue url = object.value(QStringLiteral("url"));
    const QJsonValue username = object.value(QStringLiteral("username"));
    const QJsonValue digest = object.value(QStringLiteral("useDigestAuth"));
    const QJsonValue password = object.value(QStringLiteral("password"));
    if (!url.isString() || !username.isString() || !digest.isBool())
        return std::nullopt;
    // The password may be absent, but any other type, JSON null included, refuses the whole
    // object.
    if (!password.isUndefined() && !password.isString())
        return std::nullopt;
    WebDAVConnectionConfig config{url.toString(), username.toString(), std::nullopt, digest.toBool()};
    if (password.isString())
        config.password = password.toString();
    return config;
}
