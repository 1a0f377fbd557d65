#pragma once

#include <QJsonObject>
#include <QString>

#include <iosfwd>
#include <optional>

// A saved provider connection kept by the ProviderRegistry. Its JSON form
// uses the field names as keys; port and username are left out when absent.
struct ProviderConnection
{
    QString id;
    QString scheme;
    QString name;
    QString host;
    std::optional<int> port;
    std::optional<QString> username;
    QString path;

    // "scheme://[username@]host[:port]path", nothing percent-encoded.
    QString displayURL() const;

    QJsonObject toJson() const;
    // Nothing when a required key is missing or has the wrong type.
    static std::optional<ProviderConnection> fromJson(const QJsonObject& object);

    bool operator==(const ProviderConnection&) const = default;
};

void PrintTo(const ProviderConnection& connection, std::ostream* os);
