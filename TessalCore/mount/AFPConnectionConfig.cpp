/*
 * Converts AFP settings to and from JSON and to a printable address. toJson() and fromJson() must
 * use the same keys, or stored settings no longer load.
 */
#include "TessalCore/mount/AFPConnectionConfig.h"

#include "TessalCore/mount/RecordFields.h"

#include <ostream>

QString AFPConnectionConfig::displayURL() const
{
    return QStringLiteral("afp://") + username + QLatin1Char('@') + host + QLatin1Char('/') + volume;
}

QJsonObject AFPConnectionConfig::toJson() const
{
    QJsonObject object{{QStringLiteral("host"), host},
                       {QStringLiteral("volume"), volume},
                       {QStringLiteral("username"), username}};
    RecordFields::putOptional(object, "password", password);
    return object;
}

std::optional<AFPConnectionConfig> AFPConnectionConfig::fromJson(const QJsonObject& object)
{
    RecordFields fields(object);
    // The values fill the struct by position, so their order must match its declaration: host,
    // volume, username, password. All are read first, then ok() is asked once for the lot.
    AFPConnectionConfig config{fields.text("host"), fields.text("volume"), fields.text("username"),
                               fields.optionalText("password")};
    if (!fields.ok())
        return std::nullopt;
    return config;
}

void PrintTo(const AFPConnectionConfig& config, std::ostream* os)
{
    // Never the password: test output ends up in logs.
    *os << config.displayURL().toStdString() << (config.password ? " (with password)" : "");
}
