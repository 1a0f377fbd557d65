/*
 * Converts a saved connection to a display address and to and from a JSON object. Reading is
 * strict about types: the five fields toJson() always writes must be strings, while port and
 * username may be missing but not of another type. One wrong field refuses the whole entry.
 * PrintTo() is the hook by which GoogleTest prints a value in its messages.
 */
#include "TessalCore/core/ProviderConnection.h"

#include "TessalCore/core/UrlHost.h"

#include <ostream>

namespace {

// A missing key reads as undefined and so gives nothing, like a value of another type. An empty
// string counts as present.
std::optional<QString> stringField(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

}  // namespace

QString ProviderConnection::displayURL() const
{
    QString text = scheme + QStringLiteral("://");
    if (username)
        text += *username + QLatin1Char('@');
    text += UrlHost::bracketed(host);
    if (port)
        text += QLatin1Char(':') + QString::number(*port);
    // No separator is added, so a slash between host and path has to come from the path itself.
    return text + path;
}

QJsonObject ProviderConnection::toJson() const
{
    QJsonObject object{
        {QStringLiteral("id"), id},     {QStringLiteral("scheme"), scheme}, {QStringLiteral("name"), name},
        {QStringLiteral("host"), host}, {QStringLiteral("path"), path},
    };
    // Absent values are left out instead of written as null, because fromJson() refuses a null
    // port or username.
    if (port)
        object.insert(QStringLiteral("port"), *port);
    if (username)
        object.insert(QStringLiteral("username"), *username);
    return object;
}

std::optional<ProviderConnection> ProviderConnection::fromJson(const QJsonObject& object)
{
    const auto id = stringField(object, QStringLiteral("id"));
    const auto scheme = stringField(object, QStringLiteral("scheme"));
    const auto name = stringField(object, QStringLiteral("name"));
    const auto host = stringField(object, QStringLiteral("host"));
    const auto path = stringField(object, QStringLiteral("path"));
    if (!id || !scheme || !name || !host || !path)
        return std::nullopt;
    // Filled by position: the two empty values are port and username, set below when present.
    // Reordering the struct's fields would break this line.
    ProviderConnection connection{*id, *scheme, *name, *host, std::nullopt, std::nullopt, *path};
    // JSON has a single number type, which Qt reports as double, so isDouble() also accepts whole
    // numbers such as 22.
    const QJsonValue port = object.value(QStringLiteral("port"));
    if (port.isDouble())
        connection.port = port.toInt();
    else if (!port.isUndefined())
        return std::nullopt;
    const QJsonValue username = object.value(QStringLiteral("username"));
    if (username.isString())
        connection.username = username.toString();
    else if (!username.isUndefined())
        return std::nullopt;
    return connection;
}

void PrintTo(const ProviderConnection& connection, std::ostream* os)
{
    *os << "ProviderConnection(" << connection.id.toStdString() << ", "
        << connection.displayURL().toStdString() << ")";
}
