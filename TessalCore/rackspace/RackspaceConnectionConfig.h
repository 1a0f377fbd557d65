#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <iosfwd>
#include <optional>

// One container of a Rackspace Cloud Files account, with the token, storage
// address and expiry of the identity exchange once one has run. Two records
// are equal when all seven fields are.
struct RackspaceConnectionConfig
{
    QString username;
    QString apiKey;
    // Compared with the catalogue's regions without regard to case.
    QString region;
    QString container;
    std::optional<QString> authToken;
    std::optional<QString> storageURL;
    // From this moment on the token counts as expired.
    std::optional<QDateTime> tokenExpiry;

    // "rackspace://" and the container.
    QString displayURL() const;

    // The four texts always, the other three when they hold a value.
    QJsonObject toJson() const;
    // Nothing when one of the four texts is missing or any known key holds
    // another type.
    static std::optional<RackspaceConnectionConfig> fromJson(const QJsonObject& object);

    bool operator==(const RackspaceConnectionConfig&) const = default;
};

// Never prints the API key or the token.
void PrintTo(const RackspaceConnectionConfig& config, std::ostream* os);
