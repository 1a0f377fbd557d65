#pragma once

#include <QJsonObject>
#include <QString>

#include <iosfwd>
#include <optional>

// One AFP volume's settings.
struct AFPConnectionConfig
{
    QString host;
    QString volume;
    QString username;
    std::optional<QString> password;

    // afp://user@host/volume, never with the password.
    QString displayURL() const;

    // host, volume, username, and password when present.
    QJsonObject toJson() const;
    // Nothing when host, volume or username is missing or not a text.
    static std::optional<AFPConnectionConfig> fromJson(const QJsonObject& object);

    bool operator==(const AFPConnectionConfig& other) const = default;
};

void PrintTo(const AFPConnectionConfig& config, std::ostream* os);
