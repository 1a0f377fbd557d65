/*
 * Converts a OneDrive account between its struct and the record fields shared by the cloud drives.
 * JSON in both directions and equality go through fields() and from(), so a member missing from
 * either would be lost in storage.
 */
#include "TessalCore/cloud/OneDriveConnectionConfig.h"

#include <ostream>

QString OneDriveConnectionConfig::displayURL() const
{
    return QStringLiteral("onedrive://") + accountId;
}

CloudDriveRecordFields OneDriveConnectionConfig::fields() const
{
    // The values are matched by position, so their order must follow CloudDriveRecordFields.
    return {accountId, accessToken, refreshToken, tokenExpiry, useCloudStorage};
}

OneDriveConnectionConfig OneDriveConnectionConfig::from(const CloudDriveRecordFields& fields)
{
    return {fields.account, fields.accessToken, fields.refreshToken, fields.tokenExpiry,
            fields.useCloudStorage};
}

QJsonObject OneDriveConnectionConfig::toJson() const
{
    return fields().toJson(QStringLiteral("accountId"));
}

std::optional<OneDriveConnectionConfig> OneDriveConnectionConfig::fromJson(const QJsonObject& object,
                                                                           CloudDriveDecodingError* error)
{
    const auto fields = CloudDriveRecordFields::fromJson(object, QStringLiteral("accountId"), error);
    // The reason for a failure goes into error, which the field decoder was given above.
    if (!fields)
        return std::nullopt;
    return from(*fields);
}

bool OneDriveConnectionConfig::operator==(const OneDriveConnectionConfig& other) const
{
    return fields() == other.fields();
}

// Tokens show only as present or absent, which keeps them out of test output.
void PrintTo(const OneDriveConnectionConfig& config, std::ostream* os)
{
    *os << config.displayURL().toStdString() << (config.useCloudStorage ? " (sync folder)" : "")
        << (config.accessToken ? " with token" : "");
}
