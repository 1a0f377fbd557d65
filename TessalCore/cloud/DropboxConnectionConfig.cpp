/*
 * Converts a Dropbox account's record to and from the field set shared by the cloud drive records.
 * JSON and comparison both go through fields(), and reading goes through from(), so a new field
 * must be added to both or it is lost on the way.
 */
#include "TessalCore/cloud/DropboxConnectionConfig.h"

#include <ostream>

QString DropboxConnectionConfig::displayURL() const
{
    return QStringLiteral("dropbox://") + accountId;
}

CloudDriveRecordFields DropboxConnectionConfig::fields() const
{
    // Filled by position: the two tokens have the same type, so swapping them would still compile.
    return {accountId, accessToken, refreshToken, tokenExpiry, useCloudStorage};
}

DropboxConnectionConfig DropboxConnectionConfig::from(const CloudDriveRecordFields& fields)
{
    return {fields.account, fields.accessToken, fields.refreshToken, fields.tokenExpiry,
            fields.useCloudStorage};
}

QJsonObject DropboxConnectionConfig::toJson() const
{
    return fields().toJson(QStringLiteral("accountId"));
}

std::optional<DropboxConnectionConfig> DropboxConnectionConfig::fromJson(const QJsonObject& object,
                                                                         CloudDriveDecodingError* error)
{
    const auto fields = CloudDriveRecordFields::fromJson(object, QStringLiteral("accountId"), error);
    if (!fields)
        return std::nullopt;
    return from(*fields);
}

bool DropboxConnectionConfig::operator==(const DropboxConnectionConfig& other) const
{
    return fields() == other.fields();
}

// Tells whether an access token is present without printing its text.
void PrintTo(const DropboxConnectionConfig& config, std::ostream* os)
{
    *os << config.displayURL().toStdString() << (config.useCloudStorage ? " (sync folder)" : "")
        << (config.accessToken ? " with token" : "");
}
